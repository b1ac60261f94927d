/*
 * Turns a serial device path into a one-line explanation of why it cannot be used, by inspecting
 * the node, the user's groups, lock files and /proc without opening the port.
 * portTroubleBeforeOpen runs ahead of an open and covers missing, non-character and forbidden
 * nodes. portTroubleAfterOpen runs after a failed open and looks first for a QSerialPort lock
 * file, then for processes holding the same device node, then falls back to the system's error
 * text. portHeldByLock names a flock holder from /proc/locks, and the smaller helpers take their
 * folders and roots as parameters. On Windows only the fallback texts remain.
 */
#include "link/port_trouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

#ifndef _WIN32
// Gives "PID 1234 (name)" when the process's comm entry can be read, else just "PID 1234".
QString processText(qint64 pid)
{
    const QString name = processName(pid);
    return name.isEmpty() ? QStringLiteral("PID %1").arg(pid)
                          : QStringLiteral("PID %1 (%2)").arg(pid).arg(name);
}

// The processes that have the device open, as far as /proc lets this user see.
QList<qint64> holdersOf(const QString &path)
{
    // The device's st_rdev is what identifies it; a path that cannot be stat'ed has no holders to
    // find.
    struct stat dev {};
    if (::stat(QFile::encodeName(path).constData(), &dev) != 0)
        return {};
    // stat follows each /proc fd link to the opened node, so a process that opened the same device
    // under another name, such as a symlink, still matches on character-device type and st_rdev.
    return processesWithOpen([&](const QString &fd) {
        struct stat st {};
        return ::stat(QFile::encodeName(fd).constData(), &st) == 0 && S_ISCHR(st.st_mode) &&
               st.st_rdev == dev.st_rdev;
    });
}

QString holdersText(const QString &path)
{
    QStringList names;
    for (qint64 pid : holdersOf(path))
        names << processText(pid);
    // Empty when nobody is found; otherwise a fragment with a leading space, like " by PID 12
    // (name), PID 34", meant to follow "busy, held".
    return names.isEmpty() ? QString() : QStringLiteral(" by ") + names.join(QStringLiteral(", "));
}

QString groupName(gid_t gid)
{
    const group *g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// Membership in /etc/group (and the primary group) against this process's groups.
void membership(gid_t gid, bool &inGroupFile, bool &inThisLogin)
{
    // The effective primary group counts as held by this process even when getgroups does not list
    // it.
    inThisLogin = ::getegid() == gid;
    // The first call only counts the supplementary groups; the list is used only if the second
    // call returns that same count, so a list that changed in between is ignored rather than
    // half-read.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> mine(static_cast<size_t>(qMax(n, 0)));
    if (n > 0 && ::getgroups(n, mine.data()) == n)
        for (gid_t g : mine)
            inThisLogin = inThisLogin || g == gid;
    inGroupFile = false;
    // getgrouplist builds the list a fresh login would get from the group database plus the user's
    // primary group, which is what tells a new membership from an active one.
    if (const passwd *pw = ::getpwuid(::geteuid())) {
        int count = 64;
        std::vector<gid_t> listed(static_cast<size_t>(count));
        // A return below zero means 64 entries were too few and count now holds the number needed;
        // the buffer grows and the call is repeated once.
        if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0) {
            listed.resize(size_t(count));
            ::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count);
        }
        // Bounded by both count and the buffer size so the scan stays inside the vector whatever
        // the second call leaves in count.
        for (int i = 0; i < count && i < int(listed.size()); ++i)
            inGroupFile = inGroupFile || listed[size_t(i)] == gid;
    }
}
#endif

}   // namespace

PermissionAdvice permissionAdviceFor(AccessDenial why, const QString &path, const QString &group)
{
    switch (why) {
    case AccessDenial::RootOnly:
        return {QStringLiteral("the device belongs to root alone"),
                QStringLiteral("ask the administrator for a udev rule that gives it to the group dialout")};
    case AccessDenial::GroupMayNotWrite:
        return {QStringLiteral("the group %1 may not read and write it").arg(group),
                QStringLiteral("sudo chmod g+rw %1").arg(path)};
    case AccessDenial::NewLoginNeeded:
        return {QStringLiteral("you are in the group %1, but only from your next login on").arg(group),
                QStringLiteral("log out and in again")};
    case AccessDenial::NotInGroup:
        break;
    }
    // NotInGroup, and any value outside the enum, gets the usermod advice.
    return {QStringLiteral("the device belongs to the group %1").arg(group),
            QStringLiteral("sudo usermod -aG %1 \"$USER\", then log out and in again").arg(group)};
}

QString permissionAdvice(const QString &path, const QString &group, bool inGroupFile, bool inThisLogin)
{
    // The first matching case wins: an empty or root group leaves no group route; being in the
    // group in this very process yet still denied points at the mode; being listed in the group
    // database but not in this process means only a new login is missing. Example: group dialout,
    // inGroupFile true, inThisLogin false gives "PATH: permission denied (you are in the group
    // dialout, but only from your next login on: log out and in again)".
    const AccessDenial why = group.isEmpty() || group == QLatin1String("root") ? AccessDenial::RootOnly
                             : inThisLogin                                    ? AccessDenial::GroupMayNotWrite
                             : inGroupFile                                    ? AccessDenial::NewLoginNeeded
                                                                              : AccessDenial::NotInGroup;
    const PermissionAdvice advice = permissionAdviceFor(why, path, group);
    return path + QStringLiteral(": permission denied (%1: %2)").arg(advice.cause, advice.fix);
}

QStringList serialLockFolders()
{
    return {QStringLiteral("/var/lock"),       QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock")};
}

// Example: /dev/ttyUSB0 gives LCK..ttyUSB0 and /dev/serial/by-id/x gives LCK..serial_by-id_x; a
// path outside devRoot keeps its leading slash, so /tmp/palvo0 gives LCK.._tmp_palvo0.
QString serialLockFileName(const QString &path, const QString &devRoot)
{
    const QString prefix = devRoot + QLatin1Char('/');
    QString name = path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

qint64 lockFilePid(const QString &lockFile)
{
    QFile f(lockFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Only the first line is read and trimmed, so padded text such as "      1234" yields 1234; an
    // unreadable file or text that is not a number yields 0, since toLongLong returns 0 on
    // failure.
    return QString::fromLatin1(f.readLine(64)).trimmed().toLongLong();
}

#ifndef _WIN32

QString portTroubleBeforeOpen(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // ENOENT gets its own wording as the usual sign of an unplugged adapter; any other stat
    // failure is reported with the system's message.
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? path + QStringLiteral(": no such device (unplugged?)")
                               : path + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(errno));
    // A regular file or directory at the path is rejected here, so a mistyped path never reaches
    // the open.
    if (!S_ISCHR(st.st_mode))
        return path + QStringLiteral(": not a serial device");
    // Only EACCES turns into group advice; access failing for any other reason returns empty and
    // leaves the open to report it.
    if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        bool inGroupFile = false, inThisLogin = false;
        membership(st.st_gid, inGroupFile, inThisLogin);
        return permissionAdvice(path, groupName(st.st_gid), inGroupFile, inThisLogin);
    }
    // Empty tells the caller that nothing seen so far stands in the way of the open.
    return {};
}

QString serialLockFilePath(const QString &path, const QStringList &folders, const QString &devRoot)
{
    // QSerialPort's own convention: the first lock folder that can be used.
    const QString file = QLatin1Char('/') + serialLockFileName(path, devRoot);
    for (const QString &folder : folders) {
        const QFileInfo dir(folder);
        // A folder is taken when it is readable and either already holds this device's lock file
        // or is writable, so the result is where an existing lock would be found or a new one
        // created; the first such folder in list order wins.
        if (dir.isReadable() && (QFile::exists(dir.filePath() + file) || dir.isWritable()))
            return dir.filePath() + file;
    }
    return {};
}

QString portTroubleAfterOpen(const QString &path, const QString &systemError)
{
    const QString lock = serialLockFilePath(path);
    // A readable lock file is judged by its PID before any /proc scan.
    if (!lock.isEmpty() && QFileInfo(lock).isReadable()) {
        const qint64 pid = lockFilePid(lock);
        if (processAlive(pid))
            return path + QStringLiteral(": busy, held by %1 (lock file %2)").arg(processText(pid), lock);
        // A lock whose PID is not alive is reported as stale; a lock file without a readable PID
        // also lands here, with PID 0.
        return path +
               QStringLiteral(": a stale lock file %1 (left by PID %2) that you may not remove: sudo rm %1")
                   .arg(lock)
                   .arg(pid);
    }
    // Without a lock file, the holders are searched among the open file descriptors in /proc.
    const QString holders = holdersText(path);
    if (!holders.isEmpty())
        return path + QStringLiteral(": busy, held") + holders;
    return path + QStringLiteral(": cannot be opened: ") + systemError;
}

QString portHeldByLock(const QString &path)
{
    struct stat st {};
    // The lock table identifies files by file system and inode, so the path is resolved to those
    // first; a failed stat leaves pid at 0.
    const qint64 pid = ::stat(QFile::encodeName(path).constData(), &st) == 0
                           ? lockHolder(quint64(st.st_dev), quint64(st.st_ino))
                           : 0;
    // Any non-positive result, whether no entry, an entry without a PID or a failed stat, is
    // worded as "another program".
    return path + QStringLiteral(": busy, held by %1 (flock)")
                      .arg(pid > 0 ? processText(pid) : QStringLiteral("another program"));
}

QString processName(qint64 pid, const QString &procRoot)
{
    // comm holds the kernel's short command name plus a newline, hence the trim; a vanished or
    // unreadable process gives an empty name.
    QFile comm(QStringLiteral("%1/%2/comm").arg(procRoot).arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool processAlive(qint64 pid)
{
    // Signal 0 only tests for existence; EPERM means the process exists but belongs to another
    // user, so it counts as alive. The pid > 0 test also keeps kill away from 0 and negative
    // values, which address process groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QList<qint64> processesWithOpen(const std::function<bool(const QString &fdLink)> &isTheFile,
                                const QString &procRoot, const QString &devRoot)
{
    QList<qint64> pids;
    const qint64 self = ::getpid();
    const QByteArray under = QFile::encodeName(devRoot) + '/';
    // Only the numeric entries of procRoot are processes.
    const QStringList procs = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : procs) {
        bool number = false;
        const qint64 pid = p.toLongLong(&number);
        // This process is skipped so that its own descriptor on the device is never reported as a
        // holder.
        if (!number || pid == self)
            continue;
        QDir fds(QStringLiteral("%1/%2/fd").arg(procRoot).arg(pid));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            // Only device nodes are worth a stat: pipes and sockets name no
            // file, and a stat of a file on a dead network mount would hang.
            char target[4096];
            const QString link = fds.filePath(fd);
            // readlink does not terminate the target, so its returned length bounds the
            // comparison; errors and descriptors this user may not read give n <= 0 and are
            // skipped.
            const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
            if (n <= 0 || !QByteArray::fromRawData(target, n).startsWith(under))
                continue;
            if (isTheFile(link)) {
                pids << pid;
                // One match is enough, so each PID appears at most once.
                break;
            }
        }
    }
    return pids;
}

qint64 lockHolder(quint64 fileSystem, quint64 inode, const QString &procLocks)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF": the holder's PID, then
    // the file system's major and minor (hex) and the inode; waiters have "->".
    QFile locks(procLocks);
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // simplified collapses the column padding, so the fields can be indexed by position.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] == "->")
            continue;
        // For the example line, f[4] is 1234 and f[5] is 00:05:87, so major 0 and minor 5 are read
        // as hex and inode 87 as decimal; all three must parse and match.
        const QList<QByteArray> id = f[5].split(':');
        bool okMajor = false, okMinor = false, okInode = false;
        if (id.size() == 3 && id[0].toUInt(&okMajor, 16) == major(dev_t(fileSystem)) &&
            id[1].toUInt(&okMinor, 16) == minor(dev_t(fileSystem)) && id[2].toULongLong(&okInode) == inode &&
            okMajor && okMinor && okInode) {
            const qint64 pid = f[4].toLongLong();
            // A matching line with a non-positive PID field gives -1, so a lock without a shown
            // holder stays distinct from no lock at all.
            return pid > 0 ? pid : -1;
        }
    }
    // An unreadable table or no matching line gives 0.
    return 0;
}

#else

// With no stat, /proc or lock files to inspect here, nothing is reported before the open and only
// the system's words or a bare "busy" afterwards.
QString portTroubleBeforeOpen(const QString &)
{
    return {};
}
QString serialLockFilePath(const QString &, const QStringList &, const QString &)
{
    return {};
}
QString portTroubleAfterOpen(const QString &path, const QString &systemError)
{
    return path + QStringLiteral(": cannot be opened: ") + systemError;
}
QString portHeldByLock(const QString &path)
{
    return path + QStringLiteral(": busy");
}

#endif

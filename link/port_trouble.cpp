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
QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString processText(qint64 pid)
{
    const QString name = processName(pid);
    return name.isEmpty() ? QStringLiteral("PID %1").arg(pid)
                          : QStringLiteral("PID %1 (%2)").arg(pid).arg(name);
}

// The processes that have the device open, as far as /proc lets this user see.
QList<qint64> holdersOf(const QString &path)
{
    QList<qint64> pids;
    struct stat dev {};
    if (::stat(QFile::encodeName(path).constData(), &dev) != 0)
        return pids;
    const qint64 self = ::getpid();
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : procs) {
        bool number = false;
        const qint64 pid = p.toLongLong(&number);
        if (!number || pid == self)
            continue;
        QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            struct stat st {};
            if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == dev.st_rdev) {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

QString holdersText(const QString &path)
{
    QStringList names;
    for (qint64 pid : holdersOf(path))
        names << processText(pid);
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
    inThisLogin = ::getegid() == gid;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> mine(static_cast<size_t>(qMax(n, 0)));
    if (n > 0 && ::getgroups(n, mine.data()) == n)
        for (gid_t g : mine)
            inThisLogin = inThisLogin || g == gid;
    inGroupFile = false;
    if (const passwd *pw = ::getpwuid(::geteuid())) {
        int count = 64;
        std::vector<gid_t> listed(static_cast<size_t>(count));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0) {
            listed.resize(size_t(count));
            ::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count);
        }
        for (int i = 0; i < count && i < int(listed.size()); ++i)
            inGroupFile = inGroupFile || listed[size_t(i)] == gid;
    }
}
#endif

}   // namespace

QString permissionAdvice(const QString &path, const QString &group, bool inGroupFile, bool inThisLogin)
{
    const QString head = path + QStringLiteral(": permission denied");
    if (group.isEmpty() || group == QLatin1String("root"))
        return head +
               QStringLiteral(" (the device belongs to root alone: ask the administrator for a udev rule "
                              "that gives it to the group dialout)");
    if (inThisLogin)
        return head + QStringLiteral(" (the group %1 may not read and write it: sudo chmod g+rw %2)")
                          .arg(group, path);
    if (inGroupFile)
        return head +
               QStringLiteral(" (you are in the group %1, but only from your next login on: log out and in "
                              "again)")
                   .arg(group);
    return head +
           QStringLiteral(" (the device belongs to the group %1: sudo usermod -aG %1 \"$USER\", then log out "
                          "and in again)")
               .arg(group);
}

#ifndef _WIN32

QString portTroubleBeforeOpen(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? path + QStringLiteral(": no such device (unplugged?)")
                               : path + QStringLiteral(": ") + QString::fromLocal8Bit(::strerror(errno));
    if (!S_ISCHR(st.st_mode))
        return path + QStringLiteral(": not a serial device");
    if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        bool inGroupFile = false, inThisLogin = false;
        membership(st.st_gid, inGroupFile, inThisLogin);
        return permissionAdvice(path, groupName(st.st_gid), inGroupFile, inThisLogin);
    }
    return {};
}

QString serialLockFilePath(const QString &path)
{
    // QSerialPort's own convention: LCK.. and the name under /dev (slashes
    // as underscores) in the first lock folder that can be used.
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString file = QStringLiteral("/LCK..") + name;
    static const char *const folders[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                          "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    for (const char *folder : folders) {
        const QFileInfo dir(QString::fromLatin1(folder));
        if (dir.isReadable() && (QFile::exists(dir.filePath() + file) || dir.isWritable()))
            return dir.filePath() + file;
    }
    return {};
}

QString portTroubleAfterOpen(const QString &path, const QString &systemError)
{
    const QString lock = serialLockFilePath(path);
    QFile lockFile(lock);
    if (!lock.isEmpty() && lockFile.open(QIODevice::ReadOnly)) {
        const qint64 pid = QString::fromLatin1(lockFile.readLine()).trimmed().toLongLong();
        if (processAlive(pid))
            return path + QStringLiteral(": busy, held by %1 (lock file %2)").arg(processText(pid), lock);
        return path +
               QStringLiteral(": a stale lock file %1 (left by PID %2) that you may not remove: sudo rm %1")
                   .arg(lock)
                   .arg(pid);
    }
    const QString holders = holdersText(path);
    if (!holders.isEmpty())
        return path + QStringLiteral(": busy, held") + holders;
    return path + QStringLiteral(": cannot be opened: ") + systemError;
}

QString portHeldByLock(const QString &path)
{
    // /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 /..." with the
    // holder's PID and the locked file's device and inode.
    struct stat st {};
    qint64 pid = 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && locks.open(QIODevice::ReadOnly)) {
        const QString inode = QStringLiteral(":%1").arg(quint64(st.st_ino));
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() >= 6 && f[1] == QLatin1String("FLOCK") && f[5].endsWith(inode)) {
                pid = f[4].toLongLong();
                break;
            }
        }
    }
    return path + QStringLiteral(": busy, held by %1 (flock)")
                      .arg(pid > 0 ? processText(pid) : QStringLiteral("another program"));
}

#else

QString portTroubleBeforeOpen(const QString &)
{
    return {};
}
QString serialLockFilePath(const QString &)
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

// What the doctor reads of the machine: files, accounts, processes, nodes.
#include "app/doctor_p.h"

#ifndef _WIN32
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// At most 4096 bytes, trimmed; a file that cannot be opened gives an empty string, just like an
// empty attribute.
QString readValue(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// Checks deviceDir, then each parent, eight folders at most, and takes the ids and strings from
// the first that has idVendor. A tty folder three levels below the USB device's folder is found on
// the fourth check.
UsbIds usbIdsAbove(const QString &deviceDir, const QString &sysfsRoot)
{
    // deviceDir is matched by prefix, so it must be a resolved path. With no devices folder this
    // root is empty, every path passes, and only the depth bound ends the walk.
    const QString devicesRoot = QDir(sysfsRoot + QStringLiteral("/devices")).canonicalPath();
    QString dir = deviceDir;
    for (int depth = 0; depth < 8 && !dir.isEmpty() && dir.startsWith(devicesRoot); ++depth) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))) {
            auto value = [&](const char *name) {
                return readValue(dir + QLatin1Char('/') + QLatin1String(name));
            };
            return {value("idVendor").toLower(), value("idProduct").toLower(), value("manufacturer"),
                    value("product"), value("serial")};
        }
        dir = QFileInfo(dir).path();
    }
    return {};
}

// Lines with too few fields or a non-numeric id are skipped, and the first line for an id wins. An
// unreadable file leaves its names to fall back to numbers.
AccountFiles AccountFiles::read(const DoctorRoots &roots)
{
    AccountFiles files;
    auto lines = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))
                                           : QStringList();
    };
    // name:password:gid:member,member
    for (const QString &line : lines(roots.groupFile)) {
        const QStringList f = line.split(QLatin1Char(':'));
        bool ok = false;
        const quint32 gid = f.value(2).toUInt(&ok);
        if (f.size() < 4 || !ok || files.groupNames.contains(gid))
            continue;
        files.groupNames.insert(gid, f[0]);
        // Trimming drops a trailing carriage return, and an empty member field yields no members.
        files.groupMembers.insert(gid, f[3].trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    // name:password:uid:gid:...
    for (const QString &line : lines(roots.passwdFile)) {
        const QStringList f = line.split(QLatin1Char(':'));
        bool ok = false;
        const quint32 uid = f.value(2).toUInt(&ok);
        if (f.size() >= 4 && ok && !files.userNames.contains(uid))
            files.userNames.insert(uid, f[0]);
    }
    return files;
}

QString AccountFiles::groupName(quint32 gid) const
{
    return groupNames.value(gid, QString::number(gid));
}

QString AccountFiles::userName(quint32 uid) const
{
    return userNames.value(uid, QString::number(uid));
}

// Membership as the group file grants it, so what a new login gets, not what loginGroups already
// holds.
bool AccountFiles::inGroupFile(quint32 gid, const UserIdentity &user) const
{
    return user.primaryGid == gid || groupMembers.value(gid).contains(user.name);
}

// dialout before uucp, whichever the group file defines; dialout is named when neither is.
QString AccountFiles::serialGroup() const
{
    for (const QString &name : {QStringLiteral("dialout"), QStringLiteral("uucp")})
        if (groupNames.key(name, quint32(-1)) != quint32(-1))
            return name;
    return QStringLiteral("dialout");
}

// Numeric folder names are taken as pids and kept when processName matches name exactly.
QList<qint64> processesNamed(const QString &procRoot, const QString &name)
{
    QList<qint64> pids;
    for (const QString &p : QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = p.toLongLong(&number);
        if (number && processName(pid, procRoot) == name)
            pids << pid;
    }
    return pids;
}

// apt when it is present or when no other is found. Otherwise pacman, then dnf, then zypper, so a
// tree with pacman and dnf gives pacman.
QString packageRemoval(const DoctorRoots &roots, const QString &package)
{
    auto has = [&](const char *program) {
        return QFileInfo::exists(roots.system + QStringLiteral("/usr/bin/") + QLatin1String(program));
    };
    if (!has("apt")) {
        if (has("pacman"))
            return QStringLiteral("sudo pacman -R ") + package;
        if (has("dnf"))
            return QStringLiteral("sudo dnf remove ") + package;
        if (has("zypper"))
            return QStringLiteral("sudo zypper remove ") + package;
    }
    return QStringLiteral("sudo apt remove ") + package;
}

// Removal needs write and search on the folder (bits 3) in the one class that applies: owner, else
// a login group, else others. A folder of mode 1777 passes by its others bits, and then the sticky
// bit leaves removal to the file's or the folder's owner.
bool userMayRemove(const QString &file, const UserIdentity &user)
{
    if (user.uid == 0)
        return true;
    struct stat dir {
    }, st{};
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    if (::stat(folder.constData(), &dir) != 0 || ::stat(QFile::encodeName(file).constData(), &st) != 0)
        return false;
    const mode_t bits = dir.st_uid == user.uid                  ? (dir.st_mode >> 6) & 3
                        : user.loginGroups.contains(dir.st_gid) ? (dir.st_mode >> 3) & 3
                                                                : dir.st_mode & 3;
    if (bits != 3)
        return false;
    // The sticky bit (as on /run/lock): only the file's or the folder's owner.
    return !(dir.st_mode & S_ISVTX) || st.st_uid == user.uid || dir.st_uid == user.uid;
}

UserIdentity currentUserIdentity()
{
    UserIdentity user;
    user.uid = ::geteuid();
    user.loginGroups << ::getegid();
    // The zero-size call returns the count or -1. If the count changes before the second call,
    // only the effective group is kept.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(qMax(n, 0)));
    if (n > 0 && ::getgroups(n, groups.data()) == n)
        for (gid_t g : groups)
            if (!user.loginGroups.contains(g))
                user.loginGroups << g;
    // Without a password entry the uid stands as the name and the real gid as the primary group.
    if (const passwd *pw = ::getpwuid(user.uid)) {
        user.name = QString::fromLocal8Bit(pw->pw_name);
        user.primaryGid = pw->pw_gid;
    } else {
        user.name = QString::number(user.uid);
        user.primaryGid = ::getgid();
    }
    return user;
}

namespace {

class SystemDeviceNodes final : public DeviceNodes {
public:
    NodeFacts facts(const QString &path) const override
    {
        NodeFacts f;
        struct stat st {};
        // Follows links; any stat failure leaves exists false and every field zero.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return f;
        f.exists = true;
        f.isCharDevice = S_ISCHR(st.st_mode);
        f.owner = st.st_uid;
        f.group = st.st_gid;
        // Permission bits plus setuid, setgid and sticky.
        f.mode = st.st_mode & 07777;
        f.device = st.st_rdev;
        f.fileSystem = st.st_dev;
        f.inode = st.st_ino;
        return f;
    }
    // Effective ids, as the open will be; ACLs and capabilities count.
    bool mayReadWrite(const QString &path) const override
    {
        // AT_EACCESS tests with the effective ids rather than the real ones.
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) == 0;
    }
};

}   // namespace

std::unique_ptr<DeviceNodes> createSystemDeviceNodes()
{
    return std::make_unique<SystemDeviceNodes>();
}

#else

UserIdentity currentUserIdentity()
{
    return {};
}

std::unique_ptr<DeviceNodes> createSystemDeviceNodes()
{
    // No DeviceNodes here: callers get a null pointer.
    return nullptr;
}

#endif

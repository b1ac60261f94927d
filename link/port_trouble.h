#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Why a serial device cannot be used, in words a technician can act on: each
// text names the device, the cause and, where there is one, the command that
// fixes it. Found by looking only: nothing here opens or sends.

// Before an open: a missing node, a node that is no serial device, or one
// that this user may not open. Empty when none of these.
QString portTroubleBeforeOpen(const QString &path);

// After the open failed although the node could be opened: busy (the lock
// file's or the holder's process), a stale lock file this user cannot
// remove, or the system's own words.
QString portTroubleAfterOpen(const QString &path, const QString &systemError);

// The device is open but another program holds its flock.
QString portHeldByLock(const QString &path);

// The folders QSerialPort looks in for lock files, in its order.
QStringList serialLockFolders();
// QSerialPort's name for a device's lock file: LCK.. and the path below
// devRoot, slashes as underscores.
QString serialLockFileName(const QString &path, const QString &devRoot = QStringLiteral("/dev"));
// The lock file that QSerialPort takes for a device path, or empty.
QString serialLockFilePath(const QString &path, const QStringList &folders = serialLockFolders(),
                           const QString &devRoot = QStringLiteral("/dev"));
// The PID a lock file names (HDB's padded text, QLockFile's first line), or 0.
qint64 lockFilePid(const QString &lockFile);

// Why this user may not open a device, from the device's group and mode
// and the user's membership.
enum class AccessDenial { RootOnly, GroupMayNotWrite, NewLoginNeeded, NotInGroup };
struct PermissionAdvice {
    QString cause;   // "the device belongs to the group dialout"
    QString fix;     // "sudo usermod -aG dialout \"$USER\", then log out and in again"
};
PermissionAdvice permissionAdviceFor(AccessDenial why, const QString &path, const QString &group);

// The advice for a device this user may not open: the group that owns it,
// and whether only a new login is missing. `inGroupFile` and
// `inThisLogin` are the user's membership in /etc/group and in this
// process; separated out so that each case can be tested.
QString permissionAdvice(const QString &path, const QString &group, bool inGroupFile, bool inThisLogin);

#ifndef _WIN32
// Other processes, seen through a /proc tree.
QString processName(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));
bool processAlive(qint64 pid);
// The processes other than this one with an open node below devRoot whose
// /proc/PID/fd link `isTheFile` accepts; as far as this user may look.
QList<qint64> processesWithOpen(const std::function<bool(const QString &fdLink)> &isTheFile,
                                const QString &procRoot = QStringLiteral("/proc"),
                                const QString &devRoot = QStringLiteral("/dev"));
// The holder of a lock (flock, POSIX or OFD) on the file with this file
// system and inode in a /proc/locks table: its PID, -1 when the table shows
// none (OFD locks), 0 when nothing holds a lock.
qint64 lockHolder(quint64 fileSystem, quint64 inode, const QString &procLocks = QStringLiteral("/proc/locks"));
#endif

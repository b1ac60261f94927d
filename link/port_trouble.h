#pragma once
#include <QString>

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

// The lock file that QSerialPort takes for a device path, or empty.
QString serialLockFilePath(const QString &path);

// The advice for a device this user may not open: the group that owns it,
// and whether only a new login is missing. `inGroupFile` and
// `inThisLogin` are the user's membership in /etc/group and in this
// process; separated out so that each case can be tested.
QString permissionAdvice(const QString &path, const QString &group, bool inGroupFile, bool inThisLogin);

#pragma once
// What the doctor's files share; not for callers.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/doctor.h"

// A sysfs attribute or a one-line file, trimmed; empty when unreadable.
QString readValue(const QString &file);

// The USB device at or above a sysfs device folder: the first folder with an
// idVendor, no higher than sysfsRoot/devices.
UsbIds usbIdsAbove(const QString &deviceDir, const QString &sysfsRoot);

// Names and members from the group file, names from the password file.
struct AccountFiles {
    QHash<quint32, QString> groupNames;
    QHash<quint32, QStringList> groupMembers;
    QHash<quint32, QString> userNames;
    static AccountFiles read(const DoctorRoots &roots);
    QString groupName(quint32 gid) const;
    QString userName(quint32 uid) const;
    // Listed in the group, or the group a new login starts in.
    bool inGroupFile(quint32 gid, const UserIdentity &user) const;
    // The group that serial devices belong to here: dialout (Debian) or uucp (Arch).
    QString serialGroup() const;
};

// The processes whose /proc/PID/comm is `name`.
QList<qint64> processesNamed(const QString &procRoot, const QString &name);

// Whether this user may delete the file (its folder's write and sticky bits).
bool userMayRemove(const QString &file, const UserIdentity &user);

// `sudo apt remove NAME`, or the command of the package manager found under
// roots.system.
QString packageRemoval(const DoctorRoots &roots, const QString &package);

// A udev rule line that tells ModemManager to leave the port alone, and the
// command that installs such lines.
QString modemManagerIgnoreRule(const PortCheck &port);
QString modemManagerFix(const QStringList &rules);

// The checks after the ports.
QList<SystemCheck> systemChecks(const QList<PortCheck> &ports, const DoctorContext &context);

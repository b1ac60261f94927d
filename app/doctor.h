#pragma once
// The connection doctor (corvane --doctor): why the tool may not find the
// encoder, port by port and for the system around them, each problem with
// the command that fixes it. It only looks (stat, sysfs, /proc, lock files,
// the group file): it opens no port and sends nothing.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "link/port_trouble.h"

// Where the doctor looks; the defaults are the real machine's. Tests point
// them into made-up trees.
struct DoctorRoots {
    QString sysfs = QStringLiteral("/sys");
    QString dev = QStringLiteral("/dev");   // nodes, serial/by-id, bus/usb
    QString proc = QStringLiteral("/proc");
    QString groupFile = QStringLiteral("/etc/group");
    QString passwdFile = QStringLiteral("/etc/passwd");
    // Installed programs (usr/bin), udev rules (usr/lib/udev, etc/udev) and
    // udev's database (run/udev/data) below it.
    QString system = QStringLiteral("/");
    QStringList lockFolders = serialLockFolders();
};

// Who asks: the password file's view and this login's.
struct UserIdentity {
    quint32 uid = 0;
    QString name;
    quint32 primaryGid = 0;       // from the password file: a new login starts in it
    QList<quint32> loginGroups;   // this process's effective and supplementary groups
};
UserIdentity currentUserIdentity();

// What stat(2) tells of a node, following links.
struct NodeFacts {
    bool exists = false;
    bool isCharDevice = false;
    quint32 owner = 0;
    quint32 group = 0;
    quint32 mode = 0;         // permission bits
    quint64 device = 0;       // st_rdev: the character device
    quint64 fileSystem = 0;   // st_dev and st_ino: what /proc/locks names
    quint64 inode = 0;
};

// The one seam to device nodes, which a test cannot make without privileges.
class DeviceNodes {
public:
    virtual ~DeviceNodes() = default;
    virtual NodeFacts facts(const QString &path) const = 0;
    // Whether this user may open the node for reading and writing.
    virtual bool mayReadWrite(const QString &path) const = 0;
};
// stat(2) and access(2) as this process.
std::unique_ptr<DeviceNodes> createSystemDeviceNodes();

struct DoctorContext {
    DoctorRoots roots;
    UserIdentity user;
    const DeviceNodes *nodes = nullptr;   // not owned
};

// A process that holds a port, and how.
struct PortHolder {
    enum class How { LockFile, Flock, Open };
    How how = How::Open;
    qint64 pid = 0;      // -1: a lock that names no process
    QString process;     // its name, when /proc shows it
    bool alive = true;   // false: a stale lock file
    QString lockFile;    // with LockFile
};

struct UsbIds {
    QString vendorId, productId, manufacturer, product, serial;
    bool isEmpty() const { return vendorId.isEmpty(); }
    QString id() const { return vendorId + QLatin1Char(':') + productId; }
};

// Whether this user may open a port, and if not why.
enum class PortAccess {
    ReadWrite,
    Missing,
    NotADevice,
    NotInGroup,
    NewLoginNeeded,
    GroupMayNotWrite,
    RootOnly,
    Denied
};

struct PortCheck {
    QString path;     // as the search opens it
    QString device;   // the node it leads to, when that differs
    QString byId;     // its /dev/serial/by-id name
    QString driver;
    UsbIds usb;   // empty for on-board ports and pseudo-terminals
    QString owner, group;
    quint32 mode = 0;
    bool isCharDevice = false;
    PortAccess access = PortAccess::Missing;
    QList<PortHolder> heldBy;
    int latencyTimerMs = -1;   // FTDI adapters only
    bool lowLatency = false;   // the tool's low-latency request sets the latency to 1 ms
    QString note;              // a remark on a usable port
    QString verdict;           // "usable", or the problem
    QString fix;               // the command that fixes it; lines for alternatives
    bool usable = false;
};

struct SystemCheck {
    QString check;     // brltty, modemmanager, usb_driver, lock_files, ports
    QString found;     // what was seen, also when all is well
    QString problem;   // empty when none
    QString fix;
};

struct DoctorReport {
    QString userName;
    QStringList loginGroups;
    QList<PortCheck> ports;
    QList<SystemCheck> system;
    bool usable = false;   // at least one port usable
};

// `ports`: the ports a search would try, in its order, each device once:
// bare names below roots.dev, or paths.
DoctorReport diagnoseConnection(const QStringList &ports, const DoctorContext &context);

// "name: value" lines aligned, a blank line between blocks: the user, each
// port, each system check, the result.
QString doctorText(const DoctorReport &report);
// Keys that scripts rely on, every key always present (null where nothing
// applies): user {name, login_groups}; ports [{path, device, by_id, driver,
// usb {vendor_id, product_id, manufacturer, product, serial}, owner, group,
// mode ("0660"), access (read_write, missing, not_a_device, not_in_group,
// new_login_needed, group_may_not_write, root_only, denied), held_by [{pid,
// process, how (lock_file, flock, open), alive, lock_file}], latency_timer_ms,
// low_latency, note, verdict, fix, usable}]; system [{check, found, problem,
// fix}]; usable.
QJsonObject doctorJson(const DoctorReport &report);
// 0 when a port is usable, 1 when none is.
int doctorExitStatus(const DoctorReport &report);

// corvane --doctor [--json]: the real machine, the ports a search would try
// (the --port devices first), the report written to `out`; the exit status.
// Elsewhere than on Linux it says that it has nothing to look at and returns 1.
int runDoctor(const QStringList &commandLinePorts, bool json, FILE *out);

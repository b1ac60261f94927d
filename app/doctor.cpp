/*
 * Works out, port by port, why a serial device cannot be used: the device node's facts, the tty
 * entry in sysfs, the driver and USB ids, the user's rights, and whoever holds the port through a
 * lock file, a flock or an open descriptor. examinePort gathers these facts, and accessOf and
 * holdersOf classify them. judge then turns them into one verdict, a fix command and a note.
 * diagnoseConnection runs this over the list with the user's groups and the system checks, and
 * runDoctor prints the result as text or JSON and returns the exit status. On Windows both entry
 * points only say that they look at Linux ports.
 */
#include "app/doctor.h"

#include "app/doctor_p.h"

#ifndef _WIN32
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/port_entry.h"
#include "app/port_list.h"
#include "app/port_list_linux.h"

namespace {

// A pseudo-terminal has no tty class entry in sysfs; the kernel's driver
// table still names the driver behind its major number.
QString driverByNumber(quint64 device, const QString &procRoot)
{
    QFile drivers(procRoot + QStringLiteral("/tty/drivers"));
    if (!drivers.open(QIODevice::ReadOnly))
        return {};
    // "pty_slave  /dev/pts  136 0-1048575 pty:slave"
    for (const QByteArray &line : drivers.readAll().split('\n')) {
        // simplified collapses the column padding, so in the example line f[0] is "pty_slave",
        // f[2] is the major 136 and f[3] is the minor range "0-1048575".
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 4 || f[2].toULongLong() != major(dev_t(device)))
            continue;
        const QList<QByteArray> range = f[3].split('-');
        // A single minor without '-' is both ends of the range. A node 136:3 lies in 0..1048575
        // and is named "pty_slave".
        const quint64 low = range[0].toULongLong(), high = range.value(1, range[0]).toULongLong();
        if (minor(dev_t(device)) >= low && minor(dev_t(device)) <= high)
            return QString::fromLatin1(f[0]);
    }
    return {};
}

// The checks run in order, and each one assumes the checks above it failed: a missing node is
// never judged on its mode, and a node the user may read and write is never judged on its group.
PortAccess accessOf(const NodeFacts &node, bool mayReadWrite, const UserIdentity &user,
                    const AccountFiles &accounts)
{
    if (!node.exists)
        return PortAccess::Missing;
    if (!node.isCharDevice)
        return PortAccess::NotADevice;
    if (mayReadWrite)
        return PortAccess::ReadWrite;
    if (node.group == 0)
        return PortAccess::RootOnly;
    // Both group bits must be set. Mode 0620 gives 0620 & 060 = 020, so the group may write but
    // not read and the result is GroupMayNotWrite; 0660 passes.
    if ((node.mode & 060) != 060)
        return PortAccess::GroupMayNotWrite;
    // In the group, and the group may: an ACL or a security module says no.
    if (user.loginGroups.contains(node.group))
        return PortAccess::Denied;
    // The user is listed in the group file but not among the session's groups, so the membership
    // takes effect only at the next login.
    if (accounts.inGroupFile(node.group, user))
        return PortAccess::NewLoginNeeded;
    return PortAccess::NotInGroup;
}

// The verdict and fix of a port this user may not open.
void explainAccess(PortCheck &port, const NodeFacts &node, const QString &ttyName, const UserIdentity &user,
                   const AccountFiles &accounts)
{
    // Maps the access onto the advice table's cases. Every other case, Denied included, goes in as
    // NotInGroup, whose advice the switch below replaces.
    const auto denial = [&] {
        switch (port.access) {
        case PortAccess::RootOnly:
            return AccessDenial::RootOnly;
        case PortAccess::GroupMayNotWrite:
            return AccessDenial::GroupMayNotWrite;
        case PortAccess::NewLoginNeeded:
            return AccessDenial::NewLoginNeeded;
        default:
            return AccessDenial::NotInGroup;
        }
    }();
    PermissionAdvice advice = permissionAdviceFor(denial, port.path, port.group);
    // The commands on a line of their own, so that it can be pasted.
    const QString join = QStringLiteral(" && sudo usermod -aG %1 \"$USER\"\nthen log out and in again");
    switch (port.access) {
    case PortAccess::NotInGroup:
        advice.fix =
            QStringLiteral("sudo usermod -aG %1 \"$USER\"\nthen log out and in again").arg(port.group);
        break;
    case PortAccess::Denied:
        advice = {
            QStringLiteral("you are in the group %1, but an ACL or a security module refuses")
                .arg(port.group),
            QStringLiteral("sudo setfacl -b %1   # drops its ACL (getfacl %1 shows it)").arg(port.path)};
        break;
    case PortAccess::RootOnly:
        // Without a tty name, that is for a port outside sysfs, no udev rule is written and the
        // table's advice stays.
        if (!ttyName.isEmpty()) {
            // A udev rule gives the port to the serial group for good.
            const QString group = accounts.serialGroup();
            // A USB adapter is matched by vendor and product, so the rule still holds when it
            // returns under another ttyUSB number. Any other port is matched by its kernel name.
            const QString match =
                port.usb.isEmpty()
                    ? QStringLiteral("KERNEL==\"%1\"").arg(ttyName)
                    : QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                          .arg(port.usb.vendorId, port.usb.productId);
            const QString rule = match + QStringLiteral(", GROUP=\"%1\", MODE=\"0660\"").arg(group);
            advice.fix =
                QStringLiteral("echo %1 | sudo tee -a /etc/udev/rules.d/99-corvane-serial.rules && sudo "
                               "udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=tty")
                    .arg(QLatin1Char('\'') + rule + QLatin1Char('\''));
            // quint32(-1) is the id used when the serial group has no entry. The usermod step is
            // added only when the user is in that group neither now nor in the group file.
            const auto gid = accounts.groupNames.key(group, quint32(-1));
            if (!user.loginGroups.contains(gid) && !accounts.inGroupFile(gid, user))
                advice.fix += join.arg(group);
        }
        break;
    case PortAccess::GroupMayNotWrite:
        if (!user.loginGroups.contains(node.group) && !accounts.inGroupFile(node.group, user))
            advice.fix += join.arg(port.group);
        break;
    default:
        break;
    }
    port.verdict = QStringLiteral("permission denied: ") + advice.cause;
    port.fix = advice.fix;
}

// sudo is added only when the tool does not run as root and the process's proc entry belongs to
// another user; once that entry is gone, no prefix is added.
QString processOwnerPrefix(qint64 pid, const DoctorContext &context)
{
    const QFileInfo proc(QStringLiteral("%1/%2").arg(context.roots.proc).arg(pid));
    return context.user.uid != 0 && proc.exists() && proc.ownerId() != context.user.uid
               ? QStringLiteral("sudo ")
               : QString();
}

QString holderFix(const PortHolder &holder, const PortCheck &port, const QString &ttyName,
                  const DoctorContext &context)
{
    // No PID is known when a lock file could not be read or names none, so the fix only shows who
    // holds the device.
    if (holder.pid <= 0)
        return QStringLiteral("sudo fuser -v %1   # shows the program; quit it").arg(port.path);
    if (holder.process == QLatin1String("ModemManager"))
        return modemManagerFix({modemManagerIgnoreRule(port)});
    if (holder.process == QLatin1String("brltty"))
        return packageRemoval(context.roots, QStringLiteral("brltty"));
    // Any program whose name ends in "getty" is treated as a login service on the line. The unit
    // name needs the kernel tty name, so without one the generic kill below is used.
    if (holder.process.endsWith(QLatin1String("getty")) && !ttyName.isEmpty())
        return QStringLiteral("sudo systemctl stop serial-getty@%1.service && sudo systemctl mask "
                              "serial-getty@%1.service")
            .arg(ttyName);
    return QStringLiteral("%1kill %2").arg(processOwnerPrefix(holder.pid, context)).arg(holder.pid);
}

QString holderText(const PortHolder &h)
{
    // For PID 1234 of socat holding the port open, the text reads "open in PID 1234 (socat)"; a
    // holder with no PID is "another program".
    const QString who = h.pid <= 0            ? QStringLiteral("another program")
                        : h.process.isEmpty() ? QStringLiteral("PID %1").arg(h.pid)
                                              : QStringLiteral("PID %1 (%2)").arg(h.pid).arg(h.process);
    switch (h.how) {
    case PortHolder::How::LockFile:
        return QStringLiteral("held by %1 through the lock file %2").arg(who, h.lockFile);
    case PortHolder::How::Flock:
        return QStringLiteral("held by %1 through a lock on the device (flock)").arg(who);
    case PortHolder::How::Open:
        break;
    }
    return QStringLiteral("open in %1").arg(who);
}

// Whoever holds the port now: lock files under each of its names, a lock on
// the node, an open descriptor. TIOCEXCL is left out: only an open would show it.
// The program at the other end of a pseudo-terminal (an encoder simulator, a
// socat bridge) keeps the port open too: it is the line, not a competitor.
// Its master's fdinfo names the pty's number.
bool holdsMasterOf(qint64 pid, const QString &nodePath, const QString &procRoot)
{
    // Only a node named by a number inside a folder called "pts" is a pseudo-terminal slave, for
    // example pts/3, whose index is "3".
    const QFileInfo node(nodePath);
    bool isPts = false;
    node.fileName().toUInt(&isPts);
    if (!isPts || QFileInfo(node.path()).fileName() != QLatin1String("pts"))
        return false;
    const QByteArray index = node.fileName().toLatin1();
    const QString fds = QStringLiteral("%1/%2/fd").arg(procRoot).arg(pid);
    // The System filter keeps descriptors that link to sockets and pipes. A process whose fd
    // folder cannot be listed yields nothing.
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget();
        if (!target.endsWith(QLatin1String("/ptmx")))
            continue;
        QFile info(QStringLiteral("%1/%2/fdinfo/%3").arg(procRoot).arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // fdinfo holds a line such as "tty-index: 3"; the text after the ten-character key is
        // trimmed and compared with the node's index.
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("tty-index:") && line.mid(10).trimmed() == index)
                return true;
    }
    return false;
}

QList<PortHolder> holdersOf(const PortCheck &port, const NodeFacts &node, const DoctorContext &context)
{
    QList<PortHolder> holders;
    QSet<QString> seenFiles;
    // The lock file may be named after the path given, the canonical node or the by-id link, so
    // each name is tried in each lock folder.
    QStringList names{port.path};
    for (const QString &other : {port.device, port.byId})
        if (!other.isEmpty() && !names.contains(other))
            names << other;
    for (const QString &folder : context.roots.lockFolders) {
        for (const QString &name : names) {
            const QString file = folder + QLatin1Char('/') + serialLockFileName(name, context.roots.dev);
            const QString canonical = QFileInfo(file).canonicalFilePath();
            // An empty canonical path means there is no such lock file. A file reached under two
            // names is counted only once.
            if (canonical.isEmpty() || seenFiles.contains(canonical))
                continue;
            seenFiles.insert(canonical);
            PortHolder h;
            h.how = PortHolder::How::LockFile;
            h.pid = lockFilePid(file);
            // A lock file this user cannot read (or that names no PID) may well be live.
            h.alive = h.pid <= 0 || processAlive(h.pid);
            // A PID that is zero or negative is stored as -1, which holderText shows as "another
            // program".
            h.pid = h.pid > 0 ? h.pid : -1;
            h.process = h.alive ? processName(h.pid, context.roots.proc) : QString();
            h.lockFile = QDir::cleanPath(file);
            holders << h;
        }
    }
    // A flock or an open descriptor can be found only on a character device; for anything else the
    // lock files are all there is.
    if (!node.isCharDevice)
        return holders;
    auto known = [&](qint64 pid) {
        return std::any_of(holders.cbegin(), holders.cend(),
                           [&](const PortHolder &h) { return h.alive && h.pid == pid; });
    };
    const qint64 locker =
        lockHolder(node.fileSystem, node.inode, context.roots.proc + QStringLiteral("/locks"));
    // Zero means no lock. The tool's own PID is skipped so that it never reports itself, and a
    // negative locker gets no process name.
    if (locker != 0 && locker != ::getpid()) {
        PortHolder h;
        h.how = PortHolder::How::Flock;
        h.pid = locker;
        h.process = locker > 0 ? processName(locker, context.roots.proc) : QString();
        holders << h;
    }
    const QList<qint64> openers = processesWithOpen(
        [&](const QString &fd) {
            const NodeFacts f = context.nodes->facts(fd);
            return f.isCharDevice && f.device == node.device;
        },
        context.roots.proc, context.roots.dev);
    const QString nodePath = port.device.isEmpty() ? port.path : port.device;
    for (qint64 pid : openers) {
        if (known(pid) || holdsMasterOf(pid, nodePath, context.roots.proc))
            continue;
        PortHolder h;
        h.how = PortHolder::How::Open;
        h.pid = pid;
        h.process = processName(pid, context.roots.proc);
        holders << h;
    }
    return holders;
}

void judge(PortCheck &port, const NodeFacts &node, const QString &ttyName, bool inSysfs,
           const DoctorContext &context, const AccountFiles &accounts)
{
    port.usable = false;
    switch (port.access) {
    case PortAccess::ReadWrite:
        break;
    case PortAccess::Missing:
        port.verdict = QStringLiteral("no such device (unplugged?)");
        // The kernel has the port but no node was made; replaying the add event asks udev to make
        // it.
        if (inSysfs) {
            port.verdict = QStringLiteral("the kernel has the port, but its device node is missing");
            port.fix = QStringLiteral("sudo udevadm trigger --subsystem-match=tty --action=add");
        }
        return;
    case PortAccess::NotADevice:
        port.verdict = QStringLiteral("not a serial device");
        return;
    default:
        explainAccess(port, node, ttyName, context.user, accounts);
        return;
    }
    // The first live holder in list order decides the verdict: lock files come first, then a
    // flock, then open descriptors.
    for (const PortHolder &h : port.heldBy) {
        if (h.alive) {
            port.verdict = QStringLiteral("busy: ") + holderText(h);
            port.fix = holderFix(h, port, ttyName, context);
            return;
        }
    }
    // QSerialPort removes a stale lock file in its folder when it may.
    const QString ownLock =
        QDir::cleanPath(serialLockFilePath(port.path, context.roots.lockFolders, context.roots.dev));
    // Only a stale file at the tool's own lock path blocks the open, and only when the user may
    // not remove it. Any other stale file just leaves a note, and when there are several, only the
    // last note stays.
    for (const PortHolder &h : port.heldBy) {
        if (h.alive || h.how != PortHolder::How::LockFile)
            continue;
        const bool ours = QFileInfo(h.lockFile).canonicalFilePath() == QFileInfo(ownLock).canonicalFilePath();
        if (ours && !userMayRemove(h.lockFile, context.user)) {
            port.verdict = QStringLiteral("a stale lock file %1 (PID %2 has ended) that you may not remove")
                               .arg(h.lockFile)
                               .arg(h.pid);
            port.fix = QStringLiteral("sudo rm %1").arg(h.lockFile);
            return;
        }
        port.note =
            QStringLiteral("a stale lock file %1 (PID %2 has ended)%3")
                .arg(h.lockFile)
                .arg(h.pid)
                .arg(ours ? QStringLiteral(", which the tool removes when it opens the port") : QString());
    }
    port.verdict = QStringLiteral("usable");
    port.usable = true;
}

PortCheck examinePort(const QString &name, const DoctorContext &context, const AccountFiles &accounts)
{
    PortCheck port;
    const DoctorRoots &roots = context.roots;
    // A bare name such as "ttyUSB0" is joined to the dev root. A by-id link is kept as given, and
    // the node it leads to is stored in device.
    port.path = name.contains(QLatin1Char('/')) ? name : roots.dev + QLatin1Char('/') + name;
    const QString canonical = QFileInfo(port.path).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != port.path)
        port.device = canonical;
    // The tty name comes from the canonical node, so a by-id link is looked up in sysfs under its
    // ttyUSB name.
    const QString ttyName = QFileInfo(canonical.isEmpty() ? port.path : canonical).fileName();
    const QString ttyDir = roots.sysfs + QStringLiteral("/class/tty/") + ttyName;
    const bool inSysfs = QFileInfo::exists(ttyDir + QStringLiteral("/device"));

    const NodeFacts node = context.nodes->facts(port.path);
    port.isCharDevice = node.isCharDevice;
    port.mode = node.mode;
    if (node.exists) {
        port.owner = accounts.userName(node.owner);
        port.group = accounts.groupName(node.group);
    }
    port.byId = serialByIdName(port.path, roots.dev + QStringLiteral("/serial/by-id"));
    if (inSysfs) {
        port.driver = linuxTtyDriver(ttyName, roots.sysfs);
        port.usb =
            usbIdsAbove(QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath(), roots.sysfs);
    } else if (node.isCharDevice) {
        // Outside sysfs, a character device's driver is found by its device number, which is how a
        // pseudo-terminal gets one.
        port.driver = driverByNumber(node.device, roots.proc);
    }
    if (port.driver == QLatin1String("ftdi_sio")) {
        bool ok = false;
        // -1 when the latency file cannot be read or holds no number.
        const int ms = readValue(ttyDir + QStringLiteral("/device/latency_timer")).toInt(&ok);
        port.latencyTimerMs = ok ? ms : -1;
        // The tool sets ASYNC_LOW_LATENCY (TIOCSSERIAL) on open; ftdi_sio then
        // writes a latency of 1 ms to the chip.
        port.lowLatency = true;
    }
    // The read-write test is asked only of a character device; for anything else accessOf returns
    // earlier.
    port.access =
        accessOf(node, node.isCharDevice && context.nodes->mayReadWrite(port.path), context.user, accounts);
    if (node.exists)
        port.heldBy = holdersOf(port, node, context);
    // An empty tty name for a port outside sysfs keeps judge from offering a udev rule or a getty
    // service fix.
    judge(port, node, inSysfs ? ttyName : QString(), inSysfs, context, accounts);
    return port;
}

}   // namespace

DoctorReport diagnoseConnection(const QStringList &ports, const DoctorContext &context)
{
    // Without supplied nodes the system's are used. systemNodes owns them until the report is
    // built, and the copy leaves the caller's context untouched.
    std::unique_ptr<DeviceNodes> systemNodes;
    DoctorContext ctx = context;
    if (!ctx.nodes) {
        systemNodes = createSystemDeviceNodes();
        ctx.nodes = systemNodes.get();
    }
    const AccountFiles accounts = AccountFiles::read(ctx.roots);
    DoctorReport report;
    report.userName = ctx.user.name;
    // One entry per distinct group name, in the order of the login groups.
    for (quint32 gid : ctx.user.loginGroups)
        if (!report.loginGroups.contains(accounts.groupName(gid)))
            report.loginGroups << accounts.groupName(gid);
    for (const QString &p : ports) {
        report.ports << examinePort(p, ctx, accounts);
        report.usable = report.usable || report.ports.last().usable;
    }
    report.system = systemChecks(report.ports, ctx);
    return report;
}

int runDoctor(const QStringList &commandLinePorts, bool json, FILE *out)
{
    QStringList ports;
    // The same list the search would try, --port paths included, reduced from row texts to port
    // names.
    for (const QString &entry : createSystemPortList(commandLinePorts)->entries())
        ports << portNameOfEntry(entry);
    DoctorContext context;
    context.user = currentUserIdentity();
    const DoctorReport report = diagnoseConnection(ports, context);
    const QByteArray text = json ? QJsonDocument(doctorJson(report)).toJson(QJsonDocument::Indented)
                                 : doctorText(report).toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    return doctorExitStatus(report);
}

#else

DoctorReport diagnoseConnection(const QStringList &, const DoctorContext &)
{
    return {};
}

int runDoctor(const QStringList &, bool, FILE *out)
{
    // Nothing is examined here; the message goes to out and the status is 1.
    std::fputs("corvane --doctor looks at Linux serial ports only\n", out);
    return 1;
}

#endif

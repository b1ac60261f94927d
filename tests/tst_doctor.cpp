// The connection doctor: verdicts and fixes for ports in made-up sysfs, /dev,
// /proc and account trees, the system checks around them, and holders found
// on real pseudo-terminals without a byte sent.
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <functional>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "app/doctor.h"
#include "tests/support/flock_holder.h"
#include "tests/support/sim_fixture.h"

namespace {

// Device nodes that a test can make: regular files standing for character
// devices, with the owner, group and mode given here.
class FakeNodes : public DeviceNodes {
public:
    // Holds a reference to the user, not a copy: Machine passes its context.user, so login groups
    // that a row adds later are seen by mayReadWrite.
    explicit FakeNodes(const UserIdentity &user) : m_user(user) {}

    // Keyed by canonical path, which is empty for a missing file, so the file must exist before
    // add; node() writes it first. Devices are numbered 1, 2, … in the order they were added.
    void add(const QString &path, quint32 owner, quint32 group, quint32 mode)
    {
        NodeFacts f;
        f.exists = f.isCharDevice = true;
        f.owner = owner;
        f.group = group;
        f.mode = mode;
        f.device = quint64(m_nodes.size() + 1);
        m_nodes.insert(QFileInfo(path).canonicalFilePath(), f);
    }
    void setMode(const QString &path, quint32 owner, quint32 group, quint32 mode)
    {
        // operator[] creates a default entry if the path was never added.
        NodeFacts &f = m_nodes[QFileInfo(path).canonicalFilePath()];
        f.owner = owner;
        f.group = group;
        f.mode = mode;
    }
    NodeFacts facts(const QString &path) const override
    {
        // A file removed after add has an empty canonical path, so it misses the map and reports
        // as absent even though its entry is still stored.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (m_nodes.contains(canonical))
            return m_nodes.value(canonical);
        NodeFacts f;
        // An existing file that was never added is reported as present but not a character device.
        f.exists = !canonical.isEmpty();
        return f;
    }
    // The kernel's rule without ACLs: owner, group or others, first that fits.
    bool mayReadWrite(const QString &path) const override
    {
        const NodeFacts f = facts(path);
        // Root gets 6 outright. Otherwise the owner's, group's or others' triple is shifted to the
        // low bits; both read (4) and write (2) must be set. Example: mode 0660, owner 0, group
        // 20, user in login group 20: (0660 >> 3) & 6 = 6, so true; with mode 0600 the group
        // triple is 0, so false. Only loginGroups count, not the group file.
        const quint32 bits = m_user.uid == 0                        ? 6
                             : f.owner == m_user.uid                ? f.mode >> 6
                             : m_user.loginGroups.contains(f.group) ? f.mode >> 3
                                                                    : f.mode;
        return (bits & 6) == 6;
    }

private:
    const UserIdentity &m_user;
    QHash<QString, NodeFacts> m_nodes;
};

// Match the group ids written by groups() and the uid and gid given to ana.
constexpr quint32 Dialout = 20, Uucp = 14, Ana = 4711;

// A machine in a temporary folder: sys, dev, proc, a system root with etc/
// and usr/, and a lock folder. The user is ana (4711), in no group but her own.
struct Machine {
    // The folder tree is made first, then the context's roots point into it. Ana starts with only
    // her own login group, and apt exists, so fixes assume that package manager unless a row
    // removes it.
    Machine() : nodes(context.user)
    {
        root = dir.path();
        for (const char *sub : {"sys/class/tty", "sys/bus/usb/devices", "sys/module", "dev/serial/by-id",
                                "proc", "system/etc/udev/rules.d", "system/usr/lib/udev/rules.d",
                                "system/usr/bin", "system/run/udev/data", "lock"})
            QDir().mkpath(path(QLatin1String(sub)));
        context.roots.sysfs = path("sys");
        context.roots.dev = path("dev");
        context.roots.proc = path("proc");
        context.roots.groupFile = path("system/etc/group");
        context.roots.passwdFile = path("system/etc/passwd");
        context.roots.system = path("system");
        context.roots.lockFolders = {path("lock")};
        context.user = {Ana, QStringLiteral("ana"), Ana, {Ana}};
        context.nodes = &nodes;
        write("system/etc/passwd", "root:x:0:0:root:/root:/bin/bash\nana:x:4711:4711::/home/ana:/bin/bash\n");
        groups("dialout:x:20:");
        write("system/usr/bin/apt", "");
    }
    QString path(const QString &rel) const { return root + QLatin1Char('/') + rel; }
    void write(const QString &rel, const QByteArray &content)
    {
        // Parent folders are made first, so any nested relative path can be written in one call.
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    void link(const QString &target, const QString &rel)
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile::link(target, path(rel));
    }
    // The group file: root, ana's own, uucp and the line given for dialout.
    void groups(const QByteArray &dialoutLine)
    {
        // The dialout line is passed whole, e.g. "dialout:x:20:bob,ana" lists two members.
        write("system/etc/group", "root:x:0:\nuucp:x:14:\n" + dialoutLine + "\nana:x:4711:\n");
    }
    // A USB device 1-N with its interface 1-N:1.0; returns the interface's
    // folder below sys/devices.
    QString usb(int n, const QByteArray &vendor, const QByteArray &product, const QByteArray &cls,
                const QByteArray &subclass = "00", const QString &driver = {})
    {
        // Device 1-N and its interface 1-N:1.0 live under pci0/usb1 and are linked from
        // bus/usb/devices, as sysfs lays them out; devnum is N + 1 and the serial is "SN" followed
        // by N.
        const QString device = QStringLiteral("pci0/usb1/1-%1").arg(n);
        const QString iface = device + QStringLiteral("/1-%1:1.0").arg(n);
        write("sys/devices/" + device + "/idVendor", vendor + '\n');
        write("sys/devices/" + device + "/idProduct", product + '\n');
        write("sys/devices/" + device + "/manufacturer", "Maker\n");
        write("sys/devices/" + device + "/product", "Adapter " + vendor + '\n');
        write("sys/devices/" + device + "/serial", "SN" + QByteArray::number(n) + '\n');
        write("sys/devices/" + device + "/busnum", "1\n");
        write("sys/devices/" + device + "/devnum", QByteArray::number(n + 1) + '\n');
        write("sys/devices/" + iface + "/bInterfaceClass", cls + '\n');
        write("sys/devices/" + iface + "/bInterfaceSubClass", subclass + '\n');
        link(path("sys/devices/" + device), QStringLiteral("sys/bus/usb/devices/1-%1").arg(n));
        link(path("sys/devices/" + iface), QStringLiteral("sys/bus/usb/devices/1-%1:1.0").arg(n));
        // Without a driver name the interface has no driver link, which the usb_driver rows depend
        // on.
        if (!driver.isEmpty())
            bindDriver(iface, "bus/usb/drivers/" + driver);
        return iface;
    }
    void bindDriver(const QString &deviceDir, const QString &driverDir)
    {
        // The driver folder is created, so a link to a driver that has no other files still
        // resolves.
        QDir().mkpath(path("sys/" + driverDir));
        link(path("sys/" + driverDir), "sys/devices/" + deviceDir + "/driver");
    }
    // A tty of the kernel's class whose device is `deviceDir`, and its node
    // in dev owned by root:dialout 0660.
    void tty(const QString &name, const QString &deviceDir, const QByteArray &number)
    {
        QDir().mkpath(path("sys/devices/" + deviceDir));
        // The class entry's device link leads back to the device folder, and dev holds the
        // major:minor number.
        link(path("sys/devices/" + deviceDir), "sys/class/tty/" + name + "/device");
        write("sys/class/tty/" + name + "/dev", number + '\n');
        node(name, 0, Dialout, 0660);
    }
    void node(const QString &name, quint32 owner, quint32 group, quint32 mode)
    {
        write("dev/" + name, "");
        nodes.add(path("dev/" + name), owner, group, mode);
    }
    // An FT232R at ttyUSB0 with the default latency, and its by-id name.
    void ftdi()
    {
        // The interface is bound to ftdi_sio on the USB bus and the tty to ftdi_sio on the
        // usb-serial bus.
        const QString iface = usb(1, "0403", "6001", "ff", "ff", "ftdi_sio");
        tty("ttyUSB0", iface + "/ttyUSB0", "188:0");
        bindDriver(iface + "/ttyUSB0", "bus/usb-serial/drivers/ftdi_sio");
        write("sys/devices/" + iface + "/ttyUSB0/latency_timer", "16\n");
        // Relative to dev/serial/by-id, "../../ttyUSB0" resolves to dev/ttyUSB0.
        link("../../ttyUSB0", "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_SN1-if00-port0");
    }
    // An Arduino-like CDC ACM port at ttyACM0.
    void acm()
    {
        const QString iface = usb(2, "2341", "0043", "02", "02", "cdc_acm");
        // The tty sits one folder deeper, below tty/ inside the interface.
        tty("ttyACM0", iface + "/tty/ttyACM0", "166:0");
    }
    void process(qint64 pid, const QByteArray &name)
    {
        // A process is only its comm file, name followed by a newline.
        write(QStringLiteral("proc/%1/comm").arg(pid), name + '\n');
    }
    void lockFile(const QString &name, qint64 pid)
    {
        // The PID is right-justified to ten characters, e.g. 4242 is written as six spaces, "4242"
        // and a newline.
        write("lock/LCK.." + name, QByteArray::number(pid).rightJustified(10, ' ') + '\n');
    }
    QString expand(QString text) const
    {
        // Fills the placeholders used in row texts with this machine's root and the PID a row
        // recorded.
        return text.replace(QLatin1String("{root}"), root)
            .replace(QLatin1String("{pid}"), QString::number(pid));
    }
    DoctorReport diagnose(const QStringList &ports) { return diagnoseConnection(ports, context); }

    QTemporaryDir dir;
    QString root;
    DoctorContext context;
    FakeNodes nodes;
    // Stays 0 for rows whose texts name no process.
    qint64 pid = 0;   // a process a row names in its texts
};

using Setup = std::function<void(Machine &)>;

// A PID that no process has: a child that has ended.
qint64 endedPid()
{
    // Runs `true` to completion and returns its PID, or 0 if it does not start within 5 s.
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(5000))
        return 0;
    const qint64 pid = p.processId();
    p.waitForFinished(5000);
    return pid;
}

const SystemCheck *findCheck(const DoctorReport &r, const QString &name, const QString &problem)
{
    // Takes the first check of that name whose problem contains the text; an empty text matches
    // any problem. The pointer is into r.system and is valid only while r lives.
    for (const SystemCheck &c : r.system)
        if (c.check == name && (problem.isEmpty() || c.problem.contains(problem)))
            return &c;
    return nullptr;
}

}   // namespace

// Registers Setup with the meta-type system so it can be a column of test data.
Q_DECLARE_METATYPE(Setup)

class DoctorTest : public QObject {
    Q_OBJECT
private slots:
    void portVerdict_data();
    void portVerdict();
    void ftdiPortBlock();
    void systemCheck_data();
    void systemCheck();
    void heldOnARealPty_data();
    void heldOnARealPty();
    void otherEndOfAPtyIsTheLine();
    void entryPointOnARealPty_data();
    void entryPointOnARealPty();
};

void DoctorTest::portVerdict_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("verdict");   // a part of it; {root} and {pid} filled in
    QTest::addColumn<QString>("fix");       // a part of it, or empty for none
    QTest::addColumn<bool>("usable");

    // Ana is added to dialout in both the group file and her current login, so permission is not
    // what stops the port.
    const auto inDialout = [](Machine &m) {
        m.ftdi();
        m.groups("dialout:x:20:ana");
        m.context.user.loginGroups << Dialout;
    };
    QTest::newRow("in the group: usable") << Setup(inDialout) << "ttyUSB0"
                                          << "usable"
                                          << "" << true;
    QTest::newRow("not in the group")
        << Setup([](Machine &m) { m.ftdi(); }) << "ttyUSB0"
        << "permission denied: the device belongs to the group dialout"
        << "sudo usermod -aG dialout \"$USER\"\nthen log out and in again" << false;
    // The group file lists ana, but her login groups do not contain 20.
    QTest::newRow("in the group file, not yet in this login")
        << Setup([](Machine &m) {
               m.ftdi();
               m.groups("dialout:x:20:bob,ana");
           })
        << "ttyUSB0"
        << "permission denied: you are in the group dialout, but only from your next login on"
        << "log out and in again" << false;
    // The node's group is uucp, so the fix names uucp instead of dialout.
    QTest::newRow("uucp's port on Arch, in no group") << Setup([](Machine &m) {
        m.ftdi();
        m.nodes.setMode(m.path("dev/ttyUSB0"), 0, Uucp, 0660);
    }) << "ttyUSB0"
                                                      << "the device belongs to the group uucp"
                                                      << "sudo usermod -aG uucp \"$USER\"" << false;
    // With owner and group both 0 no group can help, so the fix is a udev rule built from the
    // adapter's vendor and product ids.
    QTest::newRow("root's alone: a udev rule for the adapter")
        << Setup([](Machine &m) {
               m.ftdi();
               m.nodes.setMode(m.path("dev/ttyUSB0"), 0, 0, 0600);
           })
        << "ttyUSB0"
        << "permission denied: the device belongs to root alone"
        << "echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
           "GROUP=\"dialout\", "
           "MODE=\"0660\"' | sudo tee -a /etc/udev/rules.d/99-corvane-serial.rules && sudo udevadm control "
           "--reload-rules && sudo udevadm trigger --subsystem-match=tty && sudo usermod -aG dialout "
           "\"$USER\""
        << false;
    // Ana is in the group, but mode 0600 gives the group no bits.
    QTest::newRow("in the group, which may not write")
        << Setup([=](Machine &m) {
               inDialout(m);
               m.nodes.setMode(m.path("dev/ttyUSB0"), 0, Dialout, 0600);
           })
        << "ttyUSB0"
        << "permission denied: the group dialout may not read and write it"
        << "sudo chmod g+rw {root}/dev/ttyUSB0" << false;
    QTest::newRow("lock file of a running program")
        << Setup([=](Machine &m) {
               inDialout(m);
               // This test's own PID stands as a live holder, named minicom through its fake comm
               // file.
               m.pid = QCoreApplication::applicationPid();
               m.process(m.pid, "minicom");
               m.lockFile("ttyUSB0", m.pid);
           })
        << "ttyUSB0"
        << "busy: held by PID {pid} (minicom) through the lock file {root}/lock/LCK..ttyUSB0"
        << "kill {pid}" << false;
    QTest::newRow("lock file under the by-id name") << Setup([=](Machine &m) {
        inDialout(m);
        m.pid = QCoreApplication::applicationPid();
        // Named after the by-id path below dev with its slashes as underscores; it still counts as
        // a lock on ttyUSB0.
        m.lockFile("serial_by-id_usb-FTDI_FT232R_USB_UART_SN1-if00-port0", m.pid);
    }) << "ttyUSB0"
                                                    << "busy: held by PID {pid}"
                                                    << "kill {pid}" << false;
    // QSerialPort removes a stale lock file where it may, so the port is usable.
    QTest::newRow("stale lock file the tool may remove") << Setup([=](Machine &m) {
        inDialout(m);
        m.pid = endedPid();
        m.lockFile("ttyUSB0", m.pid);
        ::chmod(QFile::encodeName(m.path("lock")).constData(), 0777);
    }) << "ttyUSB0"
                                                         << "usable"
                                                         << "" << true;
    QTest::newRow("stale lock file in a sticky folder, someone else's")
        << Setup([=](Machine &m) {
               inDialout(m);
               m.pid = endedPid();
               m.lockFile("ttyUSB0", m.pid);
               ::chmod(QFile::encodeName(m.path("lock")).constData(), 01777);
           })
        << "ttyUSB0"
        << "a stale lock file {root}/lock/LCK..ttyUSB0 (PID {pid} has ended) that you may not remove"
        << "sudo rm {root}/lock/LCK..ttyUSB0" << false;
    QTest::newRow("getty on an on-board UART")
        << Setup([=](Machine &m) {
               m.groups("dialout:x:20:ana");
               m.context.user.loginGroups << Dialout;
               // An on-board port: bound to the pnp serial driver, with no USB device behind it,
               // so the fix stops the getty service.
               m.bindDriver("pnp0/00:01", "bus/pnp/drivers/serial");
               m.tty("ttyS0", "pnp0/00:01", "4:64");
               m.pid = QCoreApplication::applicationPid();
               m.process(m.pid, "agetty");
               m.lockFile("ttyS0", m.pid);
           })
        << "ttyS0"
        << "busy: held by PID {pid} (agetty)"
        << "sudo systemctl stop serial-getty@ttyS0.service && sudo systemctl mask serial-getty@ttyS0.service"
        << false;
    QTest::newRow("in sysfs, but no node in dev") << Setup([=](Machine &m) {
        inDialout(m);
        // The node is removed after ftdi() registered it, while the sysfs entry stays.
        QFile::remove(m.path("dev/ttyUSB0"));
    }) << "ttyUSB0"
                                                  << "the kernel has the port, but its device node is missing"
                                                  << "sudo udevadm trigger --subsystem-match=tty --action=add"
                                                  << false;
    QTest::newRow("a regular file given with --port") << Setup([=](Machine &m) {
        inDialout(m);
        // Given as a full path that {root} expands to, not as a tty name.
        m.write("home/notes.txt", "x");
    }) << "{root}/home/notes.txt"
                                                      << "not a serial device"
                                                      << "" << false;
}

void DoctorTest::portVerdict()
{
    QFETCH(Setup, setup);
    QFETCH(QString, port);
    QFETCH(QString, verdict);
    QFETCH(QString, fix);
    QFETCH(bool, usable);
    Machine m;
    QVERIFY(m.dir.isValid());
    setup(m);
    // One port in, so exactly one port check comes back.
    const DoctorReport r = m.diagnose({m.expand(port)});
    QCOMPARE(r.ports.size(), 1);
    const PortCheck &p = r.ports.first();
    QVERIFY2(p.verdict.contains(m.expand(verdict)), qPrintable(doctorText(r)));
    // A row with no fix demands an empty fix, not merely one that contains "".
    if (fix.isEmpty())
        QCOMPARE(p.fix, QString());
    else
        QVERIFY2(p.fix.contains(m.expand(fix)), qPrintable(doctorText(r)));
    QCOMPARE(p.usable, usable);
    QCOMPARE(r.usable, usable);
    // Exit status 0 when the report is usable, 1 otherwise.
    QCOMPARE(doctorExitStatus(r), usable ? 0 : 1);
}

// One adapter's whole block: what sysfs and dev tell of it, in the text and
// under the JSON keys that scripts read.
void DoctorTest::ftdiPortBlock()
{
    Machine m;
    QVERIFY(m.dir.isValid());
    m.ftdi();
    m.groups("dialout:x:20:ana");
    m.context.user.loginGroups << Dialout;
    const qint64 ended = endedPid();
    // A stale lock in a world-writable folder: listed as a holder that is not alive, yet the port
    // stays usable.
    m.lockFile("ttyUSB0", ended);
    ::chmod(QFile::encodeName(m.path("lock")).constData(), 0777);
    const DoctorReport r = m.diagnose({"ttyUSB0"});
    QCOMPARE(r.ports.size(), 1);
    const PortCheck &p = r.ports.first();
    QCOMPARE(p.byId, m.path("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_SN1-if00-port0"));
    QCOMPARE(p.driver, QStringLiteral("ftdi_sio"));
    QCOMPARE(p.usb.id(), QStringLiteral("0403:6001"));
    QCOMPARE(p.latencyTimerMs, 16);
    QVERIFY(p.lowLatency);

    const QString text = doctorText(r);
    // Each line must appear exactly, padding included, as scripts or readers would see it.
    for (const QString &line :
         {QStringLiteral("port:           ") + m.path("dev/ttyUSB0"),
          QStringLiteral("usb:            0403:6001"), QStringLiteral("owner:          root"),
          QStringLiteral("group:          dialout"), QStringLiteral("mode:           crw-rw---- (0660)"),
          QStringLiteral("access:         read and write"),
          QStringLiteral(
              "latency timer:  16 ms; the tool asks for low latency when it opens the port, which sets 1 ms"),
          QStringLiteral("verdict:        usable"),
          QStringLiteral("result:         usable: ") + m.path("dev/ttyUSB0")})
        QVERIFY2(text.split(QLatin1Char('\n')).contains(line),
                 qPrintable(line + QStringLiteral("\n---\n") + text));

    const QJsonObject json = doctorJson(r);
    // Round-tripping through JSON text must give the same object.
    QCOMPARE(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object(), json);
    // QJsonObject keeps its keys sorted, so these lists are in alphabetical order.
    QCOMPARE(json.keys(), QStringList({"ports", "system", "usable", "user"}));
    QCOMPARE(json.value("usable"), QJsonValue(true));
    const QJsonObject port = json.value("ports").toArray().first().toObject();
    QCOMPARE(port.keys(), QStringList({"access", "by_id", "device", "driver", "fix", "group", "held_by",
                                       "latency_timer_ms", "low_latency", "mode", "note", "owner", "path",
                                       "usable", "usb", "verdict"}));
    QCOMPARE(port.value("path").toString(), m.path("dev/ttyUSB0"));
    QCOMPARE(port.value("access").toString(), QStringLiteral("read_write"));
    QCOMPARE(port.value("mode").toString(), QStringLiteral("0660"));
    QCOMPARE(port.value("latency_timer_ms").toInt(), 16);
    QCOMPARE(port.value("low_latency"), QJsonValue(true));
    // "fix" is among the keys above yet equals a default QJsonValue, so it is present as null
    // rather than missing.
    QCOMPARE(port.value("fix"), QJsonValue());
    const QJsonObject usb = port.value("usb").toObject();
    QCOMPARE(usb.keys(), QStringList({"manufacturer", "product", "product_id", "serial", "vendor_id"}));
    QCOMPARE(usb.value("vendor_id").toString(), QStringLiteral("0403"));
    QCOMPARE(usb.value("serial").toString(), QStringLiteral("SN1"));
    const QJsonObject holder = port.value("held_by").toArray().first().toObject();
    QCOMPARE(holder.keys(), QStringList({"alive", "how", "lock_file", "pid", "process"}));
    QCOMPARE(holder.value("how").toString(), QStringLiteral("lock_file"));
    QCOMPARE(holder.value("alive"), QJsonValue(false));
    QCOMPARE(holder.value("pid").toInteger(), ended);
    const QJsonObject check = json.value("system").toArray().first().toObject();
    QCOMPARE(check.keys(), QStringList({"check", "fix", "found", "problem"}));
}

void DoctorTest::systemCheck_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("problem");   // a part of it; empty: the check finds none
    QTest::addColumn<QString>("fix");

    // Debian's rule for the CH340: the product id without leading zeros.
    const QByteArray brlttyRules = "# Device: 1A86:7523\n"
                                   "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", "
                                   "GOTO=\"brltty_usb_run\"\n"
                                   "ENV{PRODUCT}==\"403/6001/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"at,tb\", "
                                   "GOTO=\"brltty_usb_run\"\n"
                                   "# ENV{PRODUCT}==\"10c4/ea60/*\", GOTO=\"brltty_usb_run\"\n";
    // Writes the rules file and a brltty binary, so the package counts as installed.
    const auto brltty = [brlttyRules](Machine &m) {
        m.write("system/usr/lib/udev/rules.d/85-brltty.rules", brlttyRules);
        m.write("system/usr/bin/brltty", "");
    };
    QTest::newRow("brltty takes a CH340") << Setup([=](Machine &m) {
        brltty(m);
        // Bound to usbfs instead of a serial driver, as when brltty has claimed the device.
        m.usb(1, "1a86", "7523", "ff", "01", "usbfs");
    }) << QStringList() << "brltty"
                                          << "brltty takes the adapter 1a86:7523"
                                          << "sudo apt remove brltty\nor: sudo ln -s /dev/null "
                                             "/etc/udev/rules.d/85-brltty.rules && sudo udevadm "
                                             "control --reload-rules";
    // With apt removed and pacman present the fix switches to pacman; 0403:6001 matches the rule's
    // "403/6001" written without the leading zero.
    QTest::newRow("brltty takes an FT232R, Arch's package manager") << Setup([=](Machine &m) {
        brltty(m);
        QFile::remove(m.path("system/usr/bin/apt"));
        m.write("system/usr/bin/pacman", "");
        m.ftdi();
    }) << QStringList{"ttyUSB0"} << "brltty"
                                                                    << "brltty takes the adapter 0403:6001"
                                                                    << "sudo pacman -R brltty";
    QTest::newRow("brltty's rule masked in /etc") << Setup([=](Machine &m) {
        brltty(m);
        // A rule of the same name in etc linked to /dev/null masks the packaged rule.
        m.link("/dev/null", "system/etc/udev/rules.d/85-brltty.rules");
        m.usb(1, "1a86", "7523", "ff", "01", "ch341");
    }) << QStringList() << "brltty"
                                                  << ""
                                                  << "";
    QTest::newRow("brltty with a CP2102 its rules leave out") << Setup([=](Machine &m) {
        brltty(m);
        // 10c4:ea60 appears only in a commented-out rule line, so it must not match.
        m.usb(1, "10c4", "ea60", "ff", "00", "cp210x");
    }) << QStringList() << "brltty"
                                                              << ""
                                                              << "";
    QTest::newRow("ModemManager with a ttyACM port")
        << Setup([](Machine &m) {
               m.acm();
               m.process(4242, "ModemManager");
           })
        << QStringList{"ttyACM0"} << "modemmanager"
        << "ModemManager sends AT commands to new ttyACM ports and holds them for some seconds after they "
           "appear: {root}/dev/ttyACM0 (2341:0043)"
        << "printf '%s\\n' 'ATTRS{idVendor}==\"2341\", ATTRS{idProduct}==\"0043\", "
           "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee -a /etc/udev/rules.d/99-corvane-modemmanager.rules && "
           "sudo udevadm control --reload-rules";
    QTest::newRow("ModemManager, port already ignored by a udev rule") << Setup([](Machine &m) {
        m.acm();
        m.process(4242, "ModemManager");
        // The udev data file c166:0 matches ttyACM0's device number 166:0 and carries the ignore
        // property.
        m.write("system/run/udev/data/c166:0", "E:ID_VENDOR_ID=2341\nE:ID_MM_DEVICE_IGNORE=1\n");
    }) << QStringList{"ttyACM0"} << "modemmanager"
                                                                       << ""
                                                                       << "";
    QTest::newRow("ModemManager not running")
        << Setup([](Machine &m) { m.acm(); }) << QStringList{"ttyACM0"} << "modemmanager"
        << ""
        << "";
    QTest::newRow("FTDI adapter without its driver")
        << Setup([](Machine &m) { m.usb(1, "0403", "6001", "ff", "ff"); }) << QStringList() << "usb_driver"
        << "no driver is loaded for the adapter 0403:6001 (Maker Adapter 0403)"
        << "sudo modprobe ftdi_sio";
    QTest::newRow("CDC ACM adapter, driver loaded but not bound")
        << Setup([](Machine &m) {
               m.usb(1, "2341", "0043", "02", "02");
               // A module folder without a driver link on the interface means loaded but not
               // bound.
               QDir().mkpath(m.path("sys/module/cdc_acm"));
           })
        << QStringList() << "usb_driver"
        << "the driver cdc_acm is loaded but does not take the adapter 2341:0043"
        << "echo 2341 0043 | sudo tee /sys/bus/usb/drivers/cdc_acm/new_id";
    QTest::newRow("a phone's vendor interface is no serial adapter")
        << Setup([](Machine &m) { m.usb(1, "18d1", "4ee7", "ff", "42"); }) << QStringList() << "usb_driver"
        << ""
        << "";
    QTest::newRow("stale lock files")
        << Setup([](Machine &m) {
               m.pid = endedPid();
               m.lockFile("ttyUSB3", m.pid);
               // The second lock belongs to this live test process, so only one stale file is
               // counted.
               m.lockFile("ttyUSB4", QCoreApplication::applicationPid());
           })
        << QStringList() << "lock_files"
        << "1 stale lock file, left by programs that have ended: {root}/lock/LCK..ttyUSB3"
        << "sudo rm {root}/lock/LCK..ttyUSB3";
    // No tty and no port given, so the fix points to giving a path by hand.
    QTest::newRow("no port at all") << Setup([](Machine &) {}) << QStringList() << "ports"
                                    << "no serial port found"
                                    << "corvane --port PATH";
}

void DoctorTest::systemCheck()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, ports);
    QFETCH(QString, check);
    QFETCH(QString, problem);
    QFETCH(QString, fix);
    Machine m;
    QVERIFY(m.dir.isValid());
    setup(m);
    const DoctorReport r = m.diagnose(ports);
    // Where the row expects no problem, the check must still appear, with neither problem nor fix.
    if (problem.isEmpty()) {
        for (const SystemCheck &c : r.system)
            QVERIFY2(c.check != check || (c.problem.isEmpty() && c.fix.isEmpty()), qPrintable(doctorText(r)));
        QVERIFY2(findCheck(r, check, {}), qPrintable(doctorText(r)));
        return;
    }
    const SystemCheck *c = findCheck(r, check, m.expand(problem));
    QVERIFY2(c, qPrintable(doctorText(r)));
    QVERIFY2(c->fix.contains(m.expand(fix)), qPrintable(doctorText(r)));
    // Told once: no other check has a problem (but for a missing port).
    for (const SystemCheck &other : r.system)
        QVERIFY2(other.check == check || other.check == QLatin1String("ports") || other.problem.isEmpty(),
                 qPrintable(doctorText(r)));
}

// A program that holds the port now, on a real pseudo-terminal, found through
// /proc/locks and /proc/*/fd; the simulator behind the port hears nothing.
void DoctorTest::heldOnARealPty_data()
{
    QTest::addColumn<bool>("flock");
    // The patterns are anchored with ^ and $, so the whole verdict must match, not a part of it.
    QTest::addColumn<QString>("verdict");   // a pattern; {pid}: the holder's
    // flock(1) runs on as sleep.
    QTest::newRow("flock(1) locks it") << true
                                       << "^busy: held by PID {pid} \\(sleep\\) through a lock on the device "
                                          "\\(flock\\)$";
    QTest::newRow("a program has it open") << false << "^busy: open in PID {pid} \\(sleep\\)$";
}

void DoctorTest::heldOnARealPty()
{
    QFETCH(bool, flock);
    QFETCH(QString, verdict);
    SimFixture enc;
    QVERIFY(enc.ok());
    QTemporaryDir locks;
    // The real user, but an empty temporary lock folder, so lock files on the machine do not
    // affect the verdict.
    DoctorContext context;
    context.user = currentUserIdentity();
    context.roots.lockFolders = {locks.path()};

    std::unique_ptr<FlockHolder> holder;
    QProcess reader;
    qint64 pid = 0;
    if (flock) {
        holder = std::make_unique<FlockHolder>(enc.devicePath());
        // An empty program means flock(1) was not found.
        if (holder->program.isEmpty())
            QSKIP("needs flock(1) from util-linux");
        QVERIFY(holder->started);
        pid = holder->process.processId();
    } else {
        // sleep keeps the pty's device open as its standard input, so the holder is a plain open
        // file with no lock.
        reader.setStandardInputFile(enc.devicePath());
        reader.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(reader.waitForStarted(5000));
        pid = reader.processId();
    }
    // replace changes verdict in place; the PID's digits add no regex metacharacters.
    const QRegularExpression pattern(verdict.replace(QLatin1String("{pid}"), QString::number(pid)));
    // Diagnoses anew on every call, so the retries below see the holder appear and go away.
    auto port = [&] { return diagnoseConnection({enc.portPath()}, context).ports.value(0); };
    // Up to 10 s, since the holder may not have taken the device when diagnosis first runs.
    QTRY_VERIFY2_WITH_TIMEOUT(pattern.match(port().verdict).hasMatch(), qPrintable(port().verdict), 10000);
    QCOMPARE(port().device, enc.devicePath());
    QVERIFY2(port().fix.endsWith(QStringLiteral("kill %1").arg(pid)), qPrintable(port().fix));
    QVERIFY(!port().usable);

    if (holder) {
        holder->process.kill();
        holder->process.waitForFinished(5000);
    }
    reader.kill();
    reader.waitForFinished(5000);
    // Once the holder is killed the same port must turn usable.
    QTRY_COMPARE_WITH_TIMEOUT(port().verdict, QStringLiteral("usable"), 10000);
    // Nothing reached the simulator, so diagnosis found the holder without sending a byte.
    QCOMPARE(QByteArray::fromStdString(enc.sim().received()), QByteArray());
}

// palvo-sim in a process of its own holds the pty's slave as well as its
// master: the other end of the line, not a program in the way.
void DoctorTest::otherEndOfAPtyIsTheLine()
{
    // The simulator binary is looked up below CORVANE_BIN_DIR.
    const QString sim = qEnvironmentVariable("CORVANE_BIN_DIR") + QStringLiteral("/sim/palvo-sim");
    if (!QFileInfo(sim).isExecutable())
        QSKIP("palvo-sim is not built");
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("encoder"));
    QProcess encoder;
    encoder.start(sim, {QStringLiteral("--link"), link});
    QVERIFY(encoder.waitForStarted(5000));
    // Waits until the link points into /dev/pts/, i.e. the simulator has made its pty.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).symLinkTarget().startsWith(QLatin1String("/dev/pts/")), 5000);
    QTemporaryDir locks;
    DoctorContext context;
    context.user = currentUserIdentity();
    context.roots.lockFolders = {locks.path()};
    // Diagnosed while the simulator still runs and holds both ends; it is only stopped afterwards.
    const PortCheck port = diagnoseConnection({link}, context).ports.value(0);
    encoder.terminate();
    encoder.waitForFinished(5000);
    QCOMPARE(port.verdict, QStringLiteral("usable"));
    QVERIFY(port.heldBy.isEmpty());
}

// What the command line will call: the real machine, the given port first,
// text or JSON on a stream, the exit status.
void DoctorTest::entryPointOnARealPty_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void DoctorTest::entryPointOnARealPty()
{
    QFETCH(bool, json);
    SimFixture enc;
    QVERIFY(enc.ok());
    QTemporaryFile out;
    QVERIFY(out.open());
    // The descriptor is duplicated, so fclose closes only the copy and out can still seek and
    // read; fclose also flushes the stream before the file is read back.
    FILE *stream = ::fdopen(::dup(out.handle()), "w");
    QVERIFY(stream);
    const int status = runDoctor({enc.portPath()}, json, stream);
    std::fclose(stream);
    out.seek(0);
    const QByteArray written = out.readAll();
    QCOMPARE(status, 0);
    if (json) {
        QJsonParseError error{};
        const QJsonObject report = QJsonDocument::fromJson(written, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject first = report.value("ports").toArray().first().toObject();
        QCOMPARE(first.value("path").toString(), enc.portPath());
        QCOMPARE(first.value("verdict").toString(), QStringLiteral("usable"));
        QCOMPARE(report.value("usable"), QJsonValue(true));
    } else {
        const QStringList lines = QString::fromLocal8Bit(written).split(QLatin1Char('\n'));
        // The line right after the port line must give the device it resolves to.
        QCOMPARE(lines.value(lines.indexOf(QStringLiteral("port:           ") + enc.portPath()) + 1),
                 QStringLiteral("device:         ") + enc.devicePath());
        QVERIFY2(lines.contains(QStringLiteral("verdict:        usable")), written.constData());
    }
    // In either format the entry point diagnoses without writing to the port.
    QCOMPARE(QByteArray::fromStdString(enc.sim().received()), QByteArray());
}

QTEST_GUILESS_MAIN(DoctorTest)
#include "tst_doctor.moc"

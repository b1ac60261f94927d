// The doctor's checks of what surrounds the ports: brltty, ModemManager, USB
// adapters without a driver, the lock folders.
#include "app/doctor_p.h"

#ifndef _WIN32
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// The adapters brltty's udev rules usually name: CH340, CP210x, FT232R.
const QStringList UsualBrlttyIds = {QStringLiteral("1a86:7523"), QStringLiteral("10c4:ea60"),
                                    QStringLiteral("0403:6001")};

// Vendors whose vendor-class interfaces are serial adapters, and their drivers.
struct KnownAdapter {
    const char *vendorId;
    const char *module;
};
constexpr KnownAdapter KnownAdapters[] = {
    {"0403", "ftdi_sio"}, {"10c4", "cp210x"}, {"1a86", "ch341"}, {"067b", "pl2303"}, {"04e2", "xr_serial"}};

struct UsbDevice {
    QString name;   // as under /sys/bus/usb/devices: 1-1, 1-1:1.0
    QString dir;    // its canonical folder
    UsbIds ids;
};

QString describe(const UsbIds &ids)
{
    const QString name = QStringList{ids.manufacturer, ids.product}.join(QLatin1Char(' ')).trimmed();
    return name.isEmpty() ? ids.id() : QStringLiteral("%1 (%2)").arg(ids.id(), name);
}

// Lists the bus folder sorted by name. With interfaces true it keeps only names with a colon
// (interfaces such as 1-1:1.0); with false it keeps only devices such as 1-1. An entry is dropped
// when its link does not resolve or no USB ids are found at or above it.
QList<UsbDevice> usbEntries(const QString &sysfsRoot, bool interfaces)
{
    QList<UsbDevice> out;
    const QDir bus(sysfsRoot + QStringLiteral("/bus/usb/devices"));
    for (const QString &name :
         bus.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        // Comparing the bool with `interfaces` keeps one kind of entry and skips the other.
        if (name.contains(QLatin1Char(':')) != interfaces)
            continue;
        // The bus entries are links; the canonical path is the real device folder that usbIdsAbove
        // walks up from. It is empty when the link is broken.
        const QString dir = QFileInfo(bus.filePath(name)).canonicalFilePath();
        const UsbIds ids = usbIdsAbove(dir, sysfsRoot);
        if (!dir.isEmpty() && !ids.isEmpty())
            out.append({name, dir, ids});
    }
    return out;
}

// The file name of port.device, or of port.path when device is empty. modemManagerCheck tests it
// for the ttyACM prefix, and the ignore rule matches on it through KERNEL.
QString ttyNameOf(const PortCheck &port)
{
    return QFileInfo(port.device.isEmpty() ? port.path : port.device).fileName();
}

// Gives "12, 345" for PIDs 12 and 345. The usbfs fix strips the commas to build "sudo kill 12
// 345".
QString pidList(const QList<qint64> &pids)
{
    QStringList out;
    for (qint64 pid : pids)
        out << QString::number(pid);
    return out.join(QStringLiteral(", "));
}

// brltty's udev rules as udev reads them: a file in /etc/udev/rules.d
// replaces the one of the same name in /usr/lib (a link to /dev/null masks it).
struct Brltty {
    // Set when a brltty binary is found under roots.system, and also, at the end of look, when any
    // of its rule files is found.
    bool installed = false;
    // At least one *brltty*.rules file sits in a packaged rules folder, whether or not /etc masks
    // it.
    bool rulesFound = false;
    QList<qint64> running;
    // Files whose /etc override names no vendor:product pair, such as a link to /dev/null or a
    // file that cannot be read.
    QStringList maskedRules;
    // Keys are lower case with each half padded to four hex digits, so they compare equal to
    // UsbIds::id().
    QMap<QString, QStringList> ruleFilesById;   // vendor:product -> rule file names
    QList<UsbDevice> taken;                     // present adapters it takes

    // Collects the processes, binaries and rule files, and parses each effective rule file once.
    // It then keeps those present devices whose id any rule names. `present` holds devices, not
    // interfaces, because the rules name device ids.
    static Brltty look(const DoctorContext &context, const QList<UsbDevice> &present)
    {
        // The ENV{PRODUCT} form, such as "403/6001/...". It allows one to four hex digits per
        // part, which are padded below.
        static const QRegularExpression product(
            QStringLiteral("ENV\\{PRODUCT\\}==\"([0-9a-fA-F]{1,4})/([0-9a-fA-F]{1,4})/"));
        // ATTR or ATTRS forms need exactly four hex digits. A line counts only when both idVendor
        // and idProduct appear on it.
        static const QRegularExpression vendorAttr(
            QStringLiteral("ATTRS?\\{idVendor\\}==\"([0-9a-fA-F]{4})\""));
        static const QRegularExpression productAttr(
            QStringLiteral("ATTRS?\\{idProduct\\}==\"([0-9a-fA-F]{4})\""));
        const DoctorRoots &roots = context.roots;
        Brltty b;
        b.running = processesNamed(roots.proc, QStringLiteral("brltty"));
        // Any one of the three paths is enough; the || keeps an earlier hit.
        for (const char *bin : {"usr/bin/brltty", "bin/brltty", "usr/sbin/brltty"})
            b.installed =
                b.installed || QFileInfo::exists(roots.system + QLatin1Char('/') + QLatin1String(bin));
        // A name found in both /usr/lib and /lib is parsed only once.
        QSet<QString> names;
        for (const char *dir : {"usr/lib/udev/rules.d", "lib/udev/rules.d"})
            for (const QString &n : QDir(roots.system + QLatin1Char('/') + QLatin1String(dir))
                                        .entryList({QStringLiteral("*brltty*.rules")}, QDir::Files))
                names.insert(n);
        for (const QString &name : names) {
            b.rulesFound = true;
            // A file of the same name in /etc/udev/rules.d is the one udev uses, so it is read in
            // place of the packaged one.
            QString file = roots.system + QStringLiteral("/etc/udev/rules.d/") + name;
            // exists() follows links, so a link whose target is missing would look absent;
            // isSymLink counts it as an override as well.
            const bool overridden = QFileInfo(file).exists() || QFileInfo(file).isSymLink();
            // Without an override, the first packaged folder holding the name is read, /usr/lib
            // before /lib.
            if (!overridden)
                for (const char *dir : {"usr/lib/udev/rules.d", "lib/udev/rules.d"})
                    if (QFileInfo::exists(roots.system + QLatin1Char('/') + QLatin1String(dir) +
                                          QLatin1Char('/') + name)) {
                        file = roots.system + QLatin1Char('/') + QLatin1String(dir) + QLatin1Char('/') + name;
                        break;
                    }
            // A file that cannot be opened gives no lines. An unreadable override therefore counts
            // as masked.
            QFile f(file);
            const QStringList lines = f.open(QIODevice::ReadOnly)
                                          ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))
                                          : QStringList();
            bool any = false;
            for (const QString &line : lines) {
                // Only lines whose first non-blank character is '#' are skipped; a '#' later in a
                // line does not hide the match.
                if (line.trimmed().startsWith(QLatin1Char('#')))
                    continue;
                QString vendor, prod;
                // The ENV{PRODUCT} form is tried first. Otherwise both attributes must match on
                // the same line.
                if (const auto m = product.match(line); m.hasMatch()) {
                    vendor = m.captured(1);
                    prod = m.captured(2);
                } else if (const auto v = vendorAttr.match(line), p = productAttr.match(line);
                           v.hasMatch() && p.hasMatch()) {
                    vendor = v.captured(1);
                    prod = p.captured(1);
                } else {
                    continue;
                }
                // Lower-cases each part and pads it on the left: "403" and "6001" give
                // "0403:6001"; "1A86" and "7523" give "1a86:7523".
                const QString id = QStringLiteral("%1:%2")
                                       .arg(vendor.toLower(), 4, QLatin1Char('0'))
                                       .arg(prod.toLower(), 4, QLatin1Char('0'));
                // Several lines naming the same id list the file only once for that id.
                if (!b.ruleFilesById[id].contains(name))
                    b.ruleFilesById[id] << name;
                any = true;
            }
            // An override that still names ids is parsed like a packaged file, and its ids count.
            // Only one that names none is reported as masked.
            if (overridden && !any)
                b.maskedRules << name;
        }
        // Rules alone mark brltty installed even when no binary was found.
        b.installed = b.installed || b.rulesFound;
        // Without its rules (an old release) the usual suspects stand in.
        if (b.installed && !b.rulesFound)
            for (const QString &id : UsualBrlttyIds)
                b.ruleFilesById[id] = QStringList();
        // Keeps the present devices in bus-name order. Masked files contribute no ids, so they
        // take nothing.
        for (const UsbDevice &d : present)
            if (b.ruleFilesById.contains(d.ids.id()))
                b.taken << d;
        return b;
    }

    // Matches on the id only, so every adapter of the same vendor and product counts as taken.
    bool takes(const UsbIds &ids) const
    {
        return std::any_of(taken.cbegin(), taken.cend(),
                           [&](const UsbDevice &d) { return d.ids.id() == ids.id(); });
    }

    // Gathers, without duplicates, the rule files that name the taken adapters. With the usual ids
    // standing in, those lists are empty and only the removal command is given.
    QString fix(const DoctorRoots &roots) const
    {
        QStringList files;
        for (const UsbDevice &d : taken)
            for (const QString &f : ruleFilesById.value(d.ids.id()))
                if (!files.contains(f))
                    files << f;
        QString text = packageRemoval(roots, QStringLiteral("brltty"));
        if (!files.isEmpty()) {
            QStringList links;
            for (const QString &f : files)
                links << QStringLiteral("sudo ln -s /dev/null /etc/udev/rules.d/") + f;
            // For files a.rules and b.rules this appends "or: sudo ln -s /dev/null
            // /etc/udev/rules.d/a.rules && sudo ln -s /dev/null /etc/udev/rules.d/b.rules && sudo
            // udevadm control --reload-rules".
            text += QStringLiteral("\nor: ") + links.join(QStringLiteral(" && ")) +
                    QStringLiteral(" && sudo udevadm control --reload-rules");
        }
        return text;
    }
};

// With neither an installation nor a process, "not installed" is the whole finding. Otherwise the
// finding lists the state, and a problem and fix follow only when brltty takes a present adapter.
SystemCheck brlttyCheck(const Brltty &b, const DoctorContext &context)
{
    SystemCheck c{QStringLiteral("brltty"), {}, {}, {}};
    if (!b.installed && b.running.isEmpty()) {
        c.found = QStringLiteral("not installed");
        return c;
    }
    // A running brltty without a binary or rules reads "not installed; running (PID …)".
    QStringList found{b.installed ? QStringLiteral("installed") : QStringLiteral("not installed")};
    if (!b.running.isEmpty())
        found << QStringLiteral("running (PID %1)").arg(pidList(b.running));
    if (!b.maskedRules.isEmpty())
        found << QStringLiteral("udev rules masked: ") + b.maskedRules.join(QStringLiteral(", "));
    if (b.taken.isEmpty())
        found << QStringLiteral("none of the adapters its udev rules name is plugged in");
    c.found = found.join(QStringLiteral("; "));
    if (b.taken.isEmpty())
        return c;
    QStringList adapters;
    for (const UsbDevice &d : b.taken)
        adapters << describe(d.ids);
    c.problem = QStringLiteral("brltty takes the adapter %1 for a braille display: its port vanishes seconds "
                               "after it appears; after the fix, plug the adapter in again")
                    .arg(adapters.join(QStringLiteral(", ")));
    c.fix = b.fix(context.roots);
    return c;
}

// Reports nothing to fix unless a process named ModemManager runs. Only ttyACM ports are
// considered, and those udev already marked as ignored are left out. Identical ignore rules are
// merged.
SystemCheck modemManagerCheck(const QList<PortCheck> &ports, const DoctorContext &context)
{
    const DoctorRoots &roots = context.roots;
    SystemCheck c{QStringLiteral("modemmanager"), {}, {}, {}};
    const QList<qint64> running = processesNamed(roots.proc, QStringLiteral("ModemManager"));
    if (running.isEmpty()) {
        c.found = QFileInfo::exists(roots.system + QStringLiteral("/usr/sbin/ModemManager"))
                      ? QStringLiteral("installed, not running")
                      : QStringLiteral("not running");
        return c;
    }
    QStringList probed, rules;
    for (const PortCheck &p : ports) {
        const QString tty = ttyNameOf(p);
        if (!tty.startsWith(QLatin1String("ttyACM")))
            continue;
        // udev's record of the device shows whether a rule already told
        // ModemManager to keep away.
        const QString number =
            readValue(roots.sysfs + QStringLiteral("/class/tty/") + tty + QStringLiteral("/dev"));
        QFile record(roots.system + QStringLiteral("/run/udev/data/c") + number);
        // When the number is empty or the record cannot be read, the port counts as one
        // ModemManager may probe.
        if (!number.isEmpty() && record.open(QIODevice::ReadOnly) &&
            record.readAll().split('\n').contains("E:ID_MM_DEVICE_IGNORE=1"))
            continue;
        // Shown as the path with the USB id when one is known, such as "/dev/ttyACM0
        // (vendor:product)".
        probed << (p.usb.isEmpty() ? p.path : QStringLiteral("%1 (%2)").arg(p.path, p.usb.id()));
        const QString rule = modemManagerIgnoreRule(p);
        // Two ports of the same adapter make give the same ATTRS rule, which is listed once.
        if (!rules.contains(rule))
            rules << rule;
    }
    c.found = QStringLiteral("running (PID %1)").arg(pidList(running));
    if (probed.isEmpty()) {
        c.found += QStringLiteral("; no ttyACM port for it to probe");
        return c;
    }
    c.found += QStringLiteral("; it may probe ") + probed.join(QStringLiteral(", "));
    c.problem = QStringLiteral("ModemManager sends AT commands to new ttyACM ports and holds them for some "
                               "seconds after they appear: ") +
                probed.join(QStringLiteral(", "));
    c.fix = modemManagerFix(rules);
    return c;
}

// USB serial adapters that have no port: no driver, or one that does not
// know the product, or a program that claimed the adapter itself (usbfs).
QList<SystemCheck> usbDriverChecks(const Brltty &brltty, const DoctorContext &context)
{
    const DoctorRoots &roots = context.roots;
    QList<SystemCheck> checks;
    // Only interfaces count here, because the class that decides the driver belongs to the
    // interface.
    for (const UsbDevice &iface : usbEntries(roots.sysfs, true)) {
        // sysfs gives two hex digits. Class 02 with subclass 02 is CDC ACM, served by cdc_acm; ff
        // is vendor-specific.
        const QString cls = readValue(iface.dir + QStringLiteral("/bInterfaceClass")).toLower();
        const QString sub = readValue(iface.dir + QStringLiteral("/bInterfaceSubClass")).toLower();
        QString module;
        if (cls == QLatin1String("02") && sub == QLatin1String("02"))
            module = QStringLiteral("cdc_acm");
        // Vendor-class interfaces of other makers are anything (phones,
        // radios); only the adapter makers' are taken for serial ones.
        for (const KnownAdapter &k : KnownAdapters)
            if (cls == QLatin1String("ff") && iface.ids.vendorId == QLatin1String(k.vendorId))
                module = QLatin1String(k.module);
        // Interfaces that are neither CDC ACM nor vendor-class from a listed vendor are skipped.
        if (module.isEmpty())
            continue;
        // A bound serial driver makes a child folder for its tty; any child starting with "tty"
        // means the port exists.
        const QStringList children = QDir(iface.dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (std::any_of(children.cbegin(), children.cend(),
                        [](const QString &n) { return n.startsWith(QLatin1String("tty")); }))
            continue;
        // The driver link resolves to the driver's folder, whose name is the driver; it is empty
        // when nothing is bound.
        const QString driver =
            QFileInfo(QFileInfo(iface.dir + QStringLiteral("/driver")).canonicalFilePath()).fileName();
        SystemCheck c{
            QStringLiteral("usb_driver"),
            QStringLiteral("USB serial adapter %1 at %2 without a port").arg(describe(iface.ids), iface.name),
            {},
            {}};
        if (driver == QLatin1String("usbfs")) {
            // When brltty takes the adapter, the brltty check already reports it, so no entry is
            // added here.
            if (brltty.takes(iface.ids))
                continue;   // the brltty check tells it
            // The interface's parent folder is the USB device, which holds busnum and devnum.
            const QString parent = QFileInfo(iface.dir).path();
            // Pads both numbers to three digits: busnum 1 and devnum 5 give DEV/bus/usb/001/005.
            const QString node =
                QStringLiteral("%1/bus/usb/%2/%3")
                    .arg(roots.dev)
                    .arg(readValue(parent + QStringLiteral("/busnum")).toInt(), 3, 10, QLatin1Char('0'))
                    .arg(readValue(parent + QStringLiteral("/devnum")).toInt(), 3, 10, QLatin1Char('0'));
            const NodeFacts usbNode = context.nodes->facts(node);
            // Each open descriptor is tested for being the same character device, by device
            // number, as the usbfs node.
            const QList<qint64> users = processesWithOpen(
                [&](const QString &fd) {
                    const NodeFacts f = context.nodes->facts(fd);
                    return usbNode.isCharDevice && f.isCharDevice && f.device == usbNode.device;
                },
                roots.proc, roots.dev);
            QStringList who;
            for (qint64 pid : users)
                who << QStringLiteral("PID %1 (%2)").arg(pid).arg(processName(pid, roots.proc));
            c.problem =
                QStringLiteral("a program claimed the adapter %1 for itself (usbfs)%2, so it has no port")
                    .arg(describe(iface.ids),
                         who.isEmpty() ? QString() : QStringLiteral(": ") + who.join(QStringLiteral(", ")));
            // Without a known holder, the fix only shows how to find it; otherwise it kills the
            // listed PIDs.
            c.fix = users.isEmpty()
                        ? QStringLiteral("sudo fuser -v %1   # shows the program; quit it").arg(node)
                        : QStringLiteral("sudo kill ") + pidList(users).remove(QLatin1Char(','));
        } else if (driver.isEmpty()) {
            // A folder under sysfs/module is taken to mean the module is loaded.
            const bool loaded = QFileInfo::exists(roots.sysfs + QStringLiteral("/module/") + module);
            if (loaded) {
                // cdc_acm's drivers live on the usb bus and the others' on usb-serial, so the
                // new_id path differs.
                const QString bus =
                    module == QLatin1String("cdc_acm") ? QStringLiteral("usb") : QStringLiteral("usb-serial");
                c.problem = QStringLiteral(
                                "the driver %1 is loaded but does not take the adapter %2, so it has no port")
                                .arg(module, describe(iface.ids));
                // For a ch341 adapter this traces to "echo 1a86 7523 | sudo tee
                // /sys/bus/usb-serial/drivers/ch341/new_id".
                c.fix = QStringLiteral("echo %1 %2 | sudo tee /sys/bus/%3/drivers/%4/new_id")
                            .arg(iface.ids.vendorId, iface.ids.productId, bus, module);
            } else {
                c.problem =
                    QStringLiteral("no driver is loaded for the adapter %1, so it has no port: the kernel "
                                   "module %2 is missing")
                        .arg(describe(iface.ids), module);
                c.fix = QStringLiteral("sudo modprobe ") + module;
            }
        } else {
            continue;   // bound to its driver: the port is on its way
        }
        checks << c;
    }
    // Only when no interface had a problem does a single all-clear entry appear, so the list is
    // never empty.
    if (checks.isEmpty())
        checks << SystemCheck{QStringLiteral("usb_driver"),
                              QStringLiteral("every USB serial adapter plugged in has its port"),
                              {},
                              {}};
    return checks;
}

// Walks the configured lock folders in order. It skips missing ones and any that resolve to a
// folder already seen, such as two paths leading to one folder. The first readable and writable
// folder is the one reported as used.
SystemCheck lockFilesCheck(const DoctorContext &context)
{
    SystemCheck c{QStringLiteral("lock_files"), {}, {}, {}};
    QString folderUsed;
    QStringList seen, stale, held;
    bool allRemovable = true;
    for (const QString &folder : context.roots.lockFolders) {
        const QFileInfo dir(folder);
        const QString canonical = dir.canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen << canonical;
        if (folderUsed.isEmpty() && dir.isReadable() && dir.isWritable())
            folderUsed = folder;
        // System is included so that lock entries which are not plain files still match LCK..*.
        for (const QString &name :
             QDir(folder).entryList({QStringLiteral("LCK..*")}, QDir::Files | QDir::System)) {
            const QString file = QDir(folder).filePath(name);
            // A result of zero or less means no PID could be read; such files are neither held nor
            // stale.
            const qint64 pid = lockFilePid(file);
            if (pid <= 0)
                continue;
            if (processAlive(pid)) {
                held << QStringLiteral("%1 (PID %2 %3)")
                            .arg(file)
                            .arg(pid)
                            .arg(processName(pid, context.roots.proc));
                continue;
            }
            stale << file;
            // A single stale file this user cannot delete makes the whole fix use sudo.
            allRemovable = allRemovable && userMayRemove(file, context.user);
        }
    }
    QStringList found;
    found << (folderUsed.isEmpty() ? QStringLiteral("no lock folder this user may write")
                                   : QStringLiteral("the tool's lock files go to ") + folderUsed);
    if (!held.isEmpty())
        found << QStringLiteral("held: ") + held.join(QStringLiteral(", "));
    // The count is always shown, as "0 stale" when there are none.
    found << QStringLiteral("%1 stale").arg(stale.size());
    c.found = found.join(QStringLiteral("; "));
    if (!stale.isEmpty()) {
        // Named up to three; the fix names them all, one a line past three,
        // so that it still pastes into a shell.
        constexpr int Named = 3;
        // With five stale files, the first three are named and the third gets " and 2 more".
        QStringList named = stale.mid(0, Named);
        if (stale.size() > Named)
            named.last() += QStringLiteral(" and %1 more").arg(stale.size() - Named);
        c.problem = QStringLiteral("%1 stale lock %2, left by programs that have ended: ")
                        .arg(stale.size())
                        .arg(stale.size() == 1 ? QStringLiteral("file") : QStringLiteral("files")) +
                    named.join(QStringLiteral(", "));
        const QString rm = allRemovable ? QStringLiteral("rm") : QStringLiteral("sudo rm");
        // With more than three files, each goes on its own continued line.
        c.fix = stale.size() > Named ? rm + QStringLiteral(" \\\n  ") + stale.join(QStringLiteral(" \\\n  "))
                                     : rm + QLatin1Char(' ') + stale.join(QLatin1Char(' '));
    } else if (folderUsed.isEmpty()) {
        // Reached only when nothing is stale and no folder was writable.
        c.problem = QStringLiteral("no lock folder this user may write, so no port can be opened");
        c.fix = QStringLiteral("sudo chmod 1777 /run/lock");
    }
    return c;
}

}   // namespace

// A USB port matches by vendor and product, which covers every adapter of that make. Any other
// port matches by kernel name, such as KERNEL=="ttyACM0".
QString modemManagerIgnoreRule(const PortCheck &port)
{
    const QString match = port.usb.isEmpty()
                              ? QStringLiteral("KERNEL==\"%1\"").arg(ttyNameOf(port))
                              : QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                                    .arg(port.usb.vendorId, port.usb.productId);
    return match + QStringLiteral(", ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
}

// Single quotes wrap each rule, which holds only double quotes, and printf writes one rule per
// line. The lines are appended to a rules file in /etc/udev/rules.d. The reload and the tty
// trigger let ports already present pick the rules up.
QString modemManagerFix(const QStringList &rules)
{
    QStringList quoted;
    for (const QString &r : rules)
        quoted << QLatin1Char('\'') + r + QLatin1Char('\'');
    return QStringLiteral("printf '%s\\n' ") + quoted.join(QLatin1Char(' ')) +
           QStringLiteral(
               " | sudo tee -a /etc/udev/rules.d/99-corvane-modemmanager.rules && sudo udevadm control "
               "--reload-rules && sudo udevadm trigger --subsystem-match=tty");
}

// The order is: a ports entry when there are none, brltty, ModemManager, one or more USB driver
// entries, then lock files. The brltty lookup is done once and shared, so a usbfs adapter it takes
// is reported only by the brltty check.
QList<SystemCheck> systemChecks(const QList<PortCheck> &ports, const DoctorContext &context)
{
    QList<SystemCheck> checks;
    if (ports.isEmpty())
        checks << SystemCheck{
            QStringLiteral("ports"), QStringLiteral("no serial port"), QStringLiteral("no serial port found"),
            QStringLiteral("plug the adapter in; a device the search does not list: corvane "
                           "--port PATH")};
    const Brltty brltty = Brltty::look(context, usbEntries(context.roots.sysfs, false));
    checks << brlttyCheck(brltty, context);
    checks << modemManagerCheck(ports, context);
    checks << usbDriverChecks(brltty, context);
    checks << lockFilesCheck(context);
    return checks;
}

#else

// Without these POSIX checks the list is empty.
QList<SystemCheck> systemChecks(const QList<PortCheck> &, const DoctorContext &)
{
    return {};
}

#endif

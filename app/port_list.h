#pragma once
#include <QStringList>
#include <memory>

// The serial ports of the machine, one entry each: the port name, two blanks
// and a device tag of at most 10 characters.
class PortList {
public:
    virtual ~PortList() = default;
    virtual QStringList entries() = 0;
};

// The ports given with --port on the command line, in their order, then the
// machine's ports from the platform's enumeration; each device once, however
// many names lead to it.
std::unique_ptr<PortList> createSystemPortList(const QStringList &commandLinePorts);

// The per-platform halves of the system list.
QStringList platformPortEntries();
// What tells two names of one device apart from two devices: the canonical path
// of the device node (Linux), the upper-case name (Windows).
QString deviceIdentity(const QString &portName);
// The stable name udev gives the port's device under byIdDir, or empty: it
// tells one adapter from another where ttyUSB numbers change with the order
// of plugging in.
QString serialByIdName(const QString &portName,
                       const QString &byIdDir = QStringLiteral("/dev/serial/by-id"));

#include "app/port_list.h"

#include <QSet>

#include "app/port_entry.h"

namespace {

class SystemPortList final : public PortList {
public:
    explicit SystemPortList(QStringList commandLine) : m_commandLine(std::move(commandLine)) {}

    // Read anew for every run, so an adapter plugged in later is found.
    QStringList entries() override
    {
        QStringList out;
        QSet<QString> seen;
        auto add = [&](const QString &entry) {
            if (!seen.contains(deviceIdentity(portNameOfEntry(entry)))) {
                seen.insert(deviceIdentity(portNameOfEntry(entry)));
                out << entry;
            }
        };
        // The user named these on purpose: they go first.
        for (const QString &p : m_commandLine)
            add(makePortEntry(p, QStringLiteral("cmdline")));
        for (const QString &e : platformPortEntries())
            add(e);
        return out;
    }

private:
    QStringList m_commandLine;
};

}   // namespace

std::unique_ptr<PortList> createSystemPortList(const QStringList &commandLinePorts)
{
    return std::make_unique<SystemPortList>(commandLinePorts);
}

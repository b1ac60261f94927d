/*
 * Formats and parses the rows of the port list and builds the hint shown for a row.
 * portNameOfEntry recovers what makePortEntry was given only while the port name holds no blank,
 * since parsing cuts at the first blank.
 */
#include "app/port_entry.h"

#include <QStringList>

QString makePortEntry(const QString &portName, const QString &tag)
{
    return portName + QStringLiteral("  ") + tag.left(DeviceTagMaxLength);
}

QString portNameOfEntry(const QString &entry)
{
    const qsizetype blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? entry : entry.left(blank);
}

QString deviceTagFromValueName(const QString &valueName)
{
    const qsizetype slash = valueName.indexOf(QLatin1Char('\\'), 1);
    const QString tag = slash < 0 ? valueName : valueName.mid(slash + 1);
    return tag.left(DeviceTagMaxLength);
}

QString portToolTip(const QString &portName, const QString &devicePath, const QString &byIdName,
                    const QString &trouble)
{
    // Bare names such as ttyUSB0 become /dev/ttyUSB0, so the comparisons below are made between
    // full paths.
    const QString path = portName.contains(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    QStringList lines{path};
    if (!devicePath.isEmpty() && devicePath != path)
        lines[0] += QStringLiteral(" -> ") + devicePath;
    if (!byIdName.isEmpty() && byIdName != path)
        lines << byIdName;
    if (!trouble.isEmpty())
        lines << trouble;
    return lines.join(QLatin1Char('\n'));
}

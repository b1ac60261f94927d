/*
 * Sends the update check's StatusCallback into the UpdateStatusLog built most recently, through a
 * file-wide pointer. Destroying a log restores a callback that drops every line. The file also
 * points the check's hosts and manifest at loopback and names the preference file.
 */
#include "tests/support/update_recorders.h"

#include <QDir>
#include <QNetworkProxy>

#include "update/software_update_check.h"

namespace {
UpdateStatusLog *currentLog = nullptr;
void record(const QString &text)
{
    if (currentLog)
        currentLog->lines << text;
}
void nothing(const QString &) {}
}   // namespace

UpdateStatusLog::UpdateStatusLog()
{
    // The free function record reaches this log through currentLog, since StatusCallback takes a
    // plain text procedure.
    currentLog = this;
    StatusCallback = record;
}

UpdateStatusLog::~UpdateStatusLog()
{
    // Destroying any log clears the pointer, and record ignores lines while it is null.
    currentLog = nullptr;
    StatusCallback = nothing;
}

void pointUpdateCheckAtLoopback()
{
    ProbeHost1 = QStringLiteral("127.0.0.1");
    ProbeHost2 = QStringLiteral("127.0.0.2");
    ManifestUrl = QStringLiteral("https://127.0.0.1:9/software-manifest.csv");
    // Without this, a proxy set in the environment could carry the loopback requests off the
    // machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

QString preferenceFile(const QString &settingsFolder)
{
    // Takes the part of UpdateRegistryKey after its last backslash: a key ending in \Foo gives
    // Foo.conf in the settings folder.
    return QDir(settingsFolder)
        .filePath(UpdateRegistryKey.section(QLatin1Char('\\'), -1) + QStringLiteral(".conf"));
}

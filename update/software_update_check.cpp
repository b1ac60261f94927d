/*
 * Holds the update check's module-wide settings, the program version, and the status procedure
 * that network steps report through; start-up installs a procedure that discards every message,
 * then reads the version.
 */
#include "update/software_update_check.h"

#include "update/manifest_url.h"

QString ProgramName = QStringLiteral("Corvane");
// The distributor's address, chosen when the tool is built.
QString ManifestUrl = QString::fromUtf8(CORVANE_MANIFEST_URL);
QString UpdateRegistryKey = QStringLiteral("Software\\ZKT");
QString UpdateValueSuffix = QStringLiteral("UpdateAllowed");
QString ProbeHost1 = QStringLiteral("1.1.1.1");
QString ProbeHost2 = QStringLiteral("8.8.8.8");

std::array<qint32, 4> ProgramVersion{0, 0, 0, 0};
QString ProgramVersionStr;

static void statusNothing(const QString &) {}
StatusProc StatusCallback = statusNothing;

void SoftwareUpdateCheckStartup()
{
    // Any status procedure set before start-up is replaced here.
    StatusCallback = statusNothing;
    ReadProgramVersion();
}

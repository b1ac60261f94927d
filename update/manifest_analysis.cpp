/*
 * Parses the downloaded manifest, one "name;version;link" line per program, and acts on each line
 * that names this program. For such a line it stamps today's date as the preference, compares the
 * published version with ProgramVersion and offers the download when the published one is newer.
 * Malformed lines only produce a status message and are skipped.
 */
#include "update/manifest_analysis.h"

#include "tools/orodja.h"
#include "tools/terminating.h"
#include "update/software_update_check.h"
#include "update/update_preference.h"

// Turns decimal text into a part; anything toInt rejects counts as 0, so "7" gives 7 and "7a"
// gives 0.
qint32 versionPart(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

VersionOrder compareVersion(const QStringList &parts, const std::array<qint32, 4> &running)
{
    for (int i = 0; i < 4; ++i) {
        const qint32 published = i < parts.size() ? versionPart(parts[i]) : 0;
        if (published != running[size_t(i)])
            return published > running[size_t(i)] ? VersionOrder::Newer : VersionOrder::Older;
    }
    return VersionOrder::Equal;
}

void analyzeManifest(const QStringList &lines)
{
    StatusCallback(QStringLiteral("Update: Analyzing version file..."));
    bool found = false;
    QStringList fields;
    QStringList parts;
    for (const QString &line : lines) {
        if (ApplicationTerminating())
            return;
        // A blank line (a trailing one, or one of blanks only) says nothing
        // about the manifest.
        if (QStringView(line).trimmed().isEmpty())
            continue;
        SplitFields(line, QLatin1Char(';'), fields);
        if (fields.size() != 3) {
            StatusCallback(QStringLiteral("Update: Wrong file format."));
            continue;
        }
        // This is a substring test: any first field containing ProgramName matches, and every
        // matching line is handled in turn.
        if (!fields[0].contains(ProgramName, Qt::CaseSensitive))
            continue;
        found = true;
        SplitFields(fields[1], QLatin1Char('.'), parts);
        if (parts.size() != 4) {
            StatusCallback(QStringLiteral("Update: Wrong version format."));
            continue;
        }
        // Storing today's date number replaces the stored preference, so shouldCheckNow waits for
        // a later day; a skip answer below overwrites it again.
        WriteUpdatePreference(TodayAsNumber());

        const VersionOrder order = compareVersion(parts, ProgramVersion);
        if (order == VersionOrder::Newer) {
            StatusCallback(QStringLiteral("Update: Newer software is available"));
            const int answer =
                AskWithButtons(QStringLiteral("Corvane: New version found"),
                               QStringLiteral("New Corvane app version is available."),
                               QStringLiteral("Do you want to download it?"), Dialogs::Icon::Information,
                               {QStringLiteral("Yes, download"), QStringLiteral("Skip this time"),
                                QStringLiteral("Skip for 1 week"), QStringLiteral("Never ask again")});
            if (answer == AnswerFirstButton) {
                OpenInBrowser(fields[2]);
                // After the link is opened, the loop moves on to the next line without storing a
                // skip.
                continue;
            }
            if (const auto skip = skipAnswerPreference(answer))
                WriteUpdatePreference(*skip);
            StatusCallback(QStringLiteral("Update skipped."));
        } else if (order == VersionOrder::Equal) {
            StatusCallback(QStringLiteral("Update: This is the latest version."));
        } else {
            StatusCallback(QStringLiteral("Update: There is no newer version. Latest published is ") +
                           parts.join(QLatin1Char('.')));
        }
    }
    // Reported only when no line named the program; a named line with a bad version still counts
    // as found.
    if (!found)
        StatusCallback(QStringLiteral("Update: Program name not found on the list."));
}

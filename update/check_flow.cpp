/*
 * Runs the update check in a fixed order. It asks for consent while no preference is stored, then
 * decides from the preference and today's date number whether to check at all. It probes two
 * hosts, downloads the manifest and hands the manifest's lines to analyzeManifest. Each failure
 * reports a status line and may offer to stop future checks by storing 0. ApplicationTerminating
 * is consulted between steps, so nothing more is asked once the application is closing.
 */
#include "update/check_flow.h"

#include "tools/terminating.h"
#include "update/manifest_analysis.h"
#include "update/software_update_check.h"
#include "update/update_preference.h"

namespace {

const QStringList retryButtons{QStringLiteral("Yes, retry"),
                               QStringLiteral("Never connect to the internet again")};

// Asks for consent while nothing is stored; gives the preference to go on with.
qint32 preferenceWithConsent()
{
    StatusCallback(QStringLiteral("Update: Reading perferences..."));
    // The value stays -1 when nothing is stored, and that is what triggers the question.
    qint32 value = -1;
    ReadUpdatePreference(value);
    if (value != -1)
        return value;

    StatusCallback(QStringLiteral("Update: perferences not defined"));
    const int answer = AskWithButtons(
        QStringLiteral("Corvane: Software update?"),
        QStringLiteral("Check for a new Corvane software version?"),
        QStringLiteral(
            "Is it allowed to connect to the internet to check if a new software version is available?"),
        Dialogs::Icon::Information,
        {QStringLiteral("Yes, check"), QStringLiteral("Skip this time"), QStringLiteral("Skip for 1 week"),
         QStringLiteral("Never ask again")});
    // Only the first button means always check (1). Other answers go through skipAnswerPreference,
    // and an answer it does not map leaves -1 unwritten, so the question returns next run and
    // shouldCheckNow skips this one.
    if (answer == AnswerFirstButton)
        value = 1;
    else if (const auto skip = skipAnswerPreference(answer))
        value = *skip;
    if (value >= 0)
        WriteUpdatePreference(value);
    return value;
}

bool internetReachable()
{
    StatusCallback(QStringLiteral("Update: Checking internet connection..."));
    if (CanReachHost(ProbeHost1))
        return true;
    // The second host is tried only when the first fails and the application is not closing.
    return !ApplicationTerminating() && CanReachHost(ProbeHost2);
}

void offerNeverAgain(const QString &caption, const QString &title)
{
    if (ApplicationTerminating())
        return;
    // The second button stores 0, which shouldCheckNow never accepts, so checks stop until the
    // preference changes.
    if (AskWithButtons(caption, title, QStringLiteral("Should we retry next time?"), Dialogs::Icon::Warning,
                       retryButtons) == AnswerSecondButton)
        WriteUpdatePreference(0);
}

}   // namespace

bool shouldCheckNow(qint32 preference, qint32 today)
{
    if (preference == 1)
        return true;
    // Date numbers compare as numbers, days or not: 20251235 (a week after
    // 28 December 2025 in plain arithmetic) and 20261131 wait like dates, and
    // no stored date, however old, stops the checks for good.
    return preference >= 19000101 && today > preference;
}

int AskWithButtons(const QString &caption, const QString &title, const QString &text, Dialogs::Icon icon,
                   const QStringList &buttons)
{
    return dialogs().askWithButtons(caption, title, text, icon, buttons);
}

void runUpdateCheck()
{
    // Guards against a nested call while a check is under way; Done clears the flag on every
    // return, exceptions included.
    static bool running = false;
    if (running)
        return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    const qint32 preference = preferenceWithConsent();
    // Clears the consent step's status before the decision is reported.
    StatusCallback(QString());
    if (!shouldCheckNow(preference, TodayAsNumber())) {
        StatusCallback(QStringLiteral("Update check skipped."));
        return;
    }
    if (ApplicationTerminating())
        return;

    if (!internetReachable()) {
        if (ApplicationTerminating())
            return;
        StatusCallback(QStringLiteral("Update: No access to the internet!"));
        offerNeverAgain(QStringLiteral("Corvane: No access to the internet"),
                        QStringLiteral("Unable to connect to the internet."));
        return;
    }

    StatusCallback(QStringLiteral("Update: Downloading version file..."));
    QStringList lines;
    if (!DownloadLines(ManifestUrl, lines)) {
        if (ApplicationTerminating())
            return;
        StatusCallback(QStringLiteral("Update: Downloading version file failed!"));
        offerNeverAgain(QStringLiteral("Corvane: Internet connection failed"),
                        QStringLiteral("Unable to load the version file."));
        return;
    }
    analyzeManifest(lines);
}

void CheckForUpdate()
{
    // A build without a manifest address has no update check: no question,
    // no connection, no status line.
    if (ManifestUrl.isEmpty())
        return;
    // Once per program run, even if something restarts the start-up timer.
    static bool ran = false;
    if (ran)
        return;
    ran = true;
    runUpdateCheck();
}

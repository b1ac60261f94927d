/*
 * Exercises the update check end to end: the stored preference, the consent and failure questions,
 * the reachability probe, the HTTPS manifest download, the browser opener and the keyboard path
 * through the real dialogs. init gives each test a fresh TestPlatform wired to m_net and to a
 * today function reading m_today, and resets the program version, probe hosts, network settings
 * and manifest address, so no test leaks state into the next. Tests set the answers
 * RecordingDialogs returns, run the check, then compare what was asked, the lines UpdateStatusLog
 * collected and the preference read back.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QStandardPaths>
#include <unistd.h>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include "app/dialogs_qt.h"
#include "app/main_form.h"
#include "tests/support/keyboard_user.h"

#include "tests/support/test_platform.h"
#include "tests/support/update_https_server.h"
#include "tests/support/update_recorders.h"
#include "tools/terminating.h"
#include "update/check_flow.h"
#include "update/software_update_check.h"
#include "update/update_network.h"
#include "update/update_preference.h"

// Every address here is on this machine: the probe goes to 127.0.0.x and the
// manifest to a loopback HTTPS server.
namespace {
// Set as ProgramName in initTestCase; manifest bodies below put it in the first field of a row, so
// that row matches this program.
const QString P = QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud");
const QString Url = QStringLiteral("https://corvane.example/downloads/corvane-setup.exe");
// Marks nothing stored: store writes nothing for it, and storedPreference returns it when the read
// leaves its preset value alone.
constexpr int NoneStored = std::numeric_limits<int>::min();

// Status lines and question titles the check must produce, compared verbatim.
const QString reading = QStringLiteral("Update: Reading perferences...");
const QString notDefined = QStringLiteral("Update: perferences not defined");
const QString skipped = QStringLiteral("Update check skipped.");
const QString checking = QStringLiteral("Update: Checking internet connection...");
const QString noInternetStatus = QStringLiteral("Update: No access to the internet!");
const QString downloading = QStringLiteral("Update: Downloading version file...");
const QString downloadFailed = QStringLiteral("Update: Downloading version file failed!");
const QString analyzing = QStringLiteral("Update: Analyzing version file...");
const QString consentTitle = QStringLiteral("Check for a new Corvane software version?");
const QString noInternetTitle = QStringLiteral("Unable to connect to the internet.");
const QString downloadTitle = QStringLiteral("Unable to load the version file.");

int storedPreference()
{
    // Preset so that a read which finds no stored preference yields NoneStored instead of a
    // leftover value.
    qint32 v = NoneStored;
    ReadUpdatePreference(v);
    return v;
}
// Every test starts with an empty settings folder of its own.
void store(int value)
{
    // For NoneStored the settings folder stays empty, which is the nothing-stored case.
    if (value != NoneStored)
        WriteUpdatePreference(value);
}
QStringList askedTitles(const RecordingDialogs &d)
{
    // Only the title of each recorded question is collected, not its window caption.
    QStringList t;
    for (const auto &a : d.asked)
        t << a.title;
    return t;
}
}   // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UpdateTestPki> m_pki;
    // A probe port where nothing accepts, made once for the suite; it is the default probe port
    // and the default manifest port, so a test only reaches a listener it opened itself.
    std::unique_ptr<UpdateProbePort> m_refused;
    // A platform of its own for every test: boxes, browser, settings folder,
    // and the network settings and today's date below.
    std::unique_ptr<TestPlatform> m_test;
    // The platform refers to these two in init by pointer and by a lambda, so a test that changes
    // them later still changes what the check sees.
    UpdateNetworkSettings m_net;
    QDate m_today;

private slots:
    void initTestCase()
    {
        pointUpdateCheckAtLoopback();
        ProgramName = P;
        m_pki = std::make_unique<UpdateTestPki>();
        // Without the test certificate authority no HTTPS test can run, so a failure here stops
        // the suite and reports its error.
        QVERIFY2(m_pki->ok(), qPrintable(m_pki->error()));
        m_refused = std::make_unique<UpdateProbePort>(false);
    }
    void init()
    {
        m_test = std::make_unique<TestPlatform>();
        m_test->platform.network = &m_net;
        // The lambda reads m_today each time it is called, so setting m_today after this line,
        // here or in a test, still takes effect.
        m_test->platform.today = [this] { return m_today; };
        m_today = QDate(2026, 3, 10);
        ProgramVersion = {1, 0, 0, 0};
        ProbeHost1 = QStringLiteral("127.0.0.1");
        ProbeHost2 = QStringLiteral("127.0.0.2");
        UpdateNetworkSettings &net = m_net;
        // Resetting the whole struct restores limits and settings a previous test lowered or
        // emptied, such as responseTimeoutMs, trustedAuthorities and browserProgram.
        net = UpdateNetworkSettings{};
        net.probePort = m_refused->port();
        net.trustedAuthorities = {m_pki->authority};
        // The manifest address points at the refused port, so no test downloads unless it installs
        // its own server address.
        ManifestUrl = QStringLiteral("https://127.0.0.1:%1/software-manifest.csv").arg(m_refused->port());
    }
    // Dropping the platform after every test discards its boxes, browser and settings, so the next
    // init starts from new ones.
    void cleanup() { m_test.reset(); }

    // Preference, consent and the decision; the probe is refused, so a check that
    // goes ahead ends at the no-internet dialog.
    void preferenceAndConsent_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("checks");
        QTest::addColumn<int>("storedAfter");
        const QDate mar10(2026, 3, 10);
        // Skip this time, a cancel (2) and no dialog (0) all leave nothing stored and run no
        // check.
        QTest::newRow("nothing, skip this time") << NoneStored << mar10 << 101 << true << false << NoneStored;
        QTest::newRow("nothing, cancelled") << NoneStored << mar10 << 2 << true << false << NoneStored;
        QTest::newRow("nothing, dialog not shown") << NoneStored << mar10 << 0 << true << false << NoneStored;
        // Yes, check stores 1, the value that checks without asking.
        QTest::newRow("nothing, yes check") << NoneStored << mar10 << 100 << true << true << 1;
        // Skip for 1 week stores the date seven days after today as a yyyymmdd number.
        QTest::newRow("nothing, skip for 1 week") << NoneStored << mar10 << 102 << true << false << 20260317;
        // The seven days carry over the month and the year, so the stored number is a real date,
        // not the day field plus seven.
        QTest::newRow("nothing, 1 week across new year")
            << NoneStored << QDate(2025, 12, 28) << 102 << true << false << 20260104;
        QTest::newRow("nothing, never ask again") << NoneStored << mar10 << 103 << true << false << 0;
        // -1 asks just as nothing stored does, and an answer that writes nothing leaves it in
        // place.
        QTest::newRow("-1 asks like nothing") << -1 << mar10 << 101 << true << false << -1;
        // 0 never asks and never checks, 1 checks without asking, and 7, neither of these nor a
        // date, does neither.
        QTest::newRow("never") << 0 << mar10 << 0 << false << false << 0;
        QTest::newRow("check") << 1 << mar10 << 0 << false << true << 1;
        QTest::newRow("other value") << 7 << mar10 << 0 << false << false << 7;
        // A stored date checks only once it lies before today; today or a later date still skips
        // without asking.
        QTest::newRow("date passed") << 20260309 << mar10 << 0 << false << true << 20260309;
        QTest::newRow("date is today") << 20260310 << mar10 << 0 << false << false << 20260310;
        QTest::newRow("date to come") << 20260317 << mar10 << 0 << false << false << 20260317;
        // A week skip from an earlier year has long passed and checks.
        QTest::newRow("week skip from 2025, March 2026")
            << 20251215 << mar10 << 0 << false << true << 20251215;
        // A value in date form that names no real day still checks once it lies before today.
        QTest::newRow("names no day, passed") << 20251235 << mar10 << 0 << false << true << 20251235;
    }
    void preferenceAndConsent()
    {
        QFETCH(int, stored);
        QFETCH(QDate, today);
        QFETCH(int, answer);
        QFETCH(bool, consent);
        QFETCH(bool, checks);
        QFETCH(int, storedAfter);
        store(stored);
        m_today = today;
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = {answer};
        UpdateStatusLog status;

        // The check runs to its end inside this call, so every question and status line is
        // recorded when it returns.
        runUpdateCheck();

        QStringList titles;
        // Expected start: reading, then notDefined only when the consent question is asked, then
        // an empty line; only this head is compared, since later lines depend on the probe.
        QStringList head{reading};
        if (consent) {
            titles << consentTitle;
            head << notDefined;
        }
        head << QString();
        if (checks)
            titles << noInternetTitle;
        QCOMPARE(askedTitles(boxes), titles);
        QCOMPARE(status.lines.mid(0, head.size()), head);
        // A check that goes ahead ends at the refused probe with the no-internet line; every other
        // row ends as skipped.
        QCOMPARE(status.last(), checks ? noInternetStatus : skipped);
        QCOMPARE(storedPreference(), storedAfter);
    }

    void consentDialog()
    {
        RecordingDialogs &boxes = m_test->dialogs;
        // With nothing stored the consent question is asked, and its content is checked field by
        // field.
        runUpdateCheck();
        QCOMPARE(boxes.asked.size(), 1);
        const auto &d = boxes.asked.first();
        QCOMPARE(d.caption, QStringLiteral("Corvane: Software update?"));
        QCOMPARE(d.title, consentTitle);
        QCOMPARE(d.text, QStringLiteral("Is it allowed to connect to the internet to check if a new software "
                                        "version is available?"));
        QCOMPARE(d.icon, Dialogs::Icon::Information);
        QCOMPARE(d.buttons,
                 (QStringList{"Yes, check", "Skip this time", "Skip for 1 week", "Never ask again"}));
    }

    void noInternet_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("storedAfter");
        // 100 (retry) keeps 1 stored, 101 (never connect again) stores 0, and a cancel (2) keeps 1
        // as well.
        QTest::newRow("yes, retry") << 100 << 1;
        QTest::newRow("never connect again") << 101 << 0;
        QTest::newRow("cancelled") << 2 << 1;
    }
    void noInternet()
    {
        QFETCH(int, answer);
        QFETCH(int, storedAfter);
        store(1);
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = {answer};
        UpdateStatusLog status;

        runUpdateCheck();

        // Six lines: reading, empty, checking, one "Check internet: " line per probe host, each
        // with a reason, then the no-internet line.
        QCOMPARE(status.lines.size(), 6);
        QCOMPARE(status.lines.mid(0, 3), (QStringList{reading, QString(), checking}));
        QVERIFY2(status.lines[3].startsWith(QStringLiteral("Check internet: ")), qPrintable(status.lines[3]));
        QVERIFY2(status.lines[4].startsWith(QStringLiteral("Check internet: ")), qPrintable(status.lines[4]));
        // The prefix is 16 characters long, so a length above 16 means a reason follows it.
        QVERIFY(status.lines[3].size() > 16);
        QCOMPARE(status.lines[5], noInternetStatus);
        QCOMPARE(boxes.asked.size(), 1);
        const auto &d = boxes.asked.first();
        QCOMPARE(d.caption, QStringLiteral("Corvane: No access to the internet"));
        QCOMPARE(d.title, noInternetTitle);
        QCOMPARE(d.text, QStringLiteral("Should we retry next time?"));
        QCOMPARE(d.icon, Dialogs::Icon::Warning);
        QCOMPARE(d.buttons, (QStringList{"Yes, retry", "Never connect to the internet again"}));
        QCOMPARE(storedPreference(), storedAfter);
    }

    void probeOrder_data()
    {
        QTest::addColumn<bool>("firstListens");
        QTest::addColumn<int>("failedProbes");
        QTest::newRow("first answers, second never tried") << true << 0;
        QTest::newRow("first refuses, second answers") << false << 1;
    }
    void probeOrder()
    {
        QFETCH(bool, firstListens);
        QFETCH(int, failedProbes);
        QTcpServer first, second;
        // Both hosts share one probe port, so the second listens on a free port and the first is
        // bound to that same port only when it should answer.
        QVERIFY(second.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        if (firstListens)
            QVERIFY(first.listen(QHostAddress::LocalHost, second.serverPort()));
        m_net.probePort = second.serverPort();
        store(1);
        RecordingDialogs &boxes = m_test->dialogs;
        // The manifest address still refuses, so the download fails; 100 answers the question that
        // follows.
        boxes.answers = {100};
        UpdateStatusLog status;

        runUpdateCheck();

        // One failed-probe line per host that refused: none when the first answers, one when only
        // the second does.
        QCOMPARE(status.lines.filter(QStringLiteral("Check internet: ")).size(), failedProbes);
        QVERIFY(status.lines.contains(downloading));
        // A pending connection shows which host was reached; when the first answers, the second is
        // never tried.
        QCOMPARE(first.hasPendingConnections(), firstListens);
        QCOMPARE(second.hasPendingConnections(), !firstListens);
    }

    // Through a real HTTPS server on loopback, probe answered.
    void download_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("tail");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<int>("opened");
        // One row with no heading and a version one step above ProgramVersion, so the check
        // reports newer software.
        const QByteArray newer = (P + ";1.0.0.1;" + Url).toLatin1();
        QByteArray utf16;
        {
            const QString text = "Program;Version;Download\r\n" + P + ";1.0.0.0;" + Url + "\r\n";
            // A little-endian byte-order mark, then the string's UTF-16 code units as stored in
            // memory: a heading row and the current version, with CRLF line ends.
            utf16 = QByteArray("\xFF\xFE", 2) +
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        }
        // After a successful comparison the preference becomes today's date, which the date rows
        // show skips every further check that day; answering 100 opens the browser once.
        QTest::newRow("newer, download")
            << 200 << QByteArray("OK") << newer << QList<int>{100}
            << QStringList{downloading, analyzing, QStringLiteral("Update: Newer software is available")}
            << 20260310 << 1;
        QTest::newRow("UTF-16 with heading, latest")
            << 200 << QByteArray("OK") << utf16 << QList<int>{}
            << QStringList{downloading, analyzing, QStringLiteral("Update: This is the latest version.")}
            << 20260310 << 0;
        // An empty body names no program, so the stored 1 stays and nothing opens.
        QTest::newRow("empty manifest")
            << 200 << QByteArray("OK") << QByteArray() << QList<int>{}
            << QStringList{downloading, analyzing,
                           QStringLiteral("Update: Program name not found on the list.")}
            << 1 << 0;
        // The status line is built from the server's code and reason; a retry (100) keeps 1 and
        // never again (101) stores 0.
        QTest::newRow("404, retry") << 404 << QByteArray("Not Found") << QByteArray("gone") << QList<int>{100}
                                    << QStringList{downloading,
                                                   QStringLiteral("Download file: Error 404: Not Found"),
                                                   downloadFailed}
                                    << 1 << 0;
        QTest::newRow("500, never again")
            << 500 << QByteArray("Internal Server Error") << QByteArray() << QList<int>{101}
            << QStringList{downloading, QStringLiteral("Download file: Error 500: Internal Server Error"),
                           downloadFailed}
            << 0 << 0;
    }
    void download()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, tail);
        QFETCH(int, storedAfter);
        QFETCH(int, opened);
        // A listening probe port, so the check gets past the reachability test to the download.
        UpdateProbePort probe(true);
        m_net.probePort = probe.port();
        UpdateHttpsServer server(*m_pki);
        server.status = code;
        server.reason = reason;
        server.body = body;
        ManifestUrl = server.url();
        store(1);
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = answers;
        RecordingBrowser &browser = m_test->browser;
        UpdateStatusLog status;

        runUpdateCheck();

        QCOMPARE(status.lines.mid(0, 3), (QStringList{reading, QString(), checking}));
        QCOMPARE(status.lines.mid(3), tail);
        // Exactly one plain GET of the manifest path reaches the server, with no retry.
        QCOMPARE(server.requestLines, QList<QByteArray>{"GET /software-manifest.csv HTTP/1.1"});
        QCOMPARE(storedPreference(), storedAfter);
        QCOMPARE(browser.opened.size(), opened);
        // Only failed downloads are checked for the retry question and its fields.
        if (code != 200) {
            QCOMPARE(boxes.asked.size(), 1);
            const auto &d = boxes.asked.first();
            QCOMPARE(d.caption, QStringLiteral("Corvane: Internet connection failed"));
            QCOMPARE(d.title, downloadTitle);
            QCOMPARE(d.text, QStringLiteral("Should we retry next time?"));
            QCOMPARE(d.icon, Dialogs::Icon::Warning);
            QCOMPARE(d.buttons, (QStringList{"Yes, retry", "Never connect to the internet again"}));
        }
    }

    void downloadRefused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("server certificate not trusted") << QStringLiteral("untrusted");
        QTest::newRow("body above the size limit") << QStringLiteral("large");
        QTest::newRow("no answer in time") << QStringLiteral("silent");
        QTest::newRow("nobody listening") << QStringLiteral("refused");
    }
    void downloadRefused()
    {
        QFETCH(QString, why);
        UpdateHttpsServer server(*m_pki);
        // A much newer version, so a body that got through would change the lines.
        server.body = (P + ";9.0.0.0;" + Url).toLatin1();
        ManifestUrl = server.url();
        UpdateNetworkSettings &net = m_net;
        if (why == QLatin1String("untrusted"))
            net.trustedAuthorities.clear();   // the system's authorities only
        if (why == QLatin1String("large"))
            server.body = QByteArray(net.maxManifestBytes + 1, 'x');
        if (why == QLatin1String("silent")) {
            server.silent = true;
            // A short time-out so the wait ends quickly; the elapsed-time bound below shows this
            // time-out, not a longer one, ended it.
            net.responseTimeoutMs = 400;
        }
        if (why == QLatin1String("refused"))
            ManifestUrl = QStringLiteral("https://127.0.0.1:%1/software-manifest.csv").arg(m_refused->port());
        // Preset so the test can show a failed download leaves the output untouched.
        QStringList lines{QStringLiteral("left alone")};
        UpdateStatusLog status;
        QElapsedTimer clock;
        clock.start();

        // DownloadLines is called directly, with no probe or question around it.
        QVERIFY(!DownloadLines(ManifestUrl, lines));

        QCOMPARE(lines, QStringList{QStringLiteral("left alone")});
        QCOMPARE(status.lines.size(), 1);
        // One status line, with a reason after the 15-character "Download file: " prefix.
        QVERIFY2(status.lines[0].startsWith(QStringLiteral("Download file: ")) && status.lines[0].size() > 15,
                 qPrintable(status.lines[0]));
        if (why == QLatin1String("silent"))
            QVERIFY2(clock.elapsed() >= 350 && clock.elapsed() < 8000,
                     qPrintable(QString::number(clock.elapsed())));
    }

    void closingTheWindowEndsTheCheck()
    {
        UpdateProbePort probe(true);
        m_net.probePort = probe.port();
        UpdateHttpsServer server(*m_pki);
        server.silent = true;   // the full 10 s time-outs stay
        ManifestUrl = server.url();
        store(1);
        RecordingDialogs &boxes = m_test->dialogs;
        UpdateStatusLog status;
        // After 300 ms the terminating flag is set, as when the window closes; the check must then
        // give up well inside the 10 s time-outs.
        QTimer::singleShot(300, [] { Terminating::instance().set(true); });
        QElapsedTimer clock;
        clock.start();

        runUpdateCheck();
        const qint64 took = clock.elapsed();
        // Cleared before any verification, so a failing check below still leaves the flag off for
        // later tests.
        Terminating::instance().set(false);

        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        // The last line stays at downloading: no failure line and no question follow once the flag
        // is set.
        QCOMPARE(status.last(), downloading);
        QVERIFY(boxes.asked.isEmpty());
    }

    // A build without a manifest address: the start-up timer fires and nothing
    // happens, no question, no connection, no status line.
    void noManifestAddressNoCheck()
    {
        UpdateProbePort probe(true);
        m_net.probePort = probe.port();
        ManifestUrl.clear();
        RecordingDialogs &boxes = m_test->dialogs;
        TMainForm form(m_test->platform);
        // Only tmrStartup is started during the wait below.
        form.InitTimer->stop();
        const QString startText = form.lblSWupdateCheckStatus->text();
        // Fires after 1 ms; the 500 ms wait lets its slot run, after which the timer must no
        // longer be active.
        form.tmrStartup->start(1);
        QTest::qWait(500);
        QVERIFY(!form.tmrStartup->isActive());
        QVERIFY(boxes.calls.isEmpty());
        QCOMPARE(form.lblSWupdateCheckStatus->text(), startText);
        // No probe connection, no question, an unchanged label and no stored preference together
        // show that nothing started.
        QCOMPARE(probe.accepted(), 0);
        QCOMPARE(storedPreference(), NoneStored);
    }

    // Qt never proxies loopback peers, so the probe's target must be another
    // address: this suite runs itself again inside a network namespace of its
    // own, where 192.0.2.1 sits on the namespace's loopback device.
    void probeBypassesTheProxy()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (unshare.isEmpty() || ip.isEmpty())
            QSKIP("needs unshare (util-linux) and ip (iproute2) for a private network namespace");
        QProcess inner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_PRIVATE_NETNS"), QStringLiteral("1"));
        inner.setProcessEnvironment(env);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        // Root needs no user namespace (and may not make one inside a chroot).
        const QString ns = ::geteuid() == 0 ? QStringLiteral("-n") : QStringLiteral("-rn");
        // In sh -c the argument after the script becomes $0, so exec runs this test binary with
        // only probeBypassesTheProxyInside selected, once the loopback device is up and carries
        // the extra address.
        inner.start(unshare,
                    {ns, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                     QStringLiteral("ip link set lo up && ip addr add 192.0.2.1/32 dev lo && exec \"$0\" "
                                    "probeBypassesTheProxyInside"),
                     QCoreApplication::applicationFilePath()});
        QVERIFY(inner.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(inner.readAll());
        // When the namespace cannot be made, the test is skipped instead of failed.
        if (out.contains(QLatin1String("unshare failed")) ||
            out.contains(QLatin1String("Operation not permitted")))
            QSKIP(qPrintable("cannot make a private network namespace here: " + out.trimmed()));
        QVERIFY2(inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0, qPrintable(out));
        // Both data rows must report PASS; the inner test skips outside the namespace and a skip
        // prints no PASS line, so a run that never entered it fails here.
        QVERIFY2(
            out.contains(QLatin1String("PASS   : UpdateCheckTest::probeBypassesTheProxyInside(application "
                                       "proxy)")) &&
                out.contains(
                    QLatin1String("PASS   : UpdateCheckTest::probeBypassesTheProxyInside(http_proxy")),
            qPrintable(out));
    }

    // A proxy that Qt uses for sockets, set by the program or taken from the
    // environment: the probe still goes straight to the address and sends
    // the proxy nothing.
    void probeBypassesTheProxyInside_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("application proxy") << false;
        QTest::newRow("http_proxy and its kin") << true;
    }
    void probeBypassesTheProxyInside()
    {
        QFETCH(bool, fromEnvironment);
        // Set only by the outer test, so a normal run of the suite skips this.
        if (qEnvironmentVariableIsEmpty("CORVANE_PRIVATE_NETNS"))
            QSKIP("runs inside probeBypassesTheProxy's network namespace");
        // The destructor turns proxies off on every way out of the test, including an early return
        // from a failed QVERIFY.
        struct Reset {
            ~Reset()
            {
                QNetworkProxyFactory::setUseSystemConfiguration(false);
                QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            }
        } reset;
        const QHostAddress away(QStringLiteral("192.0.2.1"));
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 0));
        QTcpServer target;
        QVERIFY(target.listen(away, 0));
        const QByteArray proxyUrl = "http://127.0.0.1:" + QByteArray::number(proxy.serverPort());
        const QList<QByteArray> names{"http_proxy", "https_proxy", "all_proxy",
                                      "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"};
        if (fromEnvironment) {
            for (const QByteArray &n : names)
                qputenv(n.constData(), proxyUrl);
            // Clearing the no-proxy lists keeps any exemption from covering the target.
            qunsetenv("no_proxy");
            qunsetenv("NO_PROXY");
            // With the default application proxy and system configuration on, Qt takes the proxy
            // from these environment variables on Unix.
            QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
            QNetworkProxyFactory::setUseSystemConfiguration(true);
        } else {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
        }
        // Without this the test would prove nothing: an ordinary socket to
        // that address must go through the proxy here.
        {
            QTcpSocket plain;
            plain.connectToHost(away.toString(), target.serverPort());
            QVERIFY2(proxy.waitForNewConnection(5000), "an ordinary socket did not go through the proxy");
            // The proxy's side of the connection is dropped at once; only its arrival mattered.
            delete proxy.nextPendingConnection();
            plain.abort();
        }
        m_net.probePort = target.serverPort();
        UpdateStatusLog status;

        // The probe must reach the target directly: no status line, a pending connection at the
        // target, and nothing at the proxy within 200 ms.
        QVERIFY(CanReachHost(away.toString()));

        QVERIFY(status.lines.isEmpty());
        QVERIFY(target.hasPendingConnections());
        QVERIFY(!proxy.waitForNewConnection(200));
    }

    // The real opener, started as a process: its exit status is the answer.
    void browserOpener_data()
    {
        QTest::addColumn<QString>("script");   // empty: a program that does not exist
        QTest::addColumn<bool>("opens");
        QTest::newRow("exits 0") << "exit 0" << true;
        QTest::newRow("no method available (exit 3)") << "exit 3" << false;
        QTest::newRow("killed by a signal") << "kill -9 $$" << false;
        // A process still running after browserWaitMs counts as opened.
        QTest::newRow("still running after the wait") << "sleep 20" << true;
        QTest::newRow("cannot be started") << QString() << false;
    }
    void browserOpener()
    {
        QFETCH(QString, script);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("opener"));
        const QString argsFile = dir.filePath(QStringLiteral("args"));
        // A null script writes no file, so program names a file that does not exist.
        if (!script.isNull()) {
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes the argument count and then each argument, each followed by a bar,
            // so a single argument gives "1|argument|"; then it runs the row's line.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '%1'\n%2\n")
                        .arg(argsFile, script)
                        .toUtf8());
            f.close();
            QVERIFY(
                f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // The real opener replaces the recording browser for this test.
        m_test->platform.openBrowser = openInSystemBrowser;
        UpdateNetworkSettings &net = m_net;
        net.browserProgram = program;
        // 1500 ms is the time the opener gets before a still-running process counts as success;
        // the sleep 20 row relies on it and on the 10 s bound below.
        net.browserWaitMs = 1500;
        // Blanks, a quote and a semicolon: one argument, no shell between.
        const QString address = QStringLiteral("https://127.0.0.1/get it/corvane's;setup.exe?a=1&b=2");
        QString thrown;
        QElapsedTimer clock;
        clock.start();
        try {
            OpenInBrowser(address);
        } catch (const std::exception &e) {
            thrown = QString::fromUtf8(e.what());
        }
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // A failure surfaces as an exception with this message; success throws nothing.
        QCOMPARE(thrown, opens ? QString() : QStringLiteral("Could not open the default web browser."));
        if (!script.isNull()) {
            // The script may still be writing after OpenInBrowser returns, so QTRY_VERIFY polls
            // until the file has content.
            QTRY_VERIFY(QFileInfo(argsFile).size() > 0);
            QFile args(argsFile);
            QVERIFY(args.open(QIODevice::ReadOnly));
            // Exactly one argument, the address fully percent-encoded, shows that nothing split it
            // at the blanks, the quote or the semicolon.
            QCOMPARE(QString::fromUtf8(args.readAll()),
                     "1|" + QUrl(address, QUrl::TolerantMode).toString(QUrl::FullyEncoded) + "|");
        }
    }

    // The real dialogs answered from the keyboard, through the whole check.
    void keyboardThroughTheCheck_data()
    {
        using Keys = QList<Qt::Key>;
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<Keys>>("answers");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("last");
        const QString consent = QStringLiteral("Corvane: Software update?");
        const QString found = QStringLiteral("Corvane: New version found");
        // Three Tabs from the first button land on the fourth, never ask again (103).
        const Keys tab3enter{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return};
        QTest::newRow("consent: Tab to never ask again, Enter")
            << NoneStored << QList<Keys>{tab3enter} << QStringList{consent} << 0 << 0 << 0 << skipped;
        // Enter checks; the manifest offers a newer version and Escape declines it, which stores
        // today's date and ends with Update skipped.
        QTest::newRow("consent: Enter at once checks")
            << NoneStored << QList<Keys>{{Qt::Key_Return}, {Qt::Key_Escape}} << QStringList{consent, found}
            << 20260310 << 1 << 0 << QStringLiteral("Update skipped.");
        QTest::newRow("consent: Tab, Space skips this time")
            << NoneStored << QList<Keys>{{Qt::Key_Tab, Qt::Key_Space}} << QStringList{consent} << NoneStored
            << 0 << 0 << skipped;
        QTest::newRow("new version: Tab to never ask again, Enter")
            << 1 << QList<Keys>{tab3enter} << QStringList{found} << 0 << 1 << 0
            << QStringLiteral("Update skipped.");
        // Two Tabs reach skip for 1 week, which stores the date seven days after today.
        QTest::newRow("new version: Tab twice, Enter skips a week")
            << 1 << QList<Keys>{{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}} << QStringList{found} << 20260317
            << 1 << 0 << QStringLiteral("Update skipped.");
        QTest::newRow("new version: Enter downloads")
            << 1 << QList<Keys>{{Qt::Key_Return}} << QStringList{found} << 20260310 << 1 << 1
            << QStringLiteral("Update: Newer software is available");
    }
    void keyboardThroughTheCheck()
    {
        QFETCH(int, stored);
        QFETCH(QList<QList<Qt::Key>>, answers);
        QFETCH(QStringList, dialogs);
        QFETCH(int, storedAfter);
        QFETCH(int, connections);
        QFETCH(int, opened);
        QFETCH(QString, last);
        UpdateProbePort probe(true);
        m_net.probePort = probe.port();
        UpdateHttpsServer server(*m_pki);
        server.body = (P + ";1.0.0.1;" + Url).toLatin1();
        ManifestUrl = server.url();
        store(stored);
        // The real Qt dialogs replace the recording ones for this test only; init makes a new
        // platform for the next.
        const auto realBoxes = createQtDialogs();   // the real task dialogs
        m_test->platform.dialogs = realBoxes.get();
        RecordingBrowser &browser = m_test->browser;
        UpdateStatusLog status;
        // One key sequence per dialog, in the order the dialogs appear; titles collects each
        // dialog's window title.
        KeyboardUser user(answers);

        runUpdateCheck();

        QCOMPARE(user.titles, dialogs);
        QCOMPARE(storedPreference(), storedAfter);
        // Each check that goes ahead makes one probe connection and one manifest request;
        // declining at consent makes neither.
        QCOMPARE(probe.accepted(), connections);
        QCOMPARE(server.requestLines.size(), connections);
        QCOMPARE(browser.opened.size(), opened);
        QCOMPARE(status.last(), last);
    }

    // Must stay the only call of CheckForUpdate with an address in this program.
    void checksOncePerRun()
    {
        // 0 means never, so the first call only reads the preference and reports skipped.
        store(0);
        UpdateStatusLog status;
        CheckForUpdate();
        QCOMPARE(status.lines, (QStringList{reading, QString(), skipped}));
        // A second call in the same run adds no line at all: the check runs at most once per
        // process.
        CheckForUpdate();
        QCOMPARE(status.lines.size(), 3);
    }
};

QTEST_MAIN(UpdateCheckTest)
#include "tst_update_check.moc"

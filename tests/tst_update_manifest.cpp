#include <QtTest>

#include <stdexcept>

#include "tests/support/test_platform.h"
#include "tests/support/update_recorders.h"
#include "update/manifest_analysis.h"
#include "update/software_update_check.h"
#include "update/update_network.h"
#include "update/update_preference.h"

namespace {
// The long program name a manifest line must contain exactly; the short-name and lower-case rows
// expect it not to be found.
const QString P = QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud");
const QString Url = QStringLiteral("https://corvane.example/downloads/corvane-setup.exe");
// Sentinel that storedPreference leaves in place when ReadUpdatePreference finds no value, so rows
// that expect no write compare against it.
constexpr int NoneStored = std::numeric_limits<int>::min();
using Version = std::array<qint32, 4>;

// Expected status lines, compared in order against UpdateStatusLog; every analysis row begins with
// analyzing.
const QString analyzing = QStringLiteral("Update: Analyzing version file...");
const QString latest = QStringLiteral("Update: This is the latest version.");
const QString newer = QStringLiteral("Update: Newer software is available");
const QString skipped = QStringLiteral("Update skipped.");
const QString notFound = QStringLiteral("Update: Program name not found on the list.");
const QString wrongFile = QStringLiteral("Update: Wrong file format.");
const QString wrongVersion = QStringLiteral("Update: Wrong version format.");
QString noNewer(const QString &v)
{
    return QStringLiteral("Update: There is no newer version. Latest published is ") + v;
}

// Reads the stored update preference through the code under test, returning NoneStored when the
// read leaves the variable untouched.
int storedPreference()
{
    qint32 v = NoneStored;
    ReadUpdatePreference(v);
    return v;
}
}   // namespace

// Registers the four-part version array so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Version)

class UpdateManifestTest : public QObject {
    Q_OBJECT
    // A platform of its own for every test: boxes, browser, an empty settings
    // folder, and a fixed date.
    std::unique_ptr<TestPlatform> m_test;

private slots:
    // Runs once before all tests: the update check points at loopback and ProgramName is fixed,
    // since no test here changes either.
    void initTestCase()
    {
        pointUpdateCheckAtLoopback();
        ProgramName = P;
    }
    // Fresh platform per test; today is pinned to 10 March 2026, which is why rows expect 20260310
    // to be stored and 20260317 for the one-week skip.
    void init()
    {
        m_test = std::make_unique<TestPlatform>();
        m_test->platform.today = [] { return QDate(2026, 3, 10); };
        ProgramVersion = {1, 0, 0, 0};
    }
    // Dropping the platform between tests discards recorded dialogs, browser calls and the
    // settings folder.
    void cleanup() { m_test.reset(); }

    // CR LF, lone LF and lone CR each end a line; a line end at the very end adds no line, while a
    // second one adds one blank line. Without a BOM, bytes are read as Latin-1, so 0xFC becomes ü;
    // a UTF-8 or UTF-16 BOM selects that encoding and does not appear in the first line.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QByteArray() << QStringList{};
        QTest::newRow("CR LF, LF and CR") << QByteArray("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("line end at the end adds no line") << QByteArray("a\r\n") << QStringList{"a"};
        QTest::newRow("blank line at the end") << QByteArray("a\n\n") << QStringList{"a", ""};
        // CR CR LF splits as a lone CR then a CR LF pair, giving one empty line between a and b.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
        QTest::newRow("no BOM: Latin-1") << QByteArray("Gr\xFC\xDF") << QStringList{QStringLiteral("Grüß")};
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\r\nx")
                                   << QStringList{QStringLiteral("Grüß"), "x"};
        // The explicit byte counts keep the embedded zero bytes, which a plain C string would cut
        // off at the first zero.
        QTest::newRow("UTF-16 LE BOM") << QByteArray("\xFF\xFE"
                                                     "a\0;\0\xFC\0\r\0\n\0b\0",
                                                     14)
                                       << QStringList{QStringLiteral("a;ü"), "b"};
        QTest::newRow("UTF-16 BE BOM")
            << QByteArray("\xFE\xFF\0a\0;\0\xFC\0\n\0b", 12) << QStringList{QStringLiteral("a;ü"), "b"};
    }
    void decoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, lines);
        QCOMPARE(decodeManifest(body), lines);
    }

    // Each published part is parsed as a number, and parts are compared from first to last, so the
    // first unequal part decides. Text that is not a number, or is empty, counts as 0, which makes
    // 1.x.0.0 equal to 1.0.0.0.
    void comparison_data()
    {
        QTest::addColumn<QStringList>("published");
        QTest::addColumn<Version>("running");
        QTest::addColumn<int>("order");
        const int older = int(VersionOrder::Older), equal = int(VersionOrder::Equal),
                  newer = int(VersionOrder::Newer);
        QTest::newRow("equal") << QStringList{"1", "2", "3", "4"} << Version{1, 2, 3, 4} << equal;
        QTest::newRow("build higher") << QStringList{"1", "0", "0", "1"} << Version{1, 0, 0, 0} << newer;
        QTest::newRow("major higher, rest lower")
            << QStringList{"2", "0", "0", "0"} << Version{1, 9, 9, 9} << newer;
        // The first part already decides here: 1 < 2, so the higher second part 5 does not matter.
        QTest::newRow("1.5.0.0 is older than 2.0.0.0")
            << QStringList{"1", "5", "0", "0"} << Version{2, 0, 0, 0} << older;
        QTest::newRow("numbers, not text: 10 > 9")
            << QStringList{"1", "10", "0", "0"} << Version{1, 9, 0, 0} << newer;
        QTest::newRow("part not a number counts 0")
            << QStringList{"1", "x", "0", "0"} << Version{1, 0, 0, 0} << equal;
        QTest::newRow("empty part counts 0")
            << QStringList{"0", "", "0", "1"} << Version{0, 0, 0, 0} << newer;
        QTest::newRow("no version read: anything above 0")
            << QStringList{"0", "0", "0", "1"} << Version{0, 0, 0, 0} << newer;
    }
    void comparison()
    {
        QFETCH(QStringList, published);
        QFETCH(Version, running);
        QFETCH(int, order);
        // The enum is compared as int so the expected order can sit in an int column.
        QCOMPARE(int(compareVersion(published, running)), order);
    }

    // Rows give the manifest lines, the running version, the dialog answers returned in turn, and
    // the expected status lines, dialog count, stored preference and opened addresses. Per the
    // rows, answer 100 opens the address and stores today. 101 skips and stores today, 102 stores
    // today plus seven days (20260317), and 103 stores 0. A cancelled (2) or unshown (0) dialog
    // reports skipped and stores today.
    void analysis_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Version>("running");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("opened");
        const Version v1{1, 0, 0, 0};
        // Line template name;version;address, with %1 filled by the published version.
        const QString line = P + ";%1;" + Url;

        QTest::newRow("same version") << QStringList{line.arg("1.0.0.0")} << v1 << QList<int>{}
                                      << QStringList{analyzing, latest} << 0 << 20260310 << QStringList{};
        QTest::newRow("newer, download")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{100} << QStringList{analyzing, newer} << 1
            << 20260310 << QStringList{Url};
        QTest::newRow("newer, skip this time")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{101}
            << QStringList{analyzing, newer, skipped} << 1 << 20260310 << QStringList{};
        QTest::newRow("newer, skip for 1 week")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{102}
            << QStringList{analyzing, newer, skipped} << 1 << 20260317 << QStringList{};
        QTest::newRow("newer, never ask again")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{103}
            << QStringList{analyzing, newer, skipped} << 1 << 0 << QStringList{};
        QTest::newRow("newer, dialog cancelled")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{2}
            << QStringList{analyzing, newer, skipped} << 1 << 20260310 << QStringList{};
        QTest::newRow("newer, dialog not shown")
            << QStringList{line.arg("1.0.0.1")} << v1 << QList<int>{0}
            << QStringList{analyzing, newer, skipped} << 1 << 20260310 << QStringList{};
        QTest::newRow("older, parts as written")
            << QStringList{line.arg("0.9.0.00")} << v1 << QList<int>{}
            << QStringList{analyzing, noNewer("0.9.0.00")} << 0 << 20260310 << QStringList{};
        QTest::newRow("1.5.0.0 against running 2.0.0.0")
            << QStringList{line.arg("1.5.0.0")} << Version{2, 0, 0, 0} << QList<int>{}
            << QStringList{analyzing, noNewer("1.5.0.0")} << 0 << 20260310 << QStringList{};
        QTest::newRow("part not a number")
            << QStringList{line.arg("0.x.0.0")} << v1 << QList<int>{}
            << QStringList{analyzing, noNewer("0.x.0.0")} << 0 << 20260310 << QStringList{};
        // A heading line has no program name, so it is passed over without a status line of its
        // own.
        QTest::newRow("heading line first")
            << QStringList{"Program;Version;Download", line.arg("1.0.0.0")} << v1 << QList<int>{}
            << QStringList{analyzing, latest} << 0 << 20260310 << QStringList{};
        // A line with two fields reports wrong file format, and since no other line matches, the
        // run ends with not found and nothing is stored.
        QTest::newRow("two fields") << QStringList{P + ";1.0.0.0"} << v1 << QList<int>{}
                                    << QStringList{analyzing, wrongFile, notFound} << 0 << NoneStored
                                    << QStringList{};
        // A line with four fields is reported but does not stop the analysis; the next line is
        // still matched.
        QTest::newRow("four fields, later lines still read")
            << QStringList{line.arg("1.0.0.0") + ";x", line.arg("1.0.0.0")} << v1 << QList<int>{}
            << QStringList{analyzing, wrongFile, latest} << 0 << 20260310 << QStringList{};
        // A version with three parts ends the analysis with wrong version format and stores
        // nothing.
        QTest::newRow("three version parts")
            << QStringList{line.arg("1.0.1")} << v1 << QList<int>{} << QStringList{analyzing, wrongVersion}
            << 0 << NoneStored << QStringList{};
        QTest::newRow("short name only")
            << QStringList{"Corvane;9.0.0.0;" + Url} << v1 << QList<int>{} << QStringList{analyzing, notFound}
            << 0 << NoneStored << QStringList{};
        QTest::newRow("name in other case")
            << QStringList{P.toLower() + ";9.0.0.0;" + Url} << v1 << QList<int>{}
            << QStringList{analyzing, notFound} << 0 << NoneStored << QStringList{};
        // The program name only has to appear within the first field, so text around it is
        // accepted.
        QTest::newRow("long name with text around")
            << QStringList{"New " + P + " (Linux);1.0.0.0;" + Url} << v1 << QList<int>{}
            << QStringList{analyzing, latest} << 0 << 20260310 << QStringList{};
        // A quoted first field may contain a semicolon; the quoted text counts as one field,
        // leaving three fields in all.
        QTest::newRow("quoted name with a semicolon")
            << QStringList{"\"" + P + ";beta\";1.0.0.1;" + Url} << v1 << QList<int>{101}
            << QStringList{analyzing, newer, skipped} << 1 << 20260310 << QStringList{};
        // Each matching newer line asks its own dialog: the first is skipped and the second
        // downloads, so analysis continues after a skip, and the non-matching middle line adds no
        // status.
        QTest::newRow("two newer lines, two dialogs")
            << QStringList{line.arg("1.1.0.0"), "Other;9.9.9.9;x", line.arg("1.2.0.0")} << v1
            << QList<int>{101, 100} << QStringList{analyzing, newer, skipped, newer} << 2 << 20260310
            << QStringList{Url};
        // With no lines at all, only not found is reported and nothing is stored.
        QTest::newRow("empty manifest")
            << QStringList{} << v1 << QList<int>{} << QStringList{analyzing, notFound} << 0 << NoneStored
            << QStringList{};
        // Blank or whitespace-only lines are skipped rather than reported as a wrong format.
        QTest::newRow("trailing blank line passed over")
            << QStringList{line.arg("1.0.0.0"), ""} << v1 << QList<int>{} << QStringList{analyzing, latest}
            << 0 << 20260310 << QStringList{};
        QTest::newRow("line of blanks only passed over")
            << QStringList{line.arg("1.0.0.0"), "  \t "} << v1 << QList<int>{}
            << QStringList{analyzing, latest} << 0 << 20260310 << QStringList{};
    }
    void analysis()
    {
        QFETCH(QStringList, lines);
        QFETCH(Version, running);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, statuses);
        QFETCH(int, dialogs);
        QFETCH(int, stored);
        QFETCH(QStringList, opened);
        // The running version is a global, set per row before the analysis reads it.
        ProgramVersion = running;
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = answers;
        RecordingBrowser &browser = m_test->browser;
        // Created before the analysis so it captures every status line written during it.
        UpdateStatusLog status;

        analyzeManifest(lines);

        QCOMPARE(status.lines, statuses);
        QCOMPARE(boxes.asked.size(), dialogs);
        // Reads back what the analysis stored, or NoneStored when it wrote nothing.
        QCOMPARE(storedPreference(), stored);
        QStringList urls;
        // URLs are turned into strings so the expected column can be a plain QStringList.
        for (const QUrl &u : browser.opened)
            urls << u.toString();
        QCOMPARE(urls, opened);
    }

    // Checks the exact caption, texts, icon and four button labels of the new-version dialog;
    // answer 101 closes it without opening the browser.
    void newVersionDialog()
    {
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = {101};
        analyzeManifest({P + ";2.0.0.0;" + Url});
        QCOMPARE(boxes.asked.size(), 1);
        const auto &d = boxes.asked.first();
        QCOMPARE(d.caption, QStringLiteral("Corvane: New version found"));
        QCOMPARE(d.title, QStringLiteral("New Corvane app version is available."));
        QCOMPARE(d.text, QStringLiteral("Do you want to download it?"));
        QCOMPARE(d.icon, Dialogs::Icon::Information);
        QCOMPARE(d.buttons,
                 (QStringList{"Yes, download", "Skip this time", "Skip for 1 week", "Never ask again"}));
    }

    // Two ways the browser step can fail: a file address even though the browser would open, and a
    // web address the browser refuses.
    void browserFailureEndsTheAnalysis_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << true;
        QTest::newRow("browser does not open") << Url << false;
    }
    // After answer 100 on the first line, a failed open throws runtime_error out of
    // analyzeManifest. The last status is still newer, so the second line is never read, and
    // today's date is stored anyway.
    void browserFailureEndsTheAnalysis()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        RecordingDialogs &boxes = m_test->dialogs;
        boxes.answers = {100};
        RecordingBrowser &browser = m_test->browser;
        browser.opens = opens;
        UpdateStatusLog status;
        QString error;
        try {
            analyzeManifest({P + ";2.0.0.0;" + address, P + ";1.0.0.0;" + Url});
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, QStringLiteral("Could not open the default web browser."));
        QCOMPARE(status.last(), newer);   // the second line is never read
        QCOMPARE(storedPreference(), 20260310);
    }

    // Only http and https addresses with a host reach the browser, with the scheme matched in any
    // case; every other address throws the browser error without a browser call.
    void onlyWebAddressesReachTheBrowser_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << QStringLiteral("https://corvane.example/get") << true;
        QTest::newRow("http") << QStringLiteral("http://corvane.example/get?v=2") << true;
        QTest::newRow("scheme in capitals") << QStringLiteral("HTTPS://corvane.example/get") << true;
        QTest::newRow("file") << QStringLiteral("file:///usr/bin/xterm") << false;
        QTest::newRow("bare path") << QStringLiteral("/usr/bin/xterm") << false;
        QTest::newRow("windows program") << QStringLiteral("C:\\Windows\\System32\\calc.exe") << false;
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://corvane.example/get") << false;
        // https with an empty host is refused even though the scheme itself is allowed.
        QTest::newRow("no host") << QStringLiteral("https:///etc/passwd") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyWebAddressesReachTheBrowser()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        RecordingBrowser &browser = m_test->browser;
        bool threw = false;
        try {
            OpenInBrowser(address);
        } catch (const std::runtime_error &e) {
            threw = true;
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Could not open the default web browser."));
        }
        // Exactly one outcome per row: either the browser was called once or the error was thrown.
        QCOMPARE(threw, !opened);
        QCOMPARE(browser.opened.size(), opened ? 1 : 0);
    }
};

// Generates main, which creates the application object these tests run under.
QTEST_MAIN(UpdateManifestTest)
#include "tst_update_manifest.moc"

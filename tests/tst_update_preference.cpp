/*
 * Tests for the update preference: the yyyyMMdd date number from TodayAsNumber, adding days to
 * such numbers, and the rule that decides from a stored value and today whether to check. They
 * also cover reading and writing that value in a per-user INI file named after the last part of
 * UpdateRegistryKey. Each test gets a fresh TestPlatform whose settings folder is kept in
 * m_configDir, and init resets UpdateRegistryKey because several tests switch to a fresh key.
 * Later tests write malformed values straight into the file and expect ReadUpdatePreference to
 * throw, and expect an unwritable location to be reported through a dialog.
 */
#include <QtTest>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

#include "tests/support/test_platform.h"
#include "tests/support/update_recorders.h"
#include "tools/settings_store.h"
#include "update/check_flow.h"
#include "update/software_update_check.h"
#include "update/update_preference.h"

class UpdatePreferenceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPlatform> m_test;   // a settings folder of its own for every test
    // Folder the preference files go to during a test, taken from the fresh platform.
    QString m_configDir;
    // Counter behind freshKey, so each call yields a new key name within the run.
    int m_freshKeys = 0;

    // A key of its own, so no cached settings file can leak between cases.
    QString freshKey() { return QStringLiteral("Software\\ZKTcase%1").arg(++m_freshKeys); }

private slots:
    void initTestCase()
    {
        // Test mode moves the standard locations away from the user's real folders, so
        // usersStoreIsTheirConfigFile can create and remove its file.
        QStandardPaths::setTestModeEnabled(true);   // the user's own folder is ~/.qttest here
        pointUpdateCheckAtLoopback();
        ProgramName = QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud");
    }
    void init()
    {
        // Reset before every test because several tests replace the key with a fresh one.
        UpdateRegistryKey = QStringLiteral("Software\\ZKT");
        m_test = std::make_unique<TestPlatform>();
        m_configDir = m_test->settingsFolder();
    }
    void cleanup() { m_test.reset(); }

    // Dates become yyyyMMdd integers; for example, 29 February 2028 gives 20280229.
    void todayAsNumber_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("number");
        QTest::newRow("8 December 2025") << QDate(2025, 12, 8) << 20251208;
        QTest::newRow("new year 2026") << QDate(2026, 1, 1) << 20260101;
        QTest::newRow("leap day") << QDate(2028, 2, 29) << 20280229;
    }
    void todayAsNumber()
    {
        QFETCH(QDate, today);
        QFETCH(int, number);
        m_test->platform.today = [today] { return today; };
        QCOMPARE(TodayAsNumber(), number);
    }

    // With no pinned date, TodayAsNumber follows the system clock, checked against the same
    // formatting of the current date.
    void todayFollowsTheClock()
    {
        QCOMPARE(TodayAsNumber(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt());
    }

    // Seven days are added as calendar days when the number names a real date, so 28 December 2025
    // becomes 4 January 2026. A number that names no day, such as 20251235, just gets 7 added,
    // giving 20251242.
    void oneWeekLater_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("later");
        QTest::newRow("inside a month") << 20251208 << 20251215;
        QTest::newRow("across the year end (was 20251235)") << 20251228 << 20260104;
        QTest::newRow("across a leap February") << 20280225 << 20280303;
        QTest::newRow("no real day: plain arithmetic") << 20251235 << 20251242;
    }
    void oneWeekLater()
    {
        QFETCH(int, from);
        QFETCH(int, later);
        QCOMPARE(dateNumberPlusDays(from, 7), later);
    }

    // Only 1, or a date number strictly below today, leads to a check; -1, 0, other small values
    // and a date equal to or after today do not. Numbers that name no real day are still compared
    // as plain numbers, so 20261131 has passed on 20261201 but not on 20261130. A value before
    // 1900 never counts as a date.
    void decision_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("today");
        QTest::addColumn<bool>("checks");
        QTest::newRow("not decided") << -1 << 20260310 << false;
        QTest::newRow("never") << 0 << 20260310 << false;
        QTest::newRow("check") << 1 << 20260310 << true;
        QTest::newRow("other small value") << 2 << 20260310 << false;
        QTest::newRow("below -1") << -7 << 20260310 << false;
        QTest::newRow("date today") << 20260310 << 20260310 << false;
        QTest::newRow("date in the future") << 20260317 << 20260310 << false;
        QTest::newRow("date passed") << 20260309 << 20260310 << true;
        QTest::newRow("2 January 2026 on the 2nd") << 20260102 << 20260102 << false;
        QTest::newRow("2 January 2026 on the 3rd") << 20260102 << 20260103 << true;
        QTest::newRow("week skip from 2025 has passed") << 20251215 << 20260310 << true;
        QTest::newRow("1 January 2026 has passed") << 20260101 << 20260310 << true;
        QTest::newRow("names no day, passed") << 20251235 << 20260310 << true;
        QTest::newRow("names no day, not yet") << 20251235 << 20251231 << false;
        QTest::newRow("30 November + 1, passed") << 20261131 << 20261201 << true;
        QTest::newRow("30 November + 1, not yet") << 20261131 << 20261130 << false;
        QTest::newRow("names no day, above 2026") << 20261399 << 20280101 << true;
        QTest::newRow("before 1900") << 18991231 << 20260310 << false;
    }
    void decision()
    {
        QFETCH(int, stored);
        QFETCH(int, today);
        QFETCH(bool, checks);
        QCOMPARE(shouldCheckNow(stored, today), checks);
    }

    // Round trip across the full 32-bit range, including both extremes.
    void storedValuesComeBack_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("never") << 0;
        QTest::newRow("check") << 1;
        QTest::newRow("date") << 20260317;
        QTest::newRow("lowest") << std::numeric_limits<qint32>::min();
        QTest::newRow("highest") << std::numeric_limits<qint32>::max();
    }
    void storedValuesComeBack()
    {
        QFETCH(int, value);
        WriteUpdatePreference(value);
        qint32 read = -1;
        ReadUpdatePreference(read);
        QCOMPARE(read, value);
    }

    // Reading a missing value leaves the variable untouched and creates no file; only the first
    // write creates it, under the entry ProgramName followed by _UpdateAllowed.
    void readingCreatesNothingFirstWriteDoes()
    {
        UpdateRegistryKey = freshKey();
        // The file name uses only the part of the key after the last backslash, so a key ending in
        // ZKTcase3 gives ZKTcase3.conf.
        const QString file = m_configDir + QLatin1Char('/') +
                             UpdateRegistryKey.section(QLatin1Char('\\'), -1) + QStringLiteral(".conf");
        qint32 value = 42;
        ReadUpdatePreference(value);
        QCOMPARE(value, 42);
        QVERIFY2(!QFile::exists(file), qPrintable(file));

        WriteUpdatePreference(1);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud_UpdateAllowed")).toInt(), 1);
    }

    // What the entry installs: the user's own settings file in their
    // configuration folder, read without system-wide fallbacks.
    void usersStoreIsTheirConfigFile()
    {
        const QString key = freshKey();
        const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QLatin1Char('/') + key.section(QLatin1Char('\\'), -1) + QStringLiteral(".conf");
        // Removed first so a file left by an earlier run cannot break the absence check, and
        // removed again at the end.
        QFile::remove(file);
        const auto store = userSettingsStore();
        // A missing value reads as an empty optional rather than a default, and reading creates no
        // file.
        QVERIFY(!store->value(key, QStringLiteral("x")).has_value());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(store->setValue(key, QStringLiteral("x"), 20260317), SettingsStore::Written::Done);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(store->value(key, QStringLiteral("x")).value_or(QVariant()).toInt(), 20260317);
        QFile::remove(file);
    }

    // A value written under the short program name goes to a different entry, so reading with the
    // long name still finds nothing.
    void shortNameIsNeverRead()
    {
        ProgramName = QStringLiteral("Corvane");
        WriteUpdatePreference(0);
        ProgramName = QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud");
        qint32 value = -1;
        ReadUpdatePreference(value);
        QCOMPARE(value, -1);
    }

    // Stored text must be a whole 32-bit integer. Words, trailing text, fractions, empty text,
    // lists, the short byte array and an invalid value give the invalid data type error. Numbers
    // beyond 32 bits and the longer byte array give the failed to get data error.
    void storedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("error");
        const QString invalid =
            QStringLiteral("Invalid data type for 'Corvane_for_Palvo_Zivaz_Uvezud_UpdateAllowed'");
        const QString tooLong =
            QStringLiteral("Failed to get data for 'Corvane_for_Palvo_Zivaz_Uvezud_UpdateAllowed'");
        QTest::newRow("integer") << QByteArray("20260317") << 20260317 << QString();
        QTest::newRow("lowest integer")
            << QByteArray("-2147483648") << std::numeric_limits<int>::min() << QString();
        QTest::newRow("word") << QByteArray("abc") << 0 << invalid;
        QTest::newRow("number with text") << QByteArray("12abc") << 0 << invalid;
        QTest::newRow("fraction") << QByteArray("1.5") << 0 << invalid;
        QTest::newRow("empty") << QByteArray("") << 0 << invalid;
        QTest::newRow("list") << QByteArray("1, 2") << 0 << invalid;
        QTest::newRow("above 32 bits") << QByteArray("5000000000") << 0 << tooLong;
        QTest::newRow("above 64 bits") << QByteArray("99999999999999999999999") << 0 << tooLong;
        QTest::newRow("long bytes") << QByteArray("@ByteArray(abcdefgh)") << 0 << tooLong;
        QTest::newRow("short bytes") << QByteArray("@ByteArray(ab)") << 0 << invalid;
        QTest::newRow("an invalid value") << QByteArray("@Invalid()") << 0 << invalid;
    }
    void storedText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QFETCH(QString, error);
        UpdateRegistryKey = freshKey();
        QFile file(m_configDir + QLatin1Char('/') + UpdateRegistryKey.section(QLatin1Char('\\'), -1) +
                   QStringLiteral(".conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as raw INI text so ReadUpdatePreference sees the value exactly as typed, not as
        // QSettings would encode it.
        file.write("[General]\nCorvane_for_Palvo_Zivaz_Uvezud_UpdateAllowed=" + text + "\n");
        file.close();

        qint32 read = -1;
        QString thrown;
        try {
            ReadUpdatePreference(read);
        } catch (const std::runtime_error &e) {
            thrown = QString::fromUtf8(e.what());
        }
        QCOMPARE(thrown, error);
        // On an error the target keeps its -1, so in these rows a failed read assigns nothing.
        QCOMPARE(read, error.isEmpty() ? value : -1);
    }

    // A stored text yes makes runUpdateCheck throw right after its first status line, before any
    // dialog is shown.
    void badStoredValueEndsTheCheck()
    {
        QSettings(preferenceFile(m_configDir), QSettings::IniFormat)
            .setValue(updatePreferenceName(), QStringLiteral("yes"));
        RecordingDialogs &dialogs = m_test->dialogs;
        UpdateStatusLog status;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runUpdateCheck());
        QCOMPARE(status.lines, QStringList{QStringLiteral("Update: Reading perferences...")});
        QVERIFY(dialogs.calls.isEmpty());
    }

    void unwritableStoreIsReportedAndTheCallerGoesOn()
    {
        UpdateRegistryKey = freshKey();
        // A folder where the settings file should be: neither opened nor created.
        QVERIFY(QDir(m_configDir)
                    .mkpath(UpdateRegistryKey.section(QLatin1Char('\\'), -1) + QStringLiteral(".conf")));
        RecordingDialogs &dialogs = m_test->dialogs;
        // The failed write shows a plain dialog and does not throw, so the caller goes on; a later
        // read then finds nothing.
        WriteUpdatePreference(1);
        QCOMPARE(dialogs.calls, QStringList{QStringLiteral(
                                    "plain: Failed to create or open the registry key for writing.")});
        qint32 value = -1;
        ReadUpdatePreference(value);
        QCOMPARE(value, -1);
    }
};

// Generates main for this test class.
QTEST_MAIN(UpdatePreferenceTest)
#include "tst_update_preference.moc"

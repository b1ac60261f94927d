/*
 * Checks the main window and the application shell against a test platform. It covers the caption
 * built from the program version, the fields of a freshly built form, and what CloseComPort does
 * to the reading check box, the display and an open port. It also covers releasing the serial
 * handle when the window is destroyed, the wording of error reports, exceptions from event
 * handlers reaching the recording dialogs, and the one-shot start-up timer. Most tests build the
 * form through WindowFixture and inspect its platform's channel and dialogs afterwards. Some tests
 * write globals (ProgramVersionStr, ProgramName, the Terminating flag), so each sets what it
 * reads, and cleanup resets the flag.
 */
#include <QCheckBox>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtTest>
#include <stdexcept>

#include "app/application.h"
#include "app/colors.h"
#include "app/main_form.h"
#include "link/serial_channel.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/main_form_probe.h"
#include "tests/support/update_recorders.h"
#include "tests/support/window_fixture.h"
#include "tools/terminating.h"
#include "update/software_update_check.h"
#include "update/update_preference.h"

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at separate test locations, so anything this run stores
    // under the standard paths stays out of the user's own directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Closing the window in destroyingTheWindowLeavesNoPortOpen makes ApplicationTerminating()
    // true; resetting the singleton after every test keeps later tests from starting in a
    // terminating state.
    void cleanup() { Terminating::instance().set(false); }

    // The rows cover a normal four-part version, an empty one and wide fields: the caption must
    // carry the string exactly as given.
    void captionCarriesTheVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("version 1.0.0.0") << "1.0.0.0";
        QTest::newRow("no version record") << "";
        QTest::newRow("wide numbers") << "65535.0.12.3";
    }

    void captionCarriesTheVersion()
    {
        QFETCH(QString, version);
        // The caption is built from this global when the form is constructed, so it must be set
        // before WindowFixture builds the window.
        ProgramVersionStr = version;
        WindowFixture form;
        QCOMPARE(form->windowTitle(), QStringLiteral("Corvane for Palvo Asnychronous Serial (UART) (Ver: ") +
                                          version + QStringLiteral(")"));
    }

    void captionOfAProgramFileWithoutVersion()
    {
        // The file holds text but no version record, so reading it leaves an empty version and the
        // caption ends in an empty bracket.
        QTemporaryFile plain;
        QVERIFY(plain.open());
        plain.write("not a program");
        // Closed so the bytes are written out before ReadProgramVersionFrom opens the file by its
        // name.
        plain.close();
        ReadProgramVersionFrom(plain.fileName());
        WindowFixture form;
        // QVERIFY2 prints the actual caption when the ending does not match.
        QVERIFY2(form->windowTitle().endsWith(QLatin1String(" (Ver: )")), qPrintable(form->windowTitle()));
    }

    void formCreateState()
    {
        // Built straight from a TestPlatform, so the constructor's own timer settings can be
        // checked.
        TestPlatform test;
        TMainForm form(test.platform);
        // Stopped first so the start-up check, due after 10 s, cannot run while the fields are
        // compared.
        form.tmrStartup->stop();
        QCOMPARE(form.ComID, INVALID_HANDLE_VALUE);
        QCOMPARE(form.Enkoder_CPR, 1);
        QCOMPARE(form.Multiturn, quint8(0));
        QCOMPARE(form.kot, 0.0f);
        QCOMPARE(form.commandIndex(), quint8(0));
        QCOMPARE(form.rxBuffer(), QByteArray());
        QCOMPARE(form.bufDisp(), quint8(0));
        QCOMPARE(form.temperatura(), qint16(0));
        QCOMPARE(form.prebrana_serijska, QByteArray());
        QCOMPARE(form.prebran_ident, QByteArray());
        QCOMPARE(form.FWverzijaStr, QByteArray());
        QCOMPARE(form.resolucija_bitov, quint8(0));
        QCOMPARE(form.Singleturn_maska, 0u);
        QCOMPARE(form.MTST_value, qint64(0));
        QCOMPARE(form.ST_value, 0);
        QCOMPARE(form.MT_value, qint16(0));
        QCOMPARE(form.Encoder_Error, false);
        QCOMPARE(ProgramName, QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud"));
        // Construction starts InitTimer at 200 ms; it is stopped after the check so the port
        // search does not run behind the test.
        QVERIFY(form.InitTimer->isActive());
        QCOMPARE(form.InitTimer->interval(), 200);
        form.InitTimer->stop();
        // The update check's status line lands in the window.
        StatusCallback(QStringLiteral("Checking..."));
        QCOMPARE(form.lblSWupdateCheckStatus->text(), QStringLiteral("Checking..."));
    }

    // The check box's handler runs only when the box really changes.
    void closeComPortStopsPollingThroughTheBox_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("reading on") << true;
        QTest::newRow("reading off") << false;
    }

    void closeComPortStopsPollingThroughTheBox()
    {
        QFETCH(bool, checked);
        WindowFixture form;
        // Set before the counter is connected, so only a toggle caused by CloseComPort is counted.
        form->cbBeriEnkoder->setChecked(checked);
        // Index 3 is a marker: it stays 3 unless the box's handler runs, and the handler leaves it
        // at 1.
        TMainFormProbe::setCommandIndex(*form, 3);
        int handlerRuns = 0;
        connect(form->cbBeriEnkoder, &QCheckBox::toggled, this, [&] { ++handlerRuns; });

        form->CloseComPort();

        QVERIFY(!form->cbBeriEnkoder->isChecked());
        QVERIFY(!form->TimerBeriEnkoder->isActive());
        // Checked: CloseComPort unchecks the box, one toggle, the handler runs and sets index 1.
        // Unchecked: setChecked(false) changes nothing, so the count stays 0 and the index stays
        // 3.
        QCOMPARE(handlerRuns, checked ? 1 : 0);
        QCOMPARE(form->commandIndex(), quint8(checked ? 1 : 3));
    }

    void closeComPortResetsTheDisplayOnly()
    {
        WindowFixture form;
        // These values are ones the reset must not touch; they are compared again after the loop.
        form->pnlAError->setColor(clrRed);
        form->pnlAbsPosMT->show();
        form->kot = 45.0f;
        form->ST_value = 2048;
        form->prebran_ident = "PAL-UART-14B-MT";
        form->lblRxBuffer1->setText(QStringLiteral("1 -> 31 00 03"));

        for (int round = 0; round < 2; ++round) {   // any number of times, no port open
            form->CloseComPort();
            QCOMPARE(form->lblTempAsic_C->text(), QStringLiteral("- - - - -"));
            QCOMPARE(form->pnlAbsPosDeg->text(), QStringLiteral("not connected"));
            QCOMPARE(form->pnlAbsPosCnt->text(), QStringLiteral("- - - - -"));
            QCOMPARE(form->pnlAbsPosMT->text(), QStringLiteral("- - - - -"));
            QCOMPARE(form->lblAselfCalResult->text(), QStringLiteral("..."));
            QCOMPARE(form->lblEncoderInfo->text(), QStringLiteral("Encoder information..."));
            QCOMPARE(form->lblEncoderInfo2->text(), QString());
            // No port was ever opened, so ComID stays invalid and a second call must not fail.
            QCOMPARE(form->ComID, INVALID_HANDLE_VALUE);
            QVERIFY(form->rgBaudrate->isEnabled());
        }
        QCOMPARE(form->pnlAError->color(), clrRed);
        QVERIFY(form->pnlAbsPosMT->isVisibleTo(form.get()));
        QCOMPARE(form->kot, 45.0f);
        QCOMPARE(form->ST_value, 2048);
        QCOMPARE(form->prebran_ident, QByteArray("PAL-UART-14B-MT"));
        QCOMPARE(form->lblRxBuffer1->text(), QStringLiteral("1 -> 31 00 03"));
        QVERIFY(!form->InitTimer->isActive());   // no new search from here
    }

    void closeComPortClosesAnOpenPort()
    {
        SimFixture sim;
        QVERIFY(sim.ok());
        WindowFixture form;
        // The channel belongs to the fixture's platform, so the window and the test reach the same
        // handle.
        SerialChannel &channel = form.test.channel();
        QVERIFY(channel.open(sim.portPath()));
        // Handing the channel's handle to ComID makes the port the form's own, so CloseComPort
        // closes it through that channel.
        form->ComID = channel.handle();
        QVERIFY(form->ComID != INVALID_HANDLE_VALUE);

        form->CloseComPort();
        QCOMPARE(form->ComID, INVALID_HANDLE_VALUE);
        QCOMPARE(channel.handle(), INVALID_HANDLE_VALUE);
        // Free again: another program could take it now.
        QVERIFY(channel.open(sim.portPath()));
        channel.close();
    }

    // Window closed while the search or the polling holds the port.
    void destroyingTheWindowLeavesNoPortOpen_data()
    {
        // False closes the window once the search holds the port; true waits until polling has
        // started, which needs the search to reach the last rate.
        QTest::addColumn<bool>("waitForPolling");
        QTest::newRow("during the search") << false;
        QTest::newRow("while polling") << true;
    }

    void destroyingTheWindowLeavesNoPortOpen()
    {
        QFETCH(bool, waitForPolling);
        palvo::SimConfig config;
        config.baud = 921600;   // the last rate searched: the search takes a while
        SimFixture sim(config);
        QVERIFY(sim.ok());
        // Gives the window's search the simulator's port to find.
        WindowFixture form({sim.portEntry()});
        SerialChannel &channel = form.test.channel();
        form->InitTimer->start();
        form->show();
        if (waitForPolling)
            QTRY_VERIFY_WITH_TIMEOUT(form->cbBeriEnkoder->isChecked(), 15000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(channel.handle() != INVALID_HANDLE_VALUE, 5000);

        form->close();
        QVERIFY(ApplicationTerminating());
        // Resetting the fixture's pointer destroys the window while the port may still be held;
        // its destructor must leave the channel's handle invalid.
        form.form.reset();
        QCOMPARE(channel.handle(), INVALID_HANDLE_VALUE);
    }

    void errorReportText_data()
    {
        // A message ending in a letter, a digit, a slash or a non-ASCII character gains a full
        // stop; one ending in '.', '-', '!' or a blank keeps its text; empty stays empty. The
        // numbers in the row names are ASCII codes around the full stop.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << "Range check error"
                                                 << "Range check error.";
        QTest::newRow("digit gets a full stop") << "Error 1"
                                                << "Error 1.";
        QTest::newRow("slash (47) gets one") << "a/"
                                             << "a/.";
        QTest::newRow("full stop (46) stays") << "Done."
                                              << "Done.";
        QTest::newRow("hyphen (45) stays") << "x-"
                                           << "x-";
        QTest::newRow("exclamation stays") << "Stop!"
                                           << "Stop!";
        QTest::newRow("blank stays") << "trailing "
                                     << "trailing ";
        QTest::newRow("non-ASCII gets one")
            << QStringLiteral("Temperatur °") << QStringLiteral("Temperatur °.");
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }

    void errorReportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // Written with :: because this test slot has the same name as the global function.
        QCOMPARE(::errorReportText(message), shown);
    }

    // An index error in a timer's handler ends that handler in the error box,
    // and the program carries on.
    void exceptionInAHandlerReachesTheReport()
    {
        WindowFixture form;
        // Index 9 makes the next timer tick's handler throw a range error, which the shell turns
        // into the error box instead of ending the program.
        TMainFormProbe::setCommandIndex(*form, 9);
        form->TimerBeriEnkoder->start();
        // The recording dialogs keep each box as a string: its kind, a colon, then the report
        // text.
        QTRY_VERIFY_WITH_TIMEOUT(!form.test.dialogs.calls.isEmpty(), 5000);
        form->TimerBeriEnkoder->stop();
        QCOMPARE(form.test.dialogs.calls.first(), QStringLiteral("error: Range check error."));

        bool later = false;
        // A zero-delay single shot that still runs shows the event loop carries on after the
        // exception.
        QTimer::singleShot(0, this, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
        QVERIFY(form->isEnabled());
    }

    void exceptionFromAnyEventReachesTheReport()
    {
        TestPlatform test;
        // The throw comes from a plain queued lambda, not a form handler, and must still reach the
        // same report with a full stop added.
        QTimer::singleShot(0, this, [] { throw std::runtime_error("Division by zero"); });
        QTRY_COMPARE_WITH_TIMEOUT(test.dialogs.calls, QStringList{"error: Division by zero."}, 5000);
    }

    // The start-up timer fires once, switches itself off and runs the check,
    // which reports through the window's status label; it never runs again.
    void startupTimerRunsTheCheckOnce()
    {
        pointUpdateCheckAtLoopback();
        ProgramName = QStringLiteral("Corvane_for_Palvo_Zivaz_Uvezud");
        TestPlatform test;
        WriteUpdatePreference(0);   // "never": the check ends before any network step
        auto form = std::make_unique<TMainForm>(test.platform);
        form->InitTimer->stop();
        // The constructor schedules the check 10 s out; restarting at 20 ms keeps the wait short
        // but still goes through the timer's own timeout.
        QCOMPARE(form->tmrStartup->interval(), 10000);
        QVERIFY(form->tmrStartup->isActive());
        form->tmrStartup->start(20);

        QTRY_COMPARE_WITH_TIMEOUT(form->lblSWupdateCheckStatus->text(),
                                  QStringLiteral("Update check skipped."), 5000);
        // The handler stopped its own timer, so the timer is inactive after the first run.
        QVERIFY(!form->tmrStartup->isActive());
        form->setStatusText(QString());
        // Label cleared and timer restarted by hand: if the handler ran the check again, the label
        // would read the skipped message within 200 ms, but it stays empty.
        form->tmrStartup->start(20);
        QTest::qWait(200);
        QCOMPARE(form->lblSWupdateCheckStatus->text(), QString());
        QCOMPARE(test.dialogs.calls, QStringList());
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget is built; qExec then runs the private
    // slots in the order they are declared.
    CorvaneApplication app(argc, argv);
    SetApplicationTitle(CorvaneTitle);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell.moc"

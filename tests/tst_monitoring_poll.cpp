// The polling cycle against the encoder simulator on a pseudo-terminal.
#include <QtTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <memory>

#include "app/main_form.h"
#include "app/widgets.h"
#include "link/serial_channel.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/main_form_probe.h"
#include "tests/support/window_fixture.h"

namespace {

using Window = WindowFixture;

// Mean gap in ms between the first `count` logged bytes.
double meanGapMs(const std::vector<palvo::LoggedByte> &log, size_t count)
{
    // Returns -1 when fewer than `count` bytes were logged or fewer than two are asked for, so the
    // callers' range checks fail and the division never sees a zero.
    if (log.size() < count || count < 2)
        return -1;
    // The span from the first to the count-th byte, spread over count-1 gaps: 11 bytes logged from
    // 0 ms to 500 ms give 50 ms.
    return (log[count - 1].ms - log[0].ms) / double(count - 1);
}

}   // namespace

// Each test builds its own Window and, where it needs a port, its own SimFixture, so no form or
// simulator state carries from one test to the next.
class MonitoringPollTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves QStandardPaths to test-only locations, so the form's stored settings stay
    // apart from the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs the polling test once with the simulator reporting turns and once without.
    void commandsTakeTurnsAndFollowTheShaft_data()
    {
        QTest::addColumn<bool>("multiturn");
        QTest::newRow("multiturn") << true;
        QTest::newRow("single-turn") << false;
    }

    void commandsTakeTurnsAndFollowTheShaft()
    {
        QFETCH(bool, multiturn);
        palvo::SimConfig config;
        config.multiturn = multiturn;
        SimFixture fx(config);
        QVERIFY(fx.ok());
        // 4096 counts shows as 90.00°, so one turn is 16384 counts. The temperature 253 shows as
        // 25.3 °C, so it is held in tenths of a degree.
        fx.sim().setPosition(4096);
        fx.sim().setTurns(-3);
        fx.sim().setTemperature(253);
        Window w;
        TMainForm &f = *w.form;
        QVERIFY(w.attach(fx, multiturn));

        // Cleared before polling starts so that received() holds only what the cycle sends.
        fx.sim().clearLog();
        f.cbBeriEnkoder->setChecked(true);
        // Nine bytes mean two full rounds and one more command have gone out before the first
        // eight are compared. The cycle sends 1, 3, d and t in turn, then starts over.
        QTRY_VERIFY_WITH_TIMEOUT(fx.sim().received().size() >= 9, 10000);
        QCOMPARE(QString::fromStdString(fx.sim().received()).left(8), QStringLiteral("13dt13dt"));
        QTRY_COMPARE_WITH_TIMEOUT(f.pnlAbsPosCnt->text(), QStringLiteral("4096"), 5000);
        QCOMPARE(f.pnlAbsPosDeg->text(), QStringLiteral("90.00 \u00b0"));
        // In single-turn mode the turn count shows 0 although the simulator holds -3.
        QCOMPARE(f.pnlAbsPosMT->text(), multiturn ? QStringLiteral("-3") : QStringLiteral("0"));
        QTRY_COMPARE_WITH_TIMEOUT(f.lblTempAsic_C->text(), QStringLiteral("Temp: 25.3 \u00b0C"), 5000);

        // 12288 counts is three quarters of a turn, 270°. The check on kot shows the form keeps
        // the same angle as a float.
        fx.sim().setPosition(12288);
        QTRY_COMPARE_WITH_TIMEOUT(f.pnlAbsPosDeg->text(), QStringLiteral("270.00 \u00b0"), 5000);
        QCOMPARE(f.kot, 270.0f);
        // Any dialog raised while polling fails the test, and the message lists every call.
        QVERIFY2(w.test.dialogs.calls.isEmpty(), qPrintable(w.test.dialogs.calls.join("; ")));
    }

    // What the text of the box, as typed and before the box corrects it, does
    // to the interval: a whole number from 1 up applies as it stands, a text
    // that is no number reads as the lower limit, zero and below keep the last
    // valid interval.
    void typedTextSetsTheInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("interval");
        QTest::newRow("100") << "100" << 100;
        QTest::newRow("below the limit, applies as typed") << "7" << 7;
        QTest::newRow("zero keeps the last") << "0" << 70;
        QTest::newRow("negative keeps the last") << "-5" << 70;
        QTest::newRow("empty reads as 10") << "" << 10;
    }

    void typedTextSetsTheInterval()
    {
        QFETCH(QString, text);
        QFETCH(int, interval);
        Window w;
        TMainForm &f = *w.form;
        auto *editor = f.seDelay->findChild<QLineEdit *>();
        QVERIFY(editor);
        // A valid interval of 70 is set first, so the rows for zero and negative input have a
        // value to keep.
        editor->setText(QStringLiteral("70"));
        f.seDelayChange();
        editor->setText(text);
        f.seDelayChange();
        QCOMPARE(f.TimerBeriEnkoder->interval(), interval);
        // No row may leave the timer with an interval of zero or below.
        QVERIFY(f.TimerBeriEnkoder->interval() > 0);
    }

    // Keystrokes in the box itself: a number outside the limits applies as
    // typed until the box loses the focus, which brings it to the nearest limit.
    void typedKeysOutsideTheLimits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("whileTyped");
        QTest::addColumn<int>("afterFocusOut");
        QTest::newRow("above 1000") << 70 << "2000" << 2000 << 1000;
        QTest::newRow("below 10") << 70 << "5" << 5 << 10;
        // The lone minus is no number and reads as 10; -5 then keeps that.
        QTest::newRow("negative") << 70 << "-5" << 10 << 10;
        QTest::newRow("far above") << 70 << "99999" << 99999 << 1000;
        QTest::newRow("inside") << 70 << "250" << 250 << 250;
        // Brought back to the value it had: the box itself signals no change.
        QTest::newRow("below 10, back to 10") << 10 << "5" << 5 << 10;
        QTest::newRow("above 1000, back to 1000") << 1000 << "10000" << 10000 << 1000;
    }

    void typedKeysOutsideTheLimits()
    {
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(int, whileTyped);
        QFETCH(int, afterFocusOut);
        Window w;
        TMainForm &f = *w.form;
        // setValue alone must carry the value into the timer's interval.
        f.seDelay->setValue(start);
        QCOMPARE(f.TimerBeriEnkoder->interval(), start);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window()));
        f.seDelay->setFocus();
        // Selecting everything first makes the keys replace the start value instead of adding to
        // it.
        f.seDelay->selectAll();
        QTest::keyClicks(f.seDelay, keys);
        // cleanText still holds the keys as typed, even out of range, so the box has not corrected
        // them yet.
        QCOMPARE(f.seDelay->cleanText(), keys);
        QCOMPARE(f.TimerBeriEnkoder->interval(), whileTyped);

        // A synthetic focus-out makes the box fix its value, bringing it to the nearest limit,
        // without moving focus to another widget.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.seDelay, &out);
        QCOMPARE(f.seDelay->value(), afterFocusOut);
        QCOMPARE(f.TimerBeriEnkoder->interval(), afterFocusOut);
    }

    // 50 ms until the box is first changed, although it shows 30; then what is
    // typed into the box, keystroke by keystroke.
    void intervalFromTheSpinBox()
    {
        SimFixture fx;
        QVERIFY(fx.ok());
        Window w;
        TMainForm &f = *w.form;
        QVERIFY(w.attach(fx, true));
        QCOMPARE(f.seDelay->value(), 30);
        QCOMPARE(f.TimerBeriEnkoder->interval(), 50);

        fx.sim().clearLog();
        f.cbBeriEnkoder->setChecked(true);
        // Eleven logged bytes give ten gaps. The bounds of 40 to 150 ms leave room for scheduling
        // jitter around the 50 ms interval.
        QTRY_VERIFY_WITH_TIMEOUT(fx.sim().log().size() >= 11, 10000);
        f.cbBeriEnkoder->setChecked(false);
        const double atStart = meanGapMs(fx.sim().log(), 11);
        QVERIFY2(atStart > 40 && atStart < 150, qPrintable(QString::number(atStart)));

        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window()));
        f.seDelay->setFocus();
        f.seDelay->selectAll();
        QTest::keyClicks(f.seDelay, QStringLiteral("100"));
        QCOMPARE(f.TimerBeriEnkoder->interval(), 100);
        f.seDelay->selectAll();
        // Replacing 100 with 0 keeps 100, because zero keeps the last valid interval.
        QTest::keyClicks(f.seDelay, QStringLiteral("0"));
        QCOMPARE(f.TimerBeriEnkoder->interval(), 100);

        fx.sim().clearLog();
        f.cbBeriEnkoder->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(fx.sim().log().size() >= 6, 10000);
        f.cbBeriEnkoder->setChecked(false);
        const double typed = meanGapMs(fx.sim().log(), 6);
        // Six bytes give five gaps, expected near the typed 100 ms.
        QVERIFY2(typed > 85 && typed < 250, qPrintable(QString::number(typed)));

        // The arrows step by 10.
        f.seDelay->setValue(100);
        // The box is set to 100 first so that the step starts from a known value.
        f.seDelay->stepUp();
        QCOMPARE(f.TimerBeriEnkoder->interval(), 110);
    }

    void uncheckAndCheckRestartsAtIndexOne()
    {
        SimFixture fx;
        QVERIFY(fx.ok());
        Window w;
        TMainForm &f = *w.form;
        QVERIFY(w.attach(fx, true));
        f.cbBeriEnkoder->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(fx.sim().received().size() >= 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(f.commandIndex(), quint8(3), 5000);   // "d" is due next
        f.cbBeriEnkoder->setChecked(false);
        // After unchecking, the index is back at 1, the first command, so the restarted cycle
        // again begins 1 3 d t.
        QCOMPARE(f.commandIndex(), quint8(1));

        fx.sim().clearLog();
        f.cbBeriEnkoder->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(fx.sim().received().size() >= 4, 10000);
        f.cbBeriEnkoder->setChecked(false);
        QCOMPARE(QString::fromStdString(fx.sim().received()).left(4), QStringLiteral("13dt"));
    }

    // A port search in progress holds polling back.
    void noTransactionWhileSearching()
    {
        SimFixture fx;
        QVERIFY(fx.ok());
        Window w;
        TMainForm &f = *w.form;
        QVERIFY(w.attach(fx, true));
        // The probe sets the form's search flag directly. Calling the timer slot by hand must then
        // send nothing and leave the command index at 0.
        TMainFormProbe::searching(f) = true;
        fx.sim().clearLog();
        f.TimerBeriEnkoderTimer();
        TMainFormProbe::searching(f) = false;
        QCOMPARE(fx.sim().received(), std::string());
        QCOMPARE(f.commandIndex(), quint8(0));
    }

    void checkingWithoutAPortHandsBackToTheSearch()
    {
        Window w;
        TMainForm &f = *w.form;
        // With no port attached, checking the box undoes itself. The poll timer stays off and
        // InitTimer resumes the port search.
        f.cbBeriEnkoder->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!f.cbBeriEnkoder->isChecked(), 5000);
        QVERIFY(!f.TimerBeriEnkoder->isActive());
        QVERIFY(f.InitTimer->isActive());
        QCOMPARE(f.pnlAbsPosDeg->text(), QStringLiteral("not connected"));
    }

    // The encoder goes away while polling and comes back at the same path.
    void lostEncoderIsFoundAgain()
    {
        SimFixture fx;
        QVERIFY(fx.ok());
        fx.sim().setPosition(8192);
        // The window lists only the simulator's port, and every dialog raised during the search is
        // answered with 2.
        Window w({fx.portEntry()});
        TMainForm &f = *w.form;
        w.test.dialogs.defaultAnswer = 2;
        f.InitTimer->start();   // the real road: search, identify, poll
        QTRY_VERIFY_WITH_TIMEOUT(f.cbBeriEnkoder->isChecked(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(f.pnlAbsPosDeg->text(), QStringLiteral("180.00 \u00b0"), 5000);
        const float lastKot = f.kot;

        fx.sim().hangUp();
        // After the hang-up the form shows not connected, blanks the count and invalidates the
        // handle, but keeps the last angle in kot.
        QTRY_COMPARE_WITH_TIMEOUT(f.pnlAbsPosDeg->text(), QStringLiteral("not connected"), 5000);
        QVERIFY(!f.cbBeriEnkoder->isChecked());
        QCOMPARE(f.pnlAbsPosCnt->text(), QStringLiteral("- - - - -"));
        QCOMPARE(f.ComID, INVALID_HANDLE_VALUE);
        QCOMPARE(f.kot, lastKot);
        // The search is either queued on InitTimer or already running.
        QVERIFY(f.InitTimer->isActive() || TMainFormProbe::searching(f));

        // The position changes while the simulator is down, so 270° can only come from a fresh
        // read after the port is found again.
        fx.sim().setPosition(12288);
        QVERIFY(fx.sim().restart());
        QTRY_VERIFY_WITH_TIMEOUT(f.cbBeriEnkoder->isChecked(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.pnlAbsPosDeg->text(), QStringLiteral("270.00 \u00b0"), 5000);
    }
};

// QTEST_MAIN creates a full QApplication, which these tests need because they show widgets and
// send key and focus events.
QTEST_MAIN(MonitoringPollTest)
#include "tst_monitoring_poll.moc"

// A long run against an encoder that misbehaves: replies dropped, cut,
// extended, garbled, delayed, split into single bytes and followed by noise,
// the line hung up and brought back (with faults in the search and the
// identification that follow), while the window polls at 10 ms and runs a
// set-zero and a self-calibration. It checks what the user sees: the counts
// follow the shaft, "not connected" while the encoder is gone, polling back
// soon after it returns.
// CORVANE_SOAK_SECONDS sets the length (60 by default), CORVANE_SOAK_SEED the
// fault schedule, CORVANE_SOAK_MAX_GAP_MS the bound on the event loop's
// silences (1000 by default; each one over 400 ms is printed with what ran and
// what went over the line meanwhile), CORVANE_SOAK_RECOVERY_MS the bound on the time
// from the encoder's return to polling (2000 by default).
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "app/main_form.h"
#include "app/widgets.h"
#include "link/palvo_konstante.h"
#include "link/serial_channel.h"
#include "tests/support/main_form_probe.h"
#include "tests/support/window_fixture.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_doubles.h"

namespace {

// Counts the decoded replies: each one flips the communication lamp and
// repaints it on the spot.
class LampWatch : public QObject {
public:
    explicit LampWatch(Panel *lamp) : m_lamp(lamp) { lamp->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_lamp->color() != m_last) {
            m_last = m_lamp->color();
            ++flips;
            if (onFlip)
                onFlip();
        }
        return false;
    }
    qint64 flips = 0;
    std::function<void()> onFlip;

private:
    Panel *m_lamp;
    QColor m_last;
};

// The file descriptors of this process that lead to `device`.
int openHandlesTo(const QString &device)
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device)
            ++n;
    return n;
}

// Qt Test's watchdog ends a test function after five minutes; a longer soak
// gets its length and two minutes more, unless the caller set a bound.
const bool watchdogFitsTheSoak = [] {
    const int seconds = qEnvironmentVariableIntValue("CORVANE_SOAK_SECONDS");
    if (seconds > 0 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(seconds) + 120) * 1000));
    return true;
}();

}   // namespace

class SoakTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void faultyEncoder();

private:
    // What the window shows must come whole from one decoded reply.
    void checkShownValues(TMainForm &form);
    QStringList m_violations;
};

void SoakTest::checkShownValues(TMainForm &form)
{
    const QString counts = form.pnlAbsPosCnt->text();
    bool isNumber = false;
    const qint64 n = counts.toLongLong(&isNumber);
    if (isNumber) {
        if (n < 0 || n >= form.Enkoder_CPR)
            m_violations << QStringLiteral("count %1 outside one turn").arg(counts);
        const QString degrees = form.pnlAbsPosDeg->text();
        const QString expected = QLocale().toString(double(n * 360) / form.Enkoder_CPR, 'f', 2);
        if (!degrees.startsWith(expected))
            m_violations << QStringLiteral("count %1 shown with angle %2").arg(counts, degrees);
    }
    // Every traced reply is at least as long as its command's reply.
    for (const QLabel *trace : {form.lblRxBuffer1, form.lblRxBuffer2}) {
        for (const QString &line : trace->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const int arrow = line.indexOf(QStringLiteral(" -> "));
            if (line == trace->objectName())   // the caption it starts with
                continue;
            if (arrow != 1) {
                m_violations << QStringLiteral("trace line \"%1\"").arg(line);
                continue;
            }
            const char command = line.at(0).toLatin1();
            const qsizetype bytes = line.mid(arrow + 4).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
            for (int i = 1; i <= 4; ++i) {
                if (Palvo_konstante::CommandChars(i) == command &&
                    bytes < Palvo_konstante::ReplyLengths(form.Multiturn, i))
                    m_violations << QStringLiteral("short reply traced: \"%1\"").arg(line);
            }
        }
    }
}

void SoakTest::faultyEncoder()
{
    const int seconds = qEnvironmentVariableIsSet("CORVANE_SOAK_SECONDS")
                            ? qEnvironmentVariableIntValue("CORVANE_SOAK_SECONDS")
                            : 60;
    const quint32 seed = qEnvironmentVariableIsSet("CORVANE_SOAK_SEED")
                             ? qEnvironmentVariable("CORVANE_SOAK_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    qInfo("soak: %d s, seed %u", seconds, seed);
    QRandomGenerator random(seed);

    palvo::SimConfig config;
    config.multiturn = true;
    SimFixture fx(config);
    QVERIFY(fx.ok());
    fx.sim().setSpeed(3000);   // Speed, below
    fx.sim().setCalibration(1500, 0x1C);

    WindowFixture form({fx.portEntry()});
    RecordingDialogs &boxes = form.test.dialogs;
    form->InitTimer->start();
    form->show();
    form->seDelay->setValue(10);
    LampWatch lamp(form->pnlComm);

    QTRY_VERIFY_WITH_TIMEOUT(form->cbBeriEnkoder->isChecked(), 15000);
    QCOMPARE(form->TimerBeriEnkoder->interval(), 10);

    constexpr double Speed = 3000;   // counts per second
    QElapsedTimer clock;
    clock.start();
    // What the faults leave alone: a quiet spell, with no sequence, search or
    // reconnection in it, is where the shown values must follow the shaft.
    bool quiet = false;
    qint64 quietSince = 0, lastFlipMs = -1, lastSequenceMs = -1;
    qint64 quietTicks = 0, quietFlips = 0, shaftChecks = 0;
    qint64 restartAt = -1, worstRecovery = 0;
    bool recoveryPending = false, recoveryDisturbed = false;
    int recoveries = 0, searchFaults = 0;
    auto polling = [&] {
        return form->ComID != INVALID_HANDLE_VALUE && !TMainFormProbe::searching(*form) &&
               !TMainFormProbe::sequenceRunning(*form) && form->cbBeriEnkoder->isChecked();
    };
    auto quietPolling = [&] {
        const qint64 now = clock.elapsed();
        return quiet && now - quietSince > 100 && polling() && now - lastSequenceMs > 100;
    };
    lamp.onFlip = [&] {
        if (quietPolling())
            ++quietFlips;
        lastFlipMs = clock.elapsed();
        if (recoveryPending) {
            recoveryPending = false;
            if (!recoveryDisturbed) {
                ++recoveries;
                worstRecovery = qMax(worstRecovery, lastFlipMs - restartAt);
            }
        }
    };
    QObject::connect(form->TimerBeriEnkoder, &QTimer::timeout, [&] {
        if (quietPolling())
            ++quietTicks;
    });
    auto checkWhatTheUserSees = [&] {
        const qint64 now = clock.elapsed();
        if (TMainFormProbe::sequenceRunning(*form))
            lastSequenceMs = now;
        if (form->ComID == INVALID_HANDLE_VALUE) {
            if (form->pnlAbsPosDeg->text() != QLatin1String("not connected") ||
                form->pnlAbsPosCnt->text() != QLatin1String("- - - - -"))
                m_violations << QStringLiteral("no port, yet \"%1\" and \"%2\" shown")
                                    .arg(form->pnlAbsPosDeg->text(), form->pnlAbsPosCnt->text());
            return;
        }
        bool isNumber = false;
        const int shown = form->pnlAbsPosCnt->text().toInt(&isNumber);
        if (!quietPolling() || !isNumber || form->Encoder_Error || lastFlipMs < quietSince ||
            lastFlipMs < lastSequenceMs + 100)
            return;
        // The shaft moved on since the reply that is shown: by its travel
        // since then, and a little for the reply's own way.
        const int shaft = fx.sim().position();
        const int apart = qAbs(shaft - shown);
        const int distance = qMin(apart, 16384 - apart);
        const double travel = Speed * double(now - lastFlipMs + 60) / 1000.0 + 4;
        ++shaftChecks;
        if (distance > travel)
            m_violations << QStringLiteral("count %1 shown, shaft at %2, %3 ms after the last reply")
                                .arg(shown)
                                .arg(shaft)
                                .arg(now - lastFlipMs);
    };

    // What ran on the event loop lately, to tell which steps made a silence.
    struct Ran {
        qint64 startMs, endMs;
        QByteArray what;
    };
    QList<Ran> ran;
    auto note = [&](qint64 startMs, const QByteArray &what) {
        ran.append({startMs, clock.elapsed(), what});
        if (ran.size() > 64)
            ran.removeFirst();
    };
    // Connected after the window's own handler: notes the end of each step
    // (the line's log has when its command went out).
    QObject::connect(form->TimerBeriEnkoder, &QTimer::timeout, [&] { note(clock.elapsed(), "poll end"); });

    // The event loop's longest silence: every 20 ms a call is posted, and the
    // time until the loop gets round to it is measured. (The gap between two
    // timer ticks would overstate it: overdue timers fire one after another.)
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 postedAt = clock.elapsed();
        QMetaObject::invokeMethod(
            &heartbeat,
            [&, postedAt] {
                const qint64 gap = clock.elapsed() - postedAt;
                if (gap >= 400) {
                    // What went over the line meanwhile tells which steps held the loop.
                    QByteArray sent;
                    const double postedOnLine = fx.sim().elapsedMs() - double(gap);
                    for (const palvo::LoggedByte &b : fx.sim().log())
                        if (b.ms >= postedOnLine - 20)
                            sent += QByteArray::number(b.byte, 16).rightJustified(2, '0') + '@' +
                                    QByteArray::number(qRound(b.ms - postedOnLine)) + ' ';
                    QByteArray steps;
                    for (const Ran &r : ran)
                        if (r.endMs >= postedAt)
                            steps += r.what + '@' + QByteArray::number(r.startMs - postedAt) + '+' +
                                     QByteArray::number(r.endMs - r.startMs) + ' ';
                    qInfo(
                        "soak: event loop silent for %lld ms (searching %d, sequence %d), sent: %s; ran (ms "
                        "from the post): %s",
                        gap, int(TMainFormProbe::searching(*form)),
                        int(TMainFormProbe::sequenceRunning(*form)), sent.constData(), steps.constData());
                }
                longestGap = qMax(longestGap, gap);
            },
            Qt::QueuedConnection);
        checkShownValues(*form);
        checkWhatTheUserSees();
    });

    int faults = 0, hangUps = 0, reconnections = 0, setZeros = 0, selfCals = 0;
    bool connected = true;
    QTimer connection;   // counts the times the window found the encoder again
    QObject::connect(&connection, &QTimer::timeout, [&] {
        const bool now = form->ComID != INVALID_HANDLE_VALUE && !TMainFormProbe::searching(*form);
        if (now && !connected)
            ++reconnections;
        connected = now;
    });
    connection.start(5);

    QTimer faulter;   // a new fault every few hundred ms
    bool hungUp = false;
    QObject::connect(&faulter, &QTimer::timeout, [&] {
        const qint64 faultStart = clock.elapsed();
        struct Noted {
            std::function<void()> done;
            ~Noted() { done(); }
        } noted{[&, faultStart] { note(faultStart, "fault"); }};
        faulter.setInterval(200 + int(random.bounded(1000)));
        if (hungUp) {
            QVERIFY(fx.sim().restart());
            hungUp = false;
            restartAt = clock.elapsed();
            recoveryPending = true;
            recoveryDisturbed = false;
            // Now and then the search or the identification that follows meets a fault.
            if (random.bounded(2) == 0) {
                static const palvo::Fault inSearch[] = {palvo::Fault::Silent, palvo::Fault::Short,
                                                        palvo::Fault::WrongEcho, palvo::Fault::Split,
                                                        palvo::Fault::Garbage};
                fx.sim().setFault(inSearch[random.bounded(5)], 1 + int(random.bounded(2)),
                                  1 + int(random.bounded(4)));
                ++searchFaults;
                ++faults;
                recoveryDisturbed = true;
            }
            return;
        }
        const int kind = int(random.bounded(11));
        ++faults;
        quiet = false;
        recoveryDisturbed = true;
        switch (kind) {
        case 0:
            fx.sim().setFault(palvo::Fault::Silent, 1 + int(random.bounded(3)));
            break;
        case 1:
            fx.sim().setFault(palvo::Fault::Short, 1 + int(random.bounded(4)));
            break;
        case 2:
            fx.sim().setFault(palvo::Fault::Extra, 1 + int(random.bounded(4)));
            break;
        case 3:
            fx.sim().setFault(palvo::Fault::WrongEcho, 1 + int(random.bounded(4)));
            break;
        case 4:
            fx.sim().setFault(palvo::Fault::Delay, 1 + int(random.bounded(3)), int(random.bounded(400)));
            break;
        case 5:
            fx.sim().setFault(palvo::Fault::Garbage, 1 + int(random.bounded(4)));
            break;
        case 6:
            fx.sim().hangUp();
            hungUp = true;
            ++hangUps;
            break;
        case 7:   // byte by byte, 1 to 4 ms apart
            fx.sim().setFault(palvo::Fault::Split, 1 + int(random.bounded(8)), 1 + int(random.bounded(4)));
            break;
        case 8:   // noise between the replies
            fx.sim().setFault(palvo::Fault::Noise, 1 + int(random.bounded(3)));
            break;
        default:
            fx.sim().setFault(palvo::Fault::None);
            --faults;
            quiet = true;
            quietSince = clock.elapsed();
            break;   // a quiet spell
        }
    });
    faulter.start(500);

    // One set-zero and one self-calibration in each third of the run; their
    // clicks come from the event loop, as a user's do.
    // A technician clicks them with an encoder on the screen, not in the middle
    // of a search.
    QTimer clicker;
    const int clickEvery = seconds * 1000 / 6;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        const qint64 clickStart = clock.elapsed();
        struct Noted {
            std::function<void()> done;
            ~Noted() { done(); }
        } noted{[&, clickStart] { note(clickStart, "click"); }};
        if (TMainFormProbe::searching(*form) || form->ComID == INVALID_HANDLE_VALUE) {
            clicker.setInterval(100);
            return;
        }
        clicker.setInterval(clickEvery);
        if ((setZeros + selfCals) % 2 == 0) {
            ++setZeros;
            form->btnSTzero->click();
        } else {
            ++selfCals;
            form->btnStartSelfCal->click();
        }
    });
    clicker.start(clickEvery);

    heartbeat.start(20);
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < seconds * 1000)
        QTest::qWait(100);
    faulter.stop();
    clicker.stop();

    // The encoder recovers: the window must find it and poll again.
    fx.sim().setFault(palvo::Fault::None);
    if (hungUp || !fx.sim().serving())
        QVERIFY(fx.sim().restart());
    const qint64 flipsBefore = lamp.flips;
    auto state = [&] {
        return QStringLiteral(
                   "read %1, port %2, searching %3, sequence %4, InitTimer %5, serving %6, last boxes: %7")
            .arg(form->cbBeriEnkoder->isChecked())
            .arg(form->ComID != INVALID_HANDLE_VALUE)
            .arg(TMainFormProbe::searching(*form))
            .arg(TMainFormProbe::sequenceRunning(*form))
            .arg(form->InitTimer->isActive())
            .arg(fx.sim().serving())
            .arg(boxes.calls.mid(qMax(0, int(boxes.calls.size()) - 4)).join(QStringLiteral(" | ")));
    };
    qInfo("soak: at the end of the faults: %s", qPrintable(state()));
    QTRY_VERIFY2_WITH_TIMEOUT(form->cbBeriEnkoder->isChecked() && lamp.flips > flipsBefore + 20,
                              qPrintable(state()), 20000);
    heartbeat.stop();
    connection.stop();

    qInfo("soak: replies decoded %lld, faults injected %d (hang-ups %d, in the search %d), reconnections %d, "
          "set-zero %d, self-calibration %d, boxes %lld, longest event-loop gap %lld ms",
          lamp.flips, faults, hangUps, searchFaults, reconnections, setZeros, selfCals,
          qint64(boxes.calls.size()), longestGap);
    qInfo("soak: quiet spells: %lld timer ticks, %lld decoded (%.0f %%); %lld shaft checks; "
          "%d clean recoveries, the slowest %lld ms",
          quietTicks, quietFlips, quietTicks ? 100.0 * double(quietFlips) / double(quietTicks) : 0.0,
          shaftChecks, recoveries, worstRecovery);
    for (const QString &box : boxes.calls)
        qInfo("soak: box %s", qPrintable(box));

    QVERIFY2(m_violations.isEmpty(), qPrintable(m_violations.mid(0, 5).join(QLatin1Char('\n'))));
    // A polling step or a search step may block for its 300 ms reply time-out.
    // Ten-minute runs also show a rare silence of 0.4 to 1 s around a hang-up
    // and the search after it, printed above when it happens.
    const qint64 maxGap = qEnvironmentVariableIsSet("CORVANE_SOAK_MAX_GAP_MS")
                              ? qEnvironmentVariableIntValue("CORVANE_SOAK_MAX_GAP_MS")
                              : 1000;
    QVERIFY2(longestGap < maxGap, qPrintable(QStringLiteral("event loop silent for %1 ms").arg(longestGap)));
    QVERIFY(lamp.flips > seconds * 2);
    // Outside the faults the window keeps up with its timer.
    if (quietTicks >= 50)
        QVERIFY2(quietFlips * 2 >= quietTicks,
                 qPrintable(QStringLiteral("%1 of %2 ticks decoded").arg(quietFlips).arg(quietTicks)));
    const qint64 maxRecovery = qEnvironmentVariableIsSet("CORVANE_SOAK_RECOVERY_MS")
                                   ? qEnvironmentVariableIntValue("CORVANE_SOAK_RECOVERY_MS")
                                   : 2000;
    QVERIFY2(worstRecovery < maxRecovery,
             qPrintable(QStringLiteral("polling back %1 ms after the encoder").arg(worstRecovery)));

    const QString device = fx.devicePath();
    // The simulator keeps its own handle to the device; the window's must go.
    const int withWindow = openHandlesTo(device);
    QVERIFY(form->ComID != INVALID_HANDLE_VALUE);
    form->close();
    form.form.reset();
    QCOMPARE(openHandlesTo(device), withWindow - 1);
}

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"

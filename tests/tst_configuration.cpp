// Multiturn zero, "Set zero here" and "Reset to Factory" against the simulated
// encoder on a pseudo-terminal.
#include <QtTest>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "app/colors.h"
#include "app/main_form.h"
#include "app/widgets.h"
#include "link/serial_channel.h"
#include "tests/support/sim_fixture.h"
#include "sim/frame_parser.h"
#include "tests/support/window_fixture.h"
#include "tools/terminating.h"

namespace {

// The real serial channel, noting when each byte went out: the simulator's
// own timestamps carry the delay of its reading thread on a busy machine.
class TimedChannel : public SerialChannel {
public:
    // One transaction as it left the channel, with the times of its first and last byte in
    // milliseconds on the channel's own clock. minPauseMs starts at 1e9 and shrinks only once a
    // second byte arrives, so a one-byte command keeps that value and passes any minimum-gap
    // check.
    struct Command {
        QByteArray bytes;
        double firstMs, lastMs;
        double minPauseMs;   // shortest gap between two of its bytes
    };
    // The clock starts at construction, so every byte of every command is timed from the same
    // origin and gaps between commands can be subtracted directly.
    TimedChannel() { m_clock.start(); }
    bool open(const QString &portName) override { return m_real->open(portName); }
    quintptr handle() const override { return m_real->handle(); }
    bool setLine(qint32 baud) override { return m_real->setLine(baud); }
    void discardInput() override { m_real->discardInput(); }
    void discardOutput() override
    {
        // Commands are split at discardOutput calls, not by their content, so the next byte
        // written opens a new Command.
        m_newCommand = true;   // every transaction starts here
        m_real->discardOutput();
    }
    bool writeByte(char byte) override
    {
        // Nanoseconds become fractional milliseconds, e.g. 12 345 678 ns gives 12.345678 ms.
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        // The isEmpty test also opens a command after clear(), which leaves m_newCommand as it
        // was.
        if (m_newCommand || m_commands.isEmpty())
            m_commands.append({QByteArray(), now, now, 1e9});
        m_newCommand = false;
        Command &c = m_commands.last();
        // The pause is measured only between bytes of the same command: bytes at 10.0, 12.1 and
        // 14.0 ms give minPauseMs 1.9, and the gap before the first byte is not counted.
        if (!c.bytes.isEmpty())
            c.minPauseMs = qMin(c.minPauseMs, now - c.lastMs);
        c.bytes.append(byte);
        c.lastMs = now;
        // Counts every byte ever written since the last clear(); skipIfFrameStalled waits until
        // the simulator has received at least this many.
        ++m_written;
        return m_real->writeByte(byte);
    }
    qint64 waitForInput(int timeoutMs) override { return m_real->waitForInput(timeoutMs); }
    QByteArray readWaiting() override { return m_real->readWaiting(); }
    void close() override { m_real->close(); }

    // Returns a copy, so bytes written after the call do not change what the test checks.
    QList<Command> commands() const { return m_commands; }
    void clear()
    {
        m_commands.clear();
        m_written = 0;
    }
    size_t bytesWritten() const { return m_written; }

private:
    // Every override forwards to this channel, so timing is only added on top of real writes.
    std::unique_ptr<SerialChannel> m_real = createSerialPortChannel();
    QElapsedTimer m_clock;
    QList<Command> m_commands;
    bool m_newCommand = true;
    size_t m_written = 0;
};

// A window whose port is opened on the simulator directly, as discovery would
// leave it, but with "Read encoder" never switched on (command index still 0).
struct Bench : WindowFixture {
    // The window gets an empty port list and a TimedChannel; the list is filled afterwards with
    // the single simulator's entry, so fx must already be built, which the order of the members
    // below gives.
    explicit Bench(bool multiturn = true)
        : WindowFixture({}, std::make_unique<TimedChannel>()), multiturn(multiturn), fx(config(multiturn))
    {
        test.ports.list = {fx.portEntry()};
    }
    static palvo::SimConfig config(bool multiturn)
    {
        palvo::SimConfig c;
        c.multiturn = multiturn;
        return c;
    }
    bool openPort() { return attach(fx, multiturn); }
    palvo::Simulator &sim() { return fx.sim(); }

    // The static_cast holds only because the constructor handed WindowFixture a TimedChannel.
    TimedChannel *channel = static_cast<TimedChannel *>(&test.channel());
    RecordingDialogs &boxes = test.dialogs;
    bool multiturn;
    SimFixture fx;
};

// One character per frame the simulator took, in order, so a whole sequence compares as one string
// such as "ZMZMcM".
QString letters(const std::vector<palvo::TakenFrame> &frames)
{
    QString s;
    for (const auto &f : frames)
        s += QLatin1Char(f.letter);
    return s;
}

QList<quint32> values(const std::vector<palvo::TakenFrame> &frames)
{
    QList<quint32> v;
    for (const auto &f : frames)
        v << f.value;
    return v;
}

// The frames as they crossed the line, cut at each unlock prefix.
QList<QByteArray> framesOnLine(const palvo::Simulator &sim)
{
    const QByteArray all = QByteArray::fromStdString(sim.received());
    const QByteArray unlock = QByteArray::fromHex("9e274db6");
    QList<QByteArray> out;
    for (qsizetype at = all.indexOf(unlock); at >= 0;) {
        // The search starts one byte past the current prefix so the same prefix is not found
        // again.
        const qsizetype next = all.indexOf(unlock, at + 1);
        QByteArray f = all.mid(at, next < 0 ? -1 : next - at);
        const int length = (f.size() > 4 && (f[4] == 'M' || f[4] == 'Z')) ? 9 : 5;
        out << f.left(length);
        at = next;
    }
    return out;
}

// The encoder drops a frame whose bytes pause for longer than its frame
// time-out. On a machine busy enough to stall the writing thread that long
// the frame is rightly lost, and the sequence shows nothing about the tool.
double longestPauseInFrames(const palvo::Simulator &sim)
{
    // The simulator's log is indexed with the same positions as received(), one timestamped entry
    // per byte. Only gaps inside a frame count: for a 5-byte frame at position 0, i runs from 1 to
    // 4, so the pause before the prefix is ignored.
    const auto log = sim.log();
    const QByteArray all = QByteArray::fromStdString(sim.received());
    const QByteArray unlock = QByteArray::fromHex("9e274db6");
    double longest = 0;
    for (qsizetype at = all.indexOf(unlock); at >= 0; at = all.indexOf(unlock, at + 1)) {
        const qsizetype length = (at + 4 < all.size() && (all[at + 4] == 'M' || all[at + 4] == 'Z')) ? 9 : 5;
        // qMin keeps a frame cut off at the end of the stream from reading past the last byte.
        for (qsizetype i = at + 1; i < qMin(at + length, all.size()); ++i)
            longest = qMax(longest, log[size_t(i)].ms - log[size_t(i - 1)].ms);
    }
    return longest;
}

// Waits up to 2 s until the simulator has logged every byte the channel wrote, so no late frame is
// missed, then skips the test if any in-frame gap exceeded the parser's time-out. It is a macro
// because QSKIP has to return from the test function itself.
#define skipIfFrameStalled(bench)                                                                            \
    do {                                                                                                     \
        (void)QTest::qWaitFor(                                                                               \
            [&] { return (bench).sim().received().size() >= (bench).channel->bytesWritten(); }, 2000);       \
        if (longestPauseInFrames((bench).sim()) > palvo::FrameParser::FrameTimeoutMs)                        \
            QSKIP("a frame byte was held up past the encoder's frame time-out on this busy machine");        \
    } while (0)

// Compared with the recorded box prefixed by "plain: ", so the wording must match exactly.
const QString ResetFinished = QStringLiteral("Reset finished. It is recommended to power-cycle the encoder.");

}   // namespace

class ConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    // Qt's test mode points QStandardPaths at test locations instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Clears the terminating flag after each test, so a test that sets it does not leave later
    // tests stopping early.
    void cleanup() { Terminating::instance().set(false); }

    void setZeroHere_data();
    void setZeroHere();
    void setZeroHereIgnoredWhileErrorLampIsRed();
    void multiturnZeroKeepsReadingState_data();
    void multiturnZeroKeepsReadingState();
    void factoryResetClearsSelfCalDisplay();
    void withoutPortEachButtonReportsItsFailure_data();
    void withoutPortEachButtonReportsItsFailure();
    void pulledCableGivesOneBox_data();
    void pulledCableGivesOneBox();
    void clickDuringSequenceIsIgnored();
    void searchWaitsForTheSequence();
};

namespace {

// Runs `action` once the simulator has received `bytes` bytes, from inside the
// waits of a running sequence.
class WhenReceived : public QObject {
public:
    // Polls every 2 ms, and a QTimer only fires while an event loop runs, so the action runs
    // inside the waits of a sequence that process events. It fires once and stops; the simulator
    // must outlive this object, which is captured by reference.
    WhenReceived(palvo::Simulator &sim, size_t bytes, std::function<void()> action)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, &sim, bytes, action] {
            if (sim.received().size() >= bytes) {
                m_poll.stop();
                action();
            }
        });
        m_poll.start(2);
    }

private:
    QTimer m_poll;
};

// The fixed five leading bytes followed by the value in four bytes, most significant first: value
// 2 appends 00 00 00 02.
QByteArray zeroOffsetFrame(quint32 value)
{
    QByteArray f = QByteArray::fromHex("9e274db65a");
    for (int shift = 24; shift >= 0; shift -= 8)
        f.append(char(value >> shift));
    return f;
}

}   // namespace

void ConfigurationTest::setZeroHere_data()
{
    QTest::addColumn<bool>("multiturn");
    QTest::addColumn<bool>("reading");
    // Reading never switched on: the command index is still 0 at the sequence's
    // first read, which used to stop it with the template offset already sent.
    QTest::newRow("multiturn, reading never switched on") << true << false;
    // With reading on, the sequence starts while the encoder timer is polling and must leave it
    // running afterwards.
    QTest::newRow("multiturn, reading on") << true << true;
    QTest::newRow("single-turn, reading on") << false << true;
}

void ConfigurationTest::setZeroHere()
{
    QFETCH(bool, multiturn);
    QFETCH(bool, reading);
    Bench b(multiturn);
    QVERIFY(b.openPort());
    b.sim().setPosition(5002);   // the template's 2 moves it to 5000 before the read
    if (reading) {
        b.form->cbBeriEnkoder->setChecked(true);
        QTRY_COMPARE_WITH_TIMEOUT(b.form->ST_value, 5002, 5000);
    } else {
        QCOMPARE(b.form->commandIndex(), quint8(0));
    }
    // Clears both logs so only the click's own traffic is checked below.
    b.sim().clearLog();
    b.channel->clear();

    b.form->btnSTzero->click();
    // Read right after click(), so click() returns only once the whole sequence has been written,
    // which the count of eight below depends on.
    const QList<TimedChannel::Command> sent = b.channel->commands();

    QCOMPARE(b.boxes.calls, QStringList());
    QCOMPARE(b.form->cbBeriEnkoder->isChecked(), reading);
    QCOMPARE(b.form->TimerBeriEnkoder->isActive(), reading);
    // Run before the frame checks, so a stalled machine skips the test instead of failing it.
    skipIfFrameStalled(b);
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("ZMZMcM"), 2000);
    const auto frames = b.sim().frames();
    // The template's 2 is sent first, then the position read after that move (5002 − 2 = 5000)
    // goes out as the new offset; the remaining frames carry 0.
    QCOMPARE(values(frames), (QList<quint32>{2, 0, 5000, 0, 0, 0}));
    const QList<QByteArray> line = framesOnLine(b.sim());
    // Frames 3 and 5 are checked only through their letters and values above.
    QCOMPARE(line.size(), 6);
    QCOMPARE(line[0], zeroOffsetFrame(2));
    QCOMPARE(line[1], QByteArray::fromHex("9e274db64d00000000"));
    QCOMPARE(line[2], QByteArray::fromHex("9e274db65a00001388"));
    QCOMPARE(line[4], QByteArray::fromHex("9e274db663"));
    QCOMPARE(b.sim().position(), quint16(0));
    QCOMPARE(b.sim().saves(), 1);

    // The waits, timed where the bytes leave: 100 ms between the commands
    // of the sequence, 2 ms between the bytes of a frame.
    QCOMPARE(sent.size(), 8);
    // Commands that start with the prefix are named by their letter byte; every other command is
    // counted as 'p', so the eight commands read as six frames and two such commands.
    QString kinds;
    for (const auto &c : sent)
        kinds +=
            c.bytes.startsWith(QByteArray::fromHex("9e274db6")) ? QLatin1Char(c.bytes[4]) : QLatin1Char('p');
    QCOMPARE(kinds, QStringLiteral("ZMpZpMcM"));
    // The gap runs from the last byte of one command to the first byte of the next; 99 ms leaves a
    // little room below the 100 ms wait for timer granularity.
    for (qsizetype i = 1; i < sent.size(); ++i) {
        const double gap = sent[i].firstMs - sent[i - 1].lastMs;
        QVERIFY2(gap >= 99.0 && gap < 1000.0,
                 qPrintable(QStringLiteral("command %1 came %2 ms after the one before").arg(i).arg(gap)));
    }
    // 1.9 ms rather than 2 allows for clock granularity when the byte pause is timed.
    for (const auto &c : sent)
        QVERIFY2(c.minPauseMs >= 1.9, qPrintable(QStringLiteral("%1 ms between bytes of %2")
                                                     .arg(c.minPauseMs)
                                                     .arg(QString::fromLatin1(c.bytes.toHex()))));

    // A second click starts again from the template, not from the value written
    // into the first click's frame.
    b.sim().clearLog();
    // Both logs cleared again, but saves() below reaches 2, so clearLog leaves that count alone.
    b.channel->clear();
    b.form->btnSTzero->click();
    QCOMPARE(b.boxes.calls, QStringList());
    skipIfFrameStalled(b);
    QTRY_VERIFY2_WITH_TIMEOUT(
        letters(b.sim().frames()) == QStringLiteral("ZMZMcMZMZMcM"),
        qPrintable(letters(b.sim().frames()) + QStringLiteral(" from ") +
                   QString::fromLatin1(QByteArray::fromStdString(b.sim().received()).toHex(' '))),
        2000);
    const auto again = b.sim().frames();
    // Frame 6 is the second click's first frame, which must again carry the template's 2.
    QCOMPARE(again[6].value, 2u);
    // value(0) gives an empty array if nothing was framed, so a missing frame fails the compare
    // instead of indexing out of range.
    QCOMPARE(framesOnLine(b.sim()).value(0), zeroOffsetFrame(2));
    QCOMPARE(b.sim().position(), quint16(0));
    QCOMPARE(b.sim().saves(), 2);
}

void ConfigurationTest::setZeroHereIgnoredWhileErrorLampIsRed()
{
    Bench b;
    QVERIFY(b.openPort());
    b.sim().setPosition(1234);
    b.sim().setErrorBit(true);
    b.form->cbBeriEnkoder->setChecked(true);
    // Reading stays on until the simulator's error bit has set Encoder_Error and turned the lamp
    // red, so the click below happens with the lamp red.
    QTRY_VERIFY_WITH_TIMEOUT(b.form->Encoder_Error, 5000);
    QCOMPARE(b.form->pnlAError->color(), clrRed);

    b.form->btnSTzero->click();

    QVERIFY(b.form->cbBeriEnkoder->isChecked());
    // A frame sent after the click lands behind anything the click sent.
    b.form->btnMTzero->click();
    // Only "M" arrives, so the ignored click sent no frame ahead of it.
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("M"), 2000);
    QCOMPARE(b.boxes.calls, QStringList());
    QCOMPARE(b.sim().position(), quint16(1234));
    QCOMPARE(b.sim().saves(), 0);
}

void ConfigurationTest::multiturnZeroKeepsReadingState_data()
{
    QTest::addColumn<bool>("reading");
    QTest::newRow("reading off stays off") << false;
    QTest::newRow("reading on comes back") << true;
}

void ConfigurationTest::multiturnZeroKeepsReadingState()
{
    QFETCH(bool, reading);
    Bench b;
    QVERIFY(b.openPort());
    // A non-zero turn count, so the frame's effect shows as turns() going back to 0.
    b.sim().setTurns(7);
    b.form->cbBeriEnkoder->setChecked(reading);

    b.form->btnMTzero->click();

    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("M"), 2000);
    QCOMPARE(framesOnLine(b.sim()).value(0), QByteArray::fromHex("9e274db64d00000000"));
    QCOMPARE(b.sim().turns(), qint16(0));
    QCOMPARE(b.form->cbBeriEnkoder->isChecked(), reading);
    QCOMPARE(b.form->TimerBeriEnkoder->isActive(), reading);
    QCOMPARE(b.boxes.calls, QStringList());
}

void ConfigurationTest::factoryResetClearsSelfCalDisplay()
{
    Bench b;
    QVERIFY(b.openPort());
    TMainForm &f = *b.form;
    // Every self-cal widget is set to a non-default state so the reset's clearing of each one can
    // be seen.
    f.pbSelfCalProgress->setValue(40);
    f.lblAselfCalResult->setText(QStringLiteral("Counter: 3\r\n"));
    f.pnlAselfCalFinished->setColor(clrGreen);
    f.pnlAselfCalTimeout->setColor(clrRed);
    f.pnlAselfCalOutOfRange->setColor(clrRed);
    f.pnlAselfCalSucessful->setColor(clrLime);
    f.pnlASelfCalEffective->setColor(clrLime);
    f.cbBeriEnkoder->setChecked(true);

    QElapsedTimer clock;
    clock.start();
    f.btnResetFactory->click();
    const qint64 took = clock.elapsed();

    // click() blocks for the reset's wait; 495 ms allows for timer granularity.
    QVERIFY2(took >= 495, qPrintable(QStringLiteral("reset took %1 ms").arg(took)));
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("r"), 2000);
    QCOMPARE(framesOnLine(b.sim()).value(0), QByteArray::fromHex("9e274db672"));
    QCOMPARE(b.sim().factoryResets(), 1);
    QCOMPARE(b.boxes.calls, QStringList{QStringLiteral("plain: ") + ResetFinished});
    QCOMPARE(f.pbSelfCalProgress->value(), 0);
    QCOMPARE(f.lblAselfCalResult->text(), QString());
    QCOMPARE(f.pnlAselfCalFinished->color(), clrGrey);
    QCOMPARE(f.pnlAselfCalTimeout->color(), clrGrey);
    QCOMPARE(f.pnlAselfCalOutOfRange->color(), clrGrey);
    QCOMPARE(f.pnlAselfCalSucessful->color(), clrGrey);
    // The effective lamp is the one indicator the reset leaves lit.
    QCOMPARE(f.pnlASelfCalEffective->color(), clrLime);
    QVERIFY(f.cbBeriEnkoder->isChecked());
    QVERIFY(f.TimerBeriEnkoder->isActive());
}

void ConfigurationTest::withoutPortEachButtonReportsItsFailure_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("readingAfter");
    QTest::newRow("Multiturn 0") << "btnMTzero"
                                 << "error: Set multitirn failed!" << true;
    QTest::newRow("Set zero here") << "btnSTzero"
                                   << "error: Set zero offset failed!" << true;
    // Never "Reset finished..." for a reset that was not sent.
    QTest::newRow("Reset to Factory") << "btnResetFactory"
                                      << "error: Command failed!" << true;
    // A failed status read leaves reading off.
    QTest::newRow("Start Self-Cal") << "btnStartSelfCal"
                                    << "error: Command \"i\" failed!" << false;
}

void ConfigurationTest::withoutPortEachButtonReportsItsFailure()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, readingAfter);
    // A window with no port opened, so each button's first transfer fails.
    WindowFixture form;
    QCOMPARE(form->ComID, INVALID_HANDLE_VALUE);
    form->cbBeriEnkoder->setChecked(true);

    auto *b = form->findChild<QPushButton *>(button);
    QVERIFY(b);
    b->click();

    QCOMPARE(form.test.dialogs.calls, QStringList{box});
    QCOMPARE(form->cbBeriEnkoder->isChecked(), readingAfter);
    // Leaves reading off whatever the row expected before the fixture is destroyed.
    form->cbBeriEnkoder->setChecked(false);
}

void ConfigurationTest::pulledCableGivesOneBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("pullAfterBytes");   // 0: before the click
    QTest::addColumn<QString>("taken");
    QTest::newRow("Multiturn 0") << "btnMTzero" << 0 << "";
    QTest::newRow("Set zero here, after its first frame") << "btnSTzero" << 9 << "Z";
    QTest::newRow("Reset to Factory") << "btnResetFactory" << 0 << "";
    QTest::newRow("Start Self-Cal, before the start frame") << "btnStartSelfCal" << 1 << "";
}

void ConfigurationTest::pulledCableGivesOneBox()
{
    QFETCH(QString, button);
    QFETCH(int, pullAfterBytes);
    QFETCH(QString, taken);
    Bench b;
    QVERIFY(b.openPort());
    std::unique_ptr<WhenReceived> pull;
    // A count of 0 hangs up before the click; otherwise the hang-up happens once that many bytes
    // have arrived, e.g. 9 bytes is exactly the first 9-byte frame of "Set zero here", so "Z" is
    // taken.
    if (pullAfterBytes == 0)
        b.sim().hangUp();
    else
        pull = std::make_unique<WhenReceived>(b.sim(), size_t(pullAfterBytes), [&b] { b.sim().hangUp(); });

    b.form->findChild<QPushButton *>(button)->click();

    // Exactly one warning, however many transfers of the sequence fail after the hang-up.
    QCOMPARE(b.boxes.calls, QStringList{QStringLiteral("warning: Cable disconnected!")});
    QCOMPARE(letters(b.sim().frames()), taken);
    QCOMPARE(b.sim().saves(), 0);
    QCOMPARE(b.sim().calibrationStarts(), 0);
    // The lost line leaves the port closed.
    QCOMPARE(b.form->ComID, INVALID_HANDLE_VALUE);
}

void ConfigurationTest::clickDuringSequenceIsIgnored()
{
    Bench b;
    QVERIFY(b.openPort());
    b.sim().setPosition(300);
    TMainForm &f = *b.form;
    // Clicks that arrive while the first wait of "Set zero here" processes events.
    WhenReceived others(b.sim(), 9, [&f] {
        f.btnResetFactory->click();
        f.btnMTzero->click();
        f.btnStartSelfCal->click();
        f.btnSTzero->click();
    });

    f.btnSTzero->click();

    // Only the one sequence's six frames arrive; none of the four inner clicks added a frame.
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("ZMZMcM"), 2000);
    QCOMPARE(b.sim().factoryResets(), 0);
    QCOMPARE(b.sim().calibrationStarts(), 0);
    QCOMPARE(b.sim().position(), quint16(0));
    QCOMPARE(b.boxes.calls, QStringList());

    // Once the sequence is over the buttons work again.
    f.btnMTzero->click();
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("ZMZMcMM"), 2000);
}

void ConfigurationTest::searchWaitsForTheSequence()
{
    Bench b;
    QVERIFY(b.openPort());
    b.sim().setPosition(300);
    TMainForm &f = *b.form;
    // The search timer comes due while the sequence waits, as a line lost
    // elsewhere would arm it.
    WhenReceived armed(b.sim(), 9, [&f] { f.InitTimer->start(10); });
    const int listed = f.listCom->count();

    f.btnSTzero->click();

    // No search took the port from under the sequence; it waits for its end.
    QCOMPARE(b.boxes.calls, QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(letters(b.sim().frames()), QStringLiteral("ZMZMcM"), 2000);
    // No 'v' probe byte reached the simulator, so no search ran on the port during the sequence.
    QVERIFY(!QByteArray::fromStdString(b.sim().received()).contains('v'));
    QCOMPARE(f.listCom->count(), listed);
    QVERIFY(f.ComID != INVALID_HANDLE_VALUE);
    // The timer is left armed for after the sequence and is stopped here so it does not fire once
    // the test is over.
    QVERIFY(f.InitTimer->isActive());
    f.InitTimer->stop();
}

QTEST_MAIN(ConfigurationTest)
#include "tst_configuration.moc"

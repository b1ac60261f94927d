// Faults on demand, hang-up and restart, and the byte log the tool's tests
// read back.
#include <QtTest>

#include "tests/support/sim_fixture.h"

// Registered so palvo::Fault can be a Qt Test data column and come back through QFETCH.
Q_DECLARE_METATYPE(palvo::Fault)

class SimFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void faultOnNextAnswerOnly_data();
    void faultOnNextAnswerOnly();
    void faultUntilCleared();
    void delayedAnswer();
    void hangUpAndRestart();
    void hangUpFault();
    void splitAndNoise();
    void byteLogKeepsOrderAndPauses();
};

void SimFaultsTest::faultOnNextAnswerOnly_data()
{
    QTest::addColumn<palvo::Fault>("fault");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("faulty");   // what comes instead of the normal answer
    QTest::addColumn<QByteArray>("normal");

    // The normal reply to '1' with the position and turns this test sets. Short drops its last
    // byte, Extra appends one more, WrongEcho replaces the echo of 'v'.
    const QByteArray one = QByteArray::fromHex("3100058003");
    QTest::newRow("silent") << palvo::Fault::Silent << QByteArray("1") << QByteArray() << one;
    QTest::newRow("short") << palvo::Fault::Short << QByteArray("1") << one.left(4) << one;
    QTest::newRow("extra byte") << palvo::Fault::Extra << QByteArray("1") << one + QByteArray::fromHex("55")
                                << one;
    QTest::newRow("wrong echo") << palvo::Fault::WrongEcho << QByteArray("v")
                                << QByteArray::fromHex("89") + "A12345" << QByteArray("vA12345");
    QTest::newRow("short serial reply")
        << palvo::Fault::Short << QByteArray("v") << QByteArray("vA1234") << QByteArray("vA12345");
}

void SimFaultsTest::faultOnNextAnswerOnly()
{
    QFETCH(palvo::Fault, fault);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, faulty);
    QFETCH(QByteArray, normal);

    SimFixture fx;
    QVERIFY(fx.ok());
    fx.sim().setPosition(8192);
    fx.sim().setTurns(5);
    RawLine line(fx.portPath());

    // A count of 1 limits the fault to the next answer, so the second send must get the normal
    // reply.
    fx.sim().setFault(fault, 1);
    QVERIFY(line.send(command));
    // drain keeps whatever arrives within 300 ms, so a silent answer compares as empty and an
    // extra byte is seen.
    QCOMPARE(line.drain(300).toHex(' '), faulty.toHex(' '));
    QVERIFY(line.send(command));
    // Asking for one byte more than the normal reply shows that nothing follows it within the
    // time-out.
    QCOMPARE(line.receive(normal.size() + 1, 300).toHex(' '), normal.toHex(' '));
}

void SimFaultsTest::faultUntilCleared()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    RawLine line(fx.portPath());

    // With no count given, the fault lasts until it is set to None.
    fx.sim().setFault(palvo::Fault::Garbage);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(line.send("v"));
        const QByteArray got = line.receive(7);
        QCOMPARE(got.size(), 7);
        // Garbage keeps the reply's length, but the first byte is no longer the echo.
        QVERIFY2(got.at(0) != 'v', got.toHex(' ').constData());
    }
    fx.sim().setFault(palvo::Fault::None);
    QVERIFY(line.send("v"));
    QCOMPARE(line.receive(7), QByteArray("vA12345"));
}

void SimFaultsTest::delayedAnswer()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    RawLine line(fx.portPath());

    // One delayed answer of 400 ms: the 150 ms read gets nothing, the longer one the whole reply,
    // at least 380 ms after the send to allow for timer slack.
    fx.sim().setFault(palvo::Fault::Delay, 1, 400);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(line.send("v"));
    QCOMPARE(line.receive(7, 150), QByteArray());   // nothing early
    QCOMPARE(line.receive(7, 3000), QByteArray("vA12345"));
    QVERIFY2(timer.elapsed() >= 380, QByteArray::number(timer.elapsed()).constData());

    // Two commands in a row: answers keep their order behind the delayed one.
    fx.sim().setFault(palvo::Fault::Delay, 1, 200);
    QVERIFY(line.send("v"));
    QVERIFY(line.send("i"));
    // Nine bytes: the delayed 'v' reply (7), then the 'i' reply (2), so the second answer waited
    // behind the first.
    QCOMPARE(line.receive(9, 3000), QByteArray("vA12345i") + char(0x01));
}

// Byte by byte with gaps, and noise after the answer: the answer itself
// is whole and unchanged.
void SimFaultsTest::splitAndNoise()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    RawLine line(fx.portPath());

    // Bytes 40 ms apart: 'vA' needs one gap (checked at 30 ms), and all seven need six, 240 ms
    // (checked at 230).
    fx.sim().setFault(palvo::Fault::Split, 1, 40);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(line.send("v"));
    QCOMPARE(line.receive(2, 1000), QByteArray("vA"));
    QVERIFY2(timer.elapsed() >= 30, QByteArray::number(timer.elapsed()).constData());
    QCOMPARE(line.receive(5, 1000), QByteArray("12345"));
    QVERIFY2(timer.elapsed() >= 230, QByteArray::number(timer.elapsed()).constData());

    fx.sim().setFault(palvo::Fault::Noise, 1);
    QVERIFY(line.send("v"));
    const QByteArray got = line.drain(200);
    QCOMPARE(got.left(7), QByteArray("vA12345"));
    // Noise adds at least four bytes after the intact reply; the next command, with the one-shot
    // fault spent, gets the reply alone.
    QVERIFY2(got.size() >= 7 + 4, got.toHex(' ').constData());
    QVERIFY(line.send("v"));
    QCOMPARE(line.drain(200), QByteArray("vA12345"));
}

void SimFaultsTest::hangUpAndRestart()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    fx.sim().setPosition(8192);
    RawLine line(fx.portPath());
    QVERIFY(line.send("3"));
    QCOMPARE(line.receive(4).size(), 4);

    // hangUp stops serving and removes the link, while the simulated encoder keeps its state.
    fx.sim().hangUp();
    QVERIFY(!fx.sim().serving());
    QVERIFY(!line.send("3"));                     // the tool's write fails
    QVERIFY(!QFileInfo::exists(fx.portPath()));   // the link is gone, like an unplugged adapter
    QVERIFY(!RawLine(fx.portPath()).isOpen());

    QVERIFY(fx.sim().restart());
    QVERIFY(fx.sim().serving());
    QVERIFY(QFileInfo(fx.portPath()).isSymLink());
    // A new line is opened because the old one lost its device at the hang-up.
    RawLine again(fx.portPath());
    QVERIFY(again.isOpen());
    QVERIFY(again.send("3"));
    QCOMPARE(again.receive(4).toHex(), QByteArray("00008003"));   // the encoder kept its state
}

void SimFaultsTest::hangUpFault()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    RawLine line(fx.portPath());

    fx.sim().setFault(palvo::Fault::HangUp, 1);
    // The HangUp fault fires on this command: the simulator hangs up instead of answering, so no
    // bytes arrive.
    QVERIFY(line.send("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!fx.sim().serving(), 2000);
    QCOMPARE(line.drain(50), QByteArray());
    QVERIFY(!line.send("1"));
    QVERIFY(!QFileInfo::exists(fx.portPath()));

    QVERIFY(fx.sim().restart());
    RawLine again(fx.portPath());
    QVERIFY(again.send("1"));
    QCOMPARE(again.receive(5).size(), 5);   // the one-shot fault is spent
}

void SimFaultsTest::byteLogKeepsOrderAndPauses()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    RawLine line(fx.portPath());

    const QByteArray frame = QByteArray::fromHex("9e274db663");
    // The frame goes out with 20 ms between bytes, then '1' follows, so the log must reach six
    // bytes in this order.
    QVERIFY(line.send(frame, 20));
    QVERIFY(line.send("1"));
    QTRY_COMPARE_WITH_TIMEOUT(fx.sim().log().size(), size_t(6), 2000);

    QCOMPARE(QByteArray::fromStdString(fx.sim().received()).toHex(' '), (frame + "1").toHex(' '));
    const std::vector<palvo::LoggedByte> log = fx.sim().log();
    // Each gap inside the frame must be at least 10 ms; the '1' only has to come no earlier than
    // the last frame byte.
    for (size_t i = 1; i < size_t(frame.size()); ++i) {
        const double gap = log[i].ms - log[i - 1].ms;
        QVERIFY2(gap >= 10,
                 qPrintable(QStringLiteral("byte %1 came %2 ms after the one before").arg(i).arg(gap)));
    }
    QVERIFY(log[5].ms >= log[4].ms);

    fx.sim().clearLog();
    QVERIFY(fx.sim().log().empty());
}

QTEST_GUILESS_MAIN(SimFaultsTest)
#include "tst_sim_faults.moc"

// The QSerialPort channel on a real pseudo-terminal with the simulator behind it.
#include <QtTest>

#include <termios.h>

#include "link/send_command.h"
#include "link/serial_channel.h"
#include "sim/line_settings.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_platform.h"

namespace {

// Counts CloseComPort calls instead of closing anything; SendCommand needs a host, and nothing
// here checks the count.
struct NoHost : TransactionHost {
    int closes = 0;
    void CloseComPort() override { ++closes; }
};

}   // namespace

class SerialChannelTest : public QObject {
    Q_OBJECT
private slots:
    void everyRateIsAppliedAndAnswered_data();
    void everyRateIsAppliedAndAnswered();
    void setLineTouchesOnlyRateAndFrame();
    void opensByDeviceNameOrPath();
    void portHeldElsewhereFailsToOpen();
    void discardInputDropsWhatWaits();
    void writeFailsOnceTheLineIsGone();
};

void SerialChannelTest::everyRateIsAppliedAndAnswered_data()
{
    QTest::addColumn<int>("baud");
    for (int baud : {115200, 128000, 230400, 256000, 500000, 1000000, 921600})
        QTest::addRow("%d", baud) << baud;
}

void SerialChannelTest::everyRateIsAppliedAndAnswered()
{
    QFETCH(int, baud);
    palvo::SimConfig config;
    config.baud = baud;
    SimFixture fx(config);
    QVERIFY(fx.ok());

    auto channel = createSerialPortChannel();
    QVERIFY(channel->open(fx.portPath()));
    // Start from a rate the encoder does not speak, so the answer proves the change.
    QVERIFY(channel->setLine(baud == 115200 ? 230400 : 115200));
    QVERIFY(channel->setLine(baud));

    palvo::LineSettings line;
    // The channel's handle is the terminal's file descriptor, so the settings are read straight
    // from the line.
    QVERIFY(palvo::readLineSettings(int(channel->handle()), line));
    QCOMPARE(line.baud, baud);
    QVERIFY(line.is8N1());

    NoHost host;
    TestPlatform test;
    QByteArray reply;
    QCOMPARE(SendCommand(*channel, host, channel->handle(), "v", reply, 7), qint32(SC_OK));
    // The reply is the echoed command letter followed by the simulator's serial.
    QCOMPARE(reply, QByteArray("v") + QByteArray::fromStdString(config.serial));
    // Shows that the simulator's side of the pty also took the new rate.
    QCOMPARE(fx.sim().appliedBaud(), baud);
}

void SerialChannelTest::setLineTouchesOnlyRateAndFrame()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    auto channel = createSerialPortChannel();
    QVERIFY(channel->open(fx.portPath()));
    const int fd = int(channel->handle());

    // Settings someone else chose for the port: hardware handshake, a special
    // character, odd parity, two stop bits, 7 data bits.
    termios before{};
    QCOMPARE(tcgetattr(fd, &before), 0);
    before.c_cflag |= CRTSCTS | PARENB | PARODD | CSTOPB;
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7;
    before.c_cc[VTIME] = 7;
    QCOMPARE(tcsetattr(fd, TCSANOW, &before), 0);
    // Read back because the driver may not keep every requested flag, so the comparison starts
    // from what the port really holds.
    QCOMPARE(tcgetattr(fd, &before), 0);

    QVERIFY(channel->setLine(128000));
    termios after{};
    QCOMPARE(tcgetattr(fd, &after), 0);

    // The fields setLine may change: character size, parity, stop bits and the rate; every other
    // c_cflag bit, CRTSCTS included, must come back as it was.
    const tcflag_t frame = CSIZE | PARENB | PARODD | CSTOPB | CBAUD | CBAUDEX;
    // After setLine the frame is 8 data bits with no parity and one stop bit.
    QCOMPARE(after.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(after.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    QCOMPARE(after.c_cflag & ~frame, before.c_cflag & ~frame);
    QCOMPARE(after.c_iflag, before.c_iflag);
    QCOMPARE(after.c_oflag, before.c_oflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    // Control characters, VTIME = 7 among them, are compared as raw bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(after.c_cc), NCCS),
             QByteArray(reinterpret_cast<const char *>(before.c_cc), NCCS));
}

void SerialChannelTest::opensByDeviceNameOrPath()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    auto channel = createSerialPortChannel();
    QCOMPARE(channel->handle(), INVALID_HANDLE_VALUE);

    // A bare name is a device under /dev, as the port list gives "ttyUSB0".
    const QString device = fx.devicePath();
    QVERIFY(device.startsWith(QLatin1String("/dev/")));
    // Strips "/dev/" to open by the bare device name.
    QVERIFY(channel->open(device.mid(5)));
    QVERIFY(channel->handle() != INVALID_HANDLE_VALUE);
    channel->close();
    // close puts the handle back to invalid, so the same object can be opened again.
    QCOMPARE(channel->handle(), INVALID_HANDLE_VALUE);

    QVERIFY(channel->open(fx.portPath()));
    QVERIFY(channel->handle() != INVALID_HANDLE_VALUE);
    channel->close();

    // An unknown name fails and leaves the handle invalid.
    QVERIFY(!channel->open(QStringLiteral("corvane-no-such-port")));
    QCOMPARE(channel->handle(), INVALID_HANDLE_VALUE);
}

void SerialChannelTest::portHeldElsewhereFailsToOpen()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    auto first = createSerialPortChannel();
    auto second = createSerialPortChannel();
    QVERIFY(first->open(fx.portPath()));
    // The port is held exclusively: a second open fails while the first holds it and succeeds once
    // it is closed.
    QVERIFY(!second->open(fx.portPath()));
    QCOMPARE(second->handle(), INVALID_HANDLE_VALUE);
    first->close();
    QVERIFY(second->open(fx.portPath()));
}

void SerialChannelTest::discardInputDropsWhatWaits()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    auto channel = createSerialPortChannel();
    QVERIFY(channel->open(fx.portPath()));
    QVERIFY(channel->setLine(115200));

    QVERIFY(channel->writeByte('v'));
    // Retried because the reply arrives asynchronously; 7 is the length of the answer to "v" in
    // these tests.
    QTRY_COMPARE_WITH_TIMEOUT(channel->waitForInput(50), qint64(7), 2000);
    channel->discardInput();
    // A 100 ms wait after the purge finds nothing, so the reply really was dropped rather than
    // still on its way.
    QCOMPARE(channel->waitForInput(100), qint64(0));
    QCOMPARE(channel->readWaiting(), QByteArray());

    // Output purge leaves input alone.
    QVERIFY(channel->writeByte('v'));
    QTRY_COMPARE_WITH_TIMEOUT(channel->waitForInput(50), qint64(7), 2000);
    channel->discardOutput();
    // The 7 bytes still waiting survive discardOutput.
    QCOMPARE(channel->readWaiting().size(), 7);
}

void SerialChannelTest::writeFailsOnceTheLineIsGone()
{
    SimFixture fx;
    QVERIFY(fx.ok());
    auto channel = createSerialPortChannel();
    QVERIFY(channel->open(fx.portPath()));
    QVERIFY(channel->setLine(115200));
    QVERIFY(channel->writeByte('1'));

    fx.sim().hangUp();
    // After the simulator hangs up, a write reports failure.
    QVERIFY(!channel->writeByte('1'));

    // A wait on the dead line still lasts its time instead of returning at once.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(channel->waitForInput(150), qint64(0));
    // The check allows 50 ms below the requested 150.
    QVERIFY2(timer.elapsed() >= 100, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(SerialChannelTest)
#include "tst_serial_channel.moc"

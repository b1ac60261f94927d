// The palvo-sim command as the demo script runs it.
#include <QtTest>

#include <csignal>

#include "tests/support/sim_fixture.h"

class SimCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void servesUntilTerminated_data();
    void servesUntilTerminated();
    void helpAndVersion_data();
    void helpAndVersion();
    void rejectsBadArguments_data();
    void rejectsBadArguments();

private:
    // Path of the simulator executable, set in initTestCase and started by every test.
    QString m_program;
};

void SimCommandTest::initTestCase()
{
    // Without CORVANE_BIN_DIR, or without an executable there, QSKIP in initTestCase skips the
    // whole test case instead of failing it.
    const QString dir = qEnvironmentVariable("CORVANE_BIN_DIR");
    m_program = dir + "/sim/palvo-sim";
    if (dir.isEmpty() || !QFileInfo(m_program).isExecutable())
        QSKIP("palvo-sim is not built");
}

void SimCommandTest::servesUntilTerminated_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Both rows give the same settings, one with each value apart and one with it after '=', so
    // both ways of parsing must serve the same encoder.
    QTest::newRow("values apart") << QStringList{"--link",        "LINK",       "--baud",   "1000000",
                                                 "--single-turn", "--position", "8192",     "--serial",
                                                 "QW0001",        "--firmware", "4.5.6.700"};
    QTest::newRow("values after =") << QStringList{"--link=LINK",     "--baud=1000000",
                                                   "--single-turn",   "--position=8192",
                                                   "--serial=QW0001", "--firmware=4.5.6.700"};
}

void SimCommandTest::servesUntilTerminated()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString link = dir.filePath("encoder");
    // Each LINK argument becomes a path in a fresh temporary directory, so every run gets its own
    // link name.
    arguments.replaceInStrings("LINK", link);
    QProcess sim;
    sim.start(m_program, arguments);
    QVERIFY(sim.waitForStarted(5000));
    // The banner line comes once serving has begun, so the link exists before it is read.
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
    const QString banner = QString::fromLocal8Bit(sim.readLine()).trimmed();
    const QString device = QFileInfo(link).symLinkTarget();
    QVERIFY(!device.isEmpty());
    QCOMPARE(banner, QStringLiteral("palvo-sim: serving %1 -> %2 at 1000000").arg(link, device));

    {
        // Scoped so the line is closed before the simulator is terminated.
        RawLine line(link, 1000000);
        QVERIFY(line.isOpen());
        QVERIFY(line.send("v"));
        // The 'v' reply is its echo followed by the serial given; the '1' reply and the tail of
        // the 28-byte 'r' reply are compared byte for byte against the options passed.
        QCOMPARE(line.receive(7), QByteArray("vQW0001"));
        QVERIFY(line.send("1"));
        QCOMPARE(line.receive(3).toHex(), QByteArray("318003"));
        QVERIFY(line.send("r"));
        QCOMPARE(line.receive(28).right(5).toHex(), QByteArray("04050602bc"));
    }

    ::kill(pid_t(sim.processId()), SIGTERM);
    // SIGTERM must end the process normally with code 0, and the link it made must be gone.
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // exists() follows the link, so a dangling link would pass that half alone; isSymLink()
    // catches it.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void SimCommandTest::helpAndVersion_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("firstLine");
    // Each option must exit with code 0, and its first line of standard output is compared.
    QTest::newRow("-h") << "-h"
                        << "Usage: palvo-sim --link PATH [options]";
    QTest::newRow("--help") << "--help"
                            << "Usage: palvo-sim --link PATH [options]";
    // The same four-part version as the tool's.
    QTest::newRow("--version") << "--version"
                               << QStringLiteral("palvo-sim %1.%2.%3.%4")
                                      .arg(CORVANE_VERSION_MAJOR)
                                      .arg(CORVANE_VERSION_MINOR)
                                      .arg(CORVANE_VERSION_PATCH)
                                      .arg(CORVANE_VERSION_TWEAK);
}

void SimCommandTest::helpAndVersion()
{
    QFETCH(QString, option);
    QFETCH(QString, firstLine);
    QProcess sim;
    sim.start(m_program, {option});
    // These options finish without serving, so waiting for the end also fails the test if the
    // process hangs.
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(sim.readAllStandardOutput());
    QCOMPARE(out.section('\n', 0, 0), firstLine);
}

void SimCommandTest::rejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row breaks the arguments one way; every one must exit with code 2 and print a message
    // prefixed with the tool's name on standard error.
    QTest::newRow("no link") << QStringList{"--speed", "2000"};
    QTest::newRow("position out of range") << QStringList{"--link", "LINK", "--position", "16384"};
    QTest::newRow("speed not a number") << QStringList{"--link", "LINK", "--speed", "fast"};
    QTest::newRow("firmware with three fields") << QStringList{"--link", "LINK", "--firmware", "1.2.3"};
    QTest::newRow("unknown option") << QStringList{"--link", "LINK", "--colour", "red"};
    QTest::newRow("option without its value") << QStringList{"--link"};
    QTest::newRow("empty value after =") << QStringList{"--link=LINK", "--baud="};
    QTest::newRow("flag given a value") << QStringList{"--link", "LINK", "--single-turn=yes"};
}

void SimCommandTest::rejectsBadArguments()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString link = dir.filePath("encoder");
    arguments.replaceInStrings("LINK", link);
    QProcess sim;
    sim.start(m_program, arguments);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().startsWith("palvo-sim: "));
    // The link must not exist even where --link was valid, so a rejected start leaves nothing
    // behind.
    QVERIFY(!QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(SimCommandTest)
#include "tst_sim_command.moc"

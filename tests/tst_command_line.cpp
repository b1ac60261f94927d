// The corvane binary's command line: --port refusals, the option forms, the
// search order of --port devices, and a start without a display.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/sim_fixture.h"
#include "tests/support/tool_process.h"
#include "update/manifest_url.h"

#include <sys/stat.h>
#include <unistd.h>

// SIGTERM closes the tool as its close box does, lock file and all; a kill
// would leave the lock file behind in the machine's lock folder.
static void stopTool(QProcess &p)
{
    // terminate() sends SIGTERM. If the tool is still running after 5 s, kill() follows and the
    // test waits again so the process ends before the test returns.
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// Every slot starts the real binary as a child process with m_home as its home. initTestCase also
// creates the files and folder that the refusal rows name there.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void findsEncoderOnGivenPort_data();
    void findsEncoderOnGivenPort();
    void helpAndVersion_data();
    void helpAndVersion();
    void bareNameIsADeviceUnderDev();
    void givenPortsFirstInTheirOrder();
    void noDisplay();
    void doctorLooksAtWhatItIsGiven();

private:
    QTemporaryDir m_home;
};

void CommandLineTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY2(QFileInfo(corvaneBinary()).isExecutable(), qPrintable(corvaneBinary()));
    // The name contains a blank, and opening the file for writing creates it empty.
    QFile blank(m_home.filePath("my port"));
    QVERIFY(blank.open(QIODevice::WriteOnly));
    QFile plain(m_home.filePath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkpath(m_home.filePath("a-folder")));
    // mkfifo returns 0 when it creates the named pipe with mode 0600.
    QCOMPARE(::mkfifo(QFile::encodeName(m_home.filePath("a-fifo")).constData(), 0600), 0);
}

void CommandLineTest::refusals_data()
{
    // Every row expects exit code 2 and a stderr that contains its message.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");   // a part of what stderr must say
    QTest::newRow("--port without a path") << QStringList{"--port"} << "--port needs";
    // An empty string given as its own argument counts as no path.
    QTest::newRow("empty path") << QStringList{"--port", ""} << "--port needs";
    QTest::newRow("path with a blank") << QStringList{"--port", m_home.filePath("my port")} << "blank";
    QTest::newRow("missing device") << QStringList{"--port", "/nonexistent/ttyUSB0"}
                                    << "no such device: /nonexistent/ttyUSB0";
    // /dev/null is accepted here, so the refusal can only come from the second --port, which is
    // checked as well.
    QTest::newRow("second --port refused")
        << QStringList{"--port", "/dev/null", "--port", "/nonexistent/x"} << "no such device";
    QTest::newRow("unknown option") << QStringList{"--baud", "115200"} << "unknown option: --baud";
    // The = form goes through the same checks as the separate form.
    QTest::newRow("empty path after =") << QStringList{"--port="} << "--port needs";
    QTest::newRow("missing device after =")
        << QStringList{"--port=/nonexistent/ttyUSB0"} << "no such device: /nonexistent/ttyUSB0";
    QTest::newRow("folder") << QStringList{"--port", m_home.filePath("a-folder")}
                            << "not a serial device (a folder): " + m_home.filePath("a-folder");
    QTest::newRow("regular file") << QStringList{"--port", m_home.filePath("plain-file")}
                                  << "not a serial device (a regular file): " + m_home.filePath("plain-file");
    QTest::newRow("FIFO") << QStringList{"--port=" + m_home.filePath("a-fifo")}
                          << "not a serial device (a FIFO): " + m_home.filePath("a-fifo");
    QTest::newRow("--help with a value") << QStringList{"--help=yes"} << "--help takes no value";
    QTest::newRow("doctor and report") << QStringList{"--doctor", "--report"} << "one at a time";
    QTest::newRow("doctor records nothing")
        << QStringList{"--doctor", "--record", m_home.filePath("x.csv")} << "--record goes without it";
    QTest::newRow("json alone") << QStringList{"--json"} << "--json goes with --report or --doctor";
    QTest::newRow("duration without report") << QStringList{"--duration", "5"} << "go with --report";
    // The allowed range is 10 to 1000, so 1001 is the first value above it.
    QTest::newRow("interval above its limit") << QStringList{"--report", "--interval=1001"}
                                              << "--interval must be a whole number from 10 to 1000: 1001";
    QTest::newRow("timeout not a number")
        << QStringList{"--report", "--timeout", "soon"} << "--timeout must be";
    QTest::newRow("record without a file") << QStringList{"--record"} << "--record needs";
}

void CommandLineTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(m_home.path()));
    p.start(corvaneBinary(), args);
    // Refusals must end on their own with a normal exit, within 10 s.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // On failure, the actual stderr is printed.
    QVERIFY2(err.contains(message), qPrintable(err));
}

void CommandLineTest::findsEncoderOnGivenPort_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<bool>("equals");
    QTest::newRow("absolute path") << false << false;
    // A name that /dev does not have is taken from the working directory.
    QTest::newRow("relative path") << true << false;
    QTest::newRow("--port=PATH") << false << true;
}

void CommandLineTest::findsEncoderOnGivenPort()
{
    QFETCH(bool, relative);
    QFETCH(bool, equals);
    SimFixture enc;
    QVERIFY(enc.ok());
    // The path is split into a folder and a file name, so the relative row can pass just the name.
    const QFileInfo link(enc.portPath());
    const QString path = relative ? link.fileName() : link.filePath();
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(m_home.path()));
    // The working directory is the port's folder, so a bare file name resolves there.
    p.setWorkingDirectory(link.path());
    p.start(corvaneBinary(), equals ? QStringList{"--port=" + path} : QStringList{"--port", path});
    QVERIFY(p.waitForStarted(5000));

    // Serial number, multiturn test, identification, then the polling cycle.
    // Well inside the ten seconds before the update check would start.
    QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(enc.sim().received()).startsWith("v1r13dt"), 7000);
    stopTool(p);
}

void CommandLineTest::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("start");   // how stdout begins
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: corvane";
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: corvane";
    QTest::newRow("--help after a port") << QStringList{"--port", "/dev/null", "--help"} << "Usage: corvane";
    // The project's one version, and whether this build checks for updates.
    const QString url = QStringLiteral(CORVANE_MANIFEST_URL);
    QTest::newRow("--version") << QStringList{"--version"}
                               << QStringLiteral("corvane %1.%2.%3.%4\nupdate check: %5\n")
                                      .arg(CORVANE_VERSION_MAJOR)
                                      .arg(CORVANE_VERSION_MINOR)
                                      .arg(CORVANE_VERSION_PATCH)
                                      .arg(CORVANE_VERSION_TWEAK)
                                      .arg(url.isEmpty()
                                               ? QStringLiteral("off in this build (no manifest address)")
                                               : url);
}

// A new user's shell on a machine without a desktop.
static QProcessEnvironment withoutDisplay(QProcessEnvironment env)
{
    // With these three variables gone, nothing selects a display platform, as in a shell with no
    // desktop.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

// No display needed for either: they answer before the application starts.
void CommandLineTest::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(QString, start);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay(toolEnvironment(m_home.path())));
    p.start(corvaneBinary(), args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Only the start of stdout is compared, so help text can follow the usage line.
    QVERIFY2(out.startsWith(start), qPrintable(out));
}

void CommandLineTest::bareNameIsADeviceUnderDev()
{
    SimFixture enc;
    QVERIFY(enc.ok());
    // A name of our own under /dev, standing for ttyUSB0 and its kind.
    const QString name = QStringLiteral("corvane-test-%1").arg(::getpid());
    const QString devLink = "/dev/" + name;
    // Creates a symbolic link in /dev to the simulator's device; without write access to /dev this
    // fails and the test is skipped.
    if (!QFile::link(enc.devicePath(), devLink))
        QSKIP("cannot make a link in /dev (needs root)");
    // Its destructor removes the link on any exit from the test, including a failed QVERIFY.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{devLink};
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(m_home.path()));
    // The working directory has no file by this name, so the bare name can only resolve to
    // /dev/name.
    p.setWorkingDirectory(m_home.path());   // no such name here
    p.start(corvaneBinary(), {"--port", name});
    QVERIFY(p.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(enc.sim().received()).startsWith("v1r13dt"), 7000);
    stopTool(p);
}

// Both encoders answer at the first rate: the first --port given is the one
// identified, and the second never hears a byte.
void CommandLineTest::givenPortsFirstInTheirOrder()
{
    SimFixture first, second;
    QVERIFY(first.ok() && second.ok());
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(m_home.path()));
    p.start(corvaneBinary(), {"--port", first.portPath(), "--port", second.portPath()});
    QVERIFY(p.waitForStarted(5000));
    // Only the first simulator is polled; once it has received the sequence, the tool has settled
    // on it.
    QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(first.sim().received()).startsWith("v1r13dt"), 7000);
    stopTool(p);
    // After the tool stops, the second simulator must have received nothing at all.
    QCOMPARE(QByteArray::fromStdString(second.sim().received()), QByteArray());
}

// The doctor reports a --port that is no serial device instead of refusing
// it, sends nothing, and needs no display.
void CommandLineTest::doctorLooksAtWhatItIsGiven()
{
    SimFixture enc;
    QVERIFY(enc.ok());
    QProcess p;
    p.setProcessEnvironment(withoutDisplay(toolEnvironment(m_home.path())));
    // The folder is given first and the simulator second, so the report's order can be checked
    // against the order given.
    p.start(corvaneBinary(),
            {"--doctor", "--json", "--port", m_home.filePath("a-folder"), "--port", enc.portPath()});
    // The doctor has 30 s, longer than the other runs, since it examines each port given.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray ports =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("ports").toArray();
    QVERIFY(ports.size() >= 2);
    QCOMPARE(ports[0].toObject().value("path").toString(), m_home.filePath("a-folder"));
    QCOMPARE(ports[0].toObject().value("verdict").toString(), QStringLiteral("not a serial device"));
    QCOMPARE(ports[1].toObject().value("path").toString(), enc.portPath());
    QCOMPARE(ports[1].toObject().value("verdict").toString(), QStringLiteral("usable"));
    // The simulator's port is judged usable without a single byte being sent to it.
    QCOMPARE(QByteArray::fromStdString(enc.sim().received()), QByteArray());
}

void CommandLineTest::noDisplay()
{
    QProcess p;
    p.setProcessEnvironment(withoutDisplay(toolEnvironment(m_home.path())));
    // As a refusal row shows, /dev/null gets past the --port checks, so the failure has to come
    // from the missing display.
    p.start(corvaneBinary(), {"--port", "/dev/null"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // Exit code 1, not the 2 that refusals give.
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.startsWith("corvane needs a graphical session; "), qPrintable(err));
    // The message must be exactly one line.
    QCOMPARE(err.count('\n'), 1);
}

// The test process itself needs no GUI; only the child processes it starts look for one.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"

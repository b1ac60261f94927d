// corvane --report and --record through the real binary, against the
// simulator on a pseudo-terminal.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include "link/port_trouble.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/tool_process.h"

namespace {

// status stays -1 when the tool is killed for running too long or ends abnormally. ms is the wall
// time up to the tool's exit.
struct Run {
    int status = -1;
    QByteArray out, err;
    qint64 ms = 0;
};

// Each run gets a fresh temporary home, so no settings carry over from one run to the next. If the
// tool does not finish within waitMs it is killed and the returned Run keeps status -1 and empty
// output.
Run runTool(const QStringList &args, int waitMs = 30000)
{
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(home.path()));
    QElapsedTimer clock;
    clock.start();
    p.start(corvaneBinary(), args);
    Run r;
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.ms = clock.elapsed();
    // A crash maps to -1, so it can never match an expected exit code of 0.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QJsonObject jsonOf(const Run &r)
{
    // Output that is not a JSON object gives an empty object, which callers check for.
    return QJsonDocument::fromJson(r.out).object();
}

// A file that cannot be opened gives no rows. Empty lines are dropped, so the final newline adds
// no row. The split on commas ignores any quoting.
QList<QStringList> csvRows(const QString &path)
{
    QFile f(path);
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split(QLatin1Char(','));
    return rows;
}

}   // namespace

class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test below runs the binary, so all of them are skipped when it is not there.
        if (!QFileInfo(corvaneBinary()).isExecutable())
            QSKIP("corvane is not built");
    }

    // What the report says against what the simulator was told, bytes of the
    // identification included.
    void fields_data()
    {
        QTest::addColumn<bool>("multiturn");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("product");
        QTest::newRow("multiturn") << true << QByteArray("A12345") << QByteArray("Palvo ");
        QTest::newRow("single-turn") << false << QByteArray("B00042") << QByteArray("Palvo ");
        // The serial includes bytes 0xE9 and 0xFF, a quote and a backslash, to check how the JSON
        // output escapes them. The comparison below reads the bytes as Latin-1.
        QTest::newRow("bytes above 127, a quote, a backslash") << true
                                                               << QByteArray("\xE9\"\\\xFF"
                                                                             "1x")
                                                               << QByteArray("Palvo ");
        QTest::newRow("not a Palvo name") << true << QByteArray("C77777") << QByteArray("Other ");
    }
    void fields()
    {
        QFETCH(bool, multiturn);
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, product);
        palvo::SimConfig config;
        config.multiturn = multiturn;
        config.serial = serial.toStdString();
        config.productName = product.toStdString();
        SimFixture enc(config);
        QVERIFY(enc.ok());
        // 4096 counts must report as 90.0 degrees, a quarter of 16384 counts per turn. A
        // temperature of -52 must report as -5.2 °C.
        enc.sim().setPosition(4096);
        enc.sim().setTurns(-3);
        enc.sim().setTemperature(-52);
        // Detailed status 0x10 must light only the "speed" lamp among the seven that the loop
        // below checks.
        enc.sim().setDetailedStatus(0x10);

        const Run r = runTool({"--report", "--json", "--port", enc.portPath()});
        QCOMPARE(r.status, 0);
        const QJsonObject o = jsonOf(r);
        QVERIFY2(!o.isEmpty(), r.out.constData());
        QCOMPARE(o["port"].toString(), enc.portPath());
        QCOMPARE(o["baud"].toInt(), 115200);
        QCOMPARE(o["serial"].toString(), QString::fromLatin1(serial));
        QCOMPARE(o["multiturn"].toBool(), multiturn);
        // Part number and firmware are reported only for the "Palvo " product name and are null
        // for any other.
        if (product == "Palvo ") {
            QCOMPARE(o["part_number"].toString(), QStringLiteral(" PAL-UART-14B-MT"));
            QCOMPARE(o["firmware"].toString(), QStringLiteral("1.2.3.10"));
        } else {
            QVERIFY(o["part_number"].isNull());
            QVERIFY(o["firmware"].isNull());
        }
        QCOMPARE(o["counts"].toInt(), 4096);
        QCOMPARE(o["degrees"].toDouble(), 90.0);
        if (multiturn)
            QCOMPARE(o["turns"].toInt(), -3);
        else
            QVERIFY(o["turns"].isNull());
        QCOMPARE(o["temperature_c"].toDouble(), -5.2);
        QCOMPARE(o["error"].toBool(), false);
        QCOMPARE(o["warning"].toBool(), false);
        const QJsonObject status = o["status"].toObject();
        QCOMPARE(status.size(), 7);
        for (const QString &lamp : status.keys())
            QCOMPARE(status[lamp].toBool(), lamp == QLatin1String("speed"));
        QVERIFY(o["polls"].toInt() >= 4);
        QCOMPARE(o["failed_polls"].toInt(), 0);
        QVERIFY(o["ports_not_usable"].isArray());
    }

    void textForm()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        const Run r = runTool({"--report", "--port", enc.portPath()});
        QCOMPARE(r.status, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.contains(QStringLiteral("serial:                 A12345")));
        QVERIFY(lines.contains(QStringLiteral("port:                   ") + enc.portPath()));
        for (const QString &l : lines)
            QCOMPARE(l.indexOf(QLatin1Char(':')) < 24 && l.at(23) == QLatin1Char(' '), true);
    }

    void exitStatus_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        QTest::newRow("found") << "good" << QStringList{} << 0;
        QTest::newRow("error bit set") << "error" << QStringList{} << 3;
        // The silent simulator never answers. With a 2 s timeout the run must end with status 1,
        // well within the 10 s checked below.
        QTest::newRow("none within the timeout") << "silent" << QStringList{"--timeout", "2"} << 1;
        QTest::newRow("interval below its limit") << "good" << QStringList{"--interval", "5"} << 2;
        QTest::newRow("unknown option") << "good" << QStringList{"--colour"} << 2;
        QTest::newRow("port that is a folder") << "good" << QStringList{"--port", "/tmp"} << 2;
        QTest::newRow("record file that cannot be written")
            << "good" << QStringList{"--record", "/proc/corvane.csv"} << 2;
        // The "none" setup leaves out --report, so --json is given on its own.
        QTest::newRow("json without report") << "none" << QStringList{"--json"} << 2;
    }
    void exitStatus()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        SimFixture enc;
        QVERIFY(enc.ok());
        if (setup == QLatin1String("error"))
            enc.sim().setErrorBit(true);
        if (setup == QLatin1String("silent"))
            enc.sim().setFault(palvo::Fault::Silent);
        // Every setup except "none" adds --report. Each row's extra arguments come last, after the
        // port.
        QStringList args = setup == QLatin1String("none") ? QStringList{} : QStringList{"--report"};
        args << "--port" << enc.portPath() << extra;
        const Run r = runTool(args);
        QCOMPARE(r.status, status);
        if (status == 1) {
            QVERIFY2(r.ms < 10000, qPrintable(QString::number(r.ms)));
            QVERIFY2(r.out.startsWith("found:                  no\n"), r.out.constData());
        }
        if (status == 2)
            QVERIFY2(r.out.isEmpty() && r.err.startsWith("corvane: "), r.err.constData());
    }

    // Polling for a while with the shaft turning: the ranges seen.
    void duration()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        enc.sim().setSpeed(4000);
        const Run r =
            runTool({"--report", "--json", "--duration", "2", "--interval", "20", "--port", enc.portPath()});
        QCOMPARE(r.status, 0);
        const QJsonObject o = jsonOf(r);
        QVERIFY(o["duration_s"].toDouble() >= 2.0);
        // 2 s at 20 ms gives about 100 polls. At least 40 are required.
        QVERIFY2(o["polls"].toInt() >= 40, qPrintable(QString::number(o["polls"].toInt())));
        // At speed 4000 the position must move more than 1000 counts between the smallest and
        // largest value seen.
        QVERIFY(o["counts_max"].toInt() - o["counts_min"].toInt() > 1000);
        QCOMPARE(o["error_seen"].toBool(), false);
    }

    // The interval reaches the timer whatever the spin box showed before (30
    // is its start value).
    void intervalOfThirty()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        const Run r =
            runTool({"--report", "--json", "--duration", "2", "--interval", "30", "--port", enc.portPath()});
        QCOMPARE(r.status, 0);
        const int polls = jsonOf(r)["polls"].toInt();
        // About 66 at 30 ms; at the 50 ms it had before, never more than 41.
        QVERIFY2(polls > 45 && polls <= 70, qPrintable(QString::number(polls)));
    }

    // An encoder lost during --duration, or a run stopped before its time,
    // is no pass; the report still says what was seen.
    void lostOrStoppedIsNoPass_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("unplugged during the duration") << true;
        QTest::newRow("stopped by SIGTERM") << false;
    }
    void lostOrStoppedIsNoPass()
    {
        QFETCH(bool, unplug);
        SimFixture enc;
        QVERIFY(enc.ok());
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(toolEnvironment(home.path()));
        p.start(corvaneBinary(),
                {"--report", "--json", "--duration", unplug ? "3" : "60", "--port", enc.portPath()});
        QVERIFY(p.waitForStarted(5000));
        // A full cycle decoded, then the fault.
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(enc.sim().received()).count("dt") >= 1, 10000);
        if (unplug)
            enc.sim().hangUp();
        else
            ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(15000));
        // Both a lost encoder and a stop signal must give status 1, even though a report is still
        // printed.
        QCOMPARE(p.exitCode(), 1);
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        QCOMPARE(o["serial"].toString(), QStringLiteral("A12345"));
        // An unplug counts one loss and leaves found false. A stop counts no loss but sets
        // stopped.
        QCOMPARE(o["losses"].toInt(), unplug ? 1 : 0);
        QCOMPARE(o["stopped"].toBool(), !unplug);
        QCOMPARE(o["found"].toBool(), !unplug);
        QVERIFY(o["polls"].toInt() >= 4);
    }

    // One row per decoded reply at the interval, values as the simulator has
    // them; after SIGTERM every row written is whole.
    void record()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        enc.sim().setPosition(1234);
        enc.sim().setTurns(7);
        // Position 1234 must appear as 27.11 degrees, since 1234 × 360 / 16384 is 27.114.
        // Temperature 312 must appear as 31.2.
        enc.sim().setTemperature(312);
        enc.sim().setDetailedStatus(0x08);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("run.csv"));
        const Run r = runTool(
            {"--report", "--duration", "2", "--interval", "20", "--record", csv, "--port", enc.portPath()});
        QCOMPARE(r.status, 0);
        const QList<QStringList> rows = csvRows(csv);
        // More than two rows means the header, the "encoder found" event and at least one reply
        // row.
        QVERIFY(rows.size() > 2);
        QCOMPARE(rows[0].join(','),
                 QStringLiteral("time,port,baud,command,reply,counts,turns,degrees,error,warning,status,"
                                "temperature_c,event"));
        QCOMPARE(rows[1].last(), QStringLiteral("encoder found"));
        int replies = 0;
        for (const QStringList &row : rows.mid(2)) {
            QCOMPARE(row.size(), 13);
            QVERIFY2(QDateTime::fromString(row[0], Qt::ISODateWithMs).isValid(), qPrintable(row[0]));
            QCOMPARE(row[1], enc.portPath());
            QCOMPARE(row[5], QStringLiteral("1234"));
            QCOMPARE(row[6], QStringLiteral("7"));
            QCOMPARE(row[7], QStringLiteral("27.11"));
            // The status column is filled only on "d" rows and the temperature only on "t" rows.
            // Every other row leaves them empty.
            QCOMPARE(row[10], row[3] == QLatin1String("d") ? QStringLiteral("08") : QString());
            QCOMPARE(row[11], row[3] == QLatin1String("t") ? QStringLiteral("31.2") : QString());
            ++replies;
        }
        // 2 s at 20 ms: about a hundred, never far more.
        QVERIFY2(replies >= 50 && replies <= 110, qPrintable(QString::number(replies)));

        // The window, stopped while it polls: nothing written is cut, by a
        // stop signal (a clean close) or a kill (no close at all).
        for (int signal : {SIGTERM, SIGKILL}) {
            const QString csv2 = dir.filePath(QStringLiteral("window-%1.csv").arg(signal));
            QTemporaryDir home;
            QProcess p;
            p.setProcessEnvironment(toolEnvironment(home.path()));
            p.start(corvaneBinary(), {"--record", csv2, "--port", enc.portPath()});
            QVERIFY(p.waitForStarted(5000));
            // At least 20 rows must exist before the signal, so it arrives while the tool is
            // polling and writing.
            QTRY_VERIFY_WITH_TIMEOUT(csvRows(csv2).size() > 20, 10000);
            ::kill(pid_t(p.processId()), signal);
            QVERIFY(p.waitForFinished(5000));
            QFile f(csv2);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray all = f.readAll();
            // A file that ends in a newline and has 13 fields in every row shows that no row was
            // cut off mid-write.
            QVERIFY(all.endsWith('\n'));
            for (const QStringList &row : csvRows(csv2))
                QCOMPARE(row.size(), 13);
            // A killed tool cannot remove its lock file, so the test removes it itself to keep a
            // stale lock from outliving the test.
            if (signal == SIGKILL)   // no close: QSerialPort's lock file stays
                QFile::remove(serialLockFilePath(enc.portPath()));
        }
    }
};

QTEST_MAIN(ReportTest)
#include "tst_report.moc"

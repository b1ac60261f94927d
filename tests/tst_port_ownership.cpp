// Real adapters on real desks, on real pseudo-terminals: a line that hangs up
// while reading is off, a port another program holds, two names of one
// device, stop signals to the real binary, and the reasons a port is refused.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "app/main_form.h"
#include "app/widgets.h"
#include "link/port_trouble.h"
#include "link/serial_channel.h"
#include "tests/support/flock_holder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/tool_process.h"
#include "tests/support/window_fixture.h"

namespace {

// Reads the CPU time used by this whole process, across all threads, as seconds with a nanosecond
// fraction. For example, tv_sec 3 and tv_nsec 250000000 give 3.25. A test compares two readings to
// tell a busy retry loop from idle waiting, because wall-clock time passes at the same rate either
// way.
double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

using Window = WindowFixture;

// Opens the device with O_NOCTTY, so it does not become this process's controlling terminal, and
// with O_NONBLOCK, so the open cannot wait for the line. It then copies the termios settings and
// closes the device again. If the open fails, the zero-initialised struct comes back unchanged.
termios lineSettings(const QString &device)
{
    termios t{};
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &t);
        ::close(fd);
    }
    return t;
}

}   // namespace

class PortOwnershipTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at separate test locations, so settings the form saves
    // cannot touch the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // An unplugged adapter while "Read encoder" is off: no spinning, the port
    // let go, and the encoder found again once it is back at the same path.
    void hangUpWhileReadingIsOff()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        Window w({enc.portEntry()});
        // Runs one detection step at once instead of waiting for InitTimer. The next check expects
        // that step to have found the simulator and ticked the box.
        w.form->InitTimerTimer();
        QVERIFY(w.form->cbBeriEnkoder->isChecked());
        w.form->cbBeriEnkoder->setChecked(false);
        QVERIFY(!w.form->TimerBeriEnkoder->isActive());

        // The wait starts only after the hang-up, so the CPU reading covers the time the form
        // spends with a dead line and reading switched off.
        enc.sim().hangUp();
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(2000);
        const double cpu = processCpuSeconds() - cpuBefore;

        // Half a second of CPU in two seconds of wall time is a quarter of one core. A loop that
        // keeps retrying the hung-up descriptor would go past it.
        QVERIFY2(cpu < 0.5, qPrintable(QStringLiteral("%1 s of CPU in 2 s").arg(cpu)));
        QCOMPARE(w.form->ComID, INVALID_HANDLE_VALUE);
        QCOMPARE(w.form->pnlAbsPosDeg->text(), QStringLiteral("not connected"));
        // The info label may break its text with "\r\n". Flattening the breaks to spaces first
        // keeps a break inside "no such device" from failing the search.
        QVERIFY(w.form->lblEncoderInfo2->text()
                    .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                    .contains(QLatin1String("no such device")));

        QVERIFY(enc.sim().restart());
        // Polls for up to 8 s. The box is ticked again only if the form rediscovers the simulator
        // at the same path on its own after the restart.
        QTRY_VERIFY_WITH_TIMEOUT(w.form->cbBeriEnkoder->isChecked(), 8000);
        QVERIFY(w.form->ComID != INVALID_HANDLE_VALUE);
    }

    // Another program's flock on the device: the port is busy, and the
    // reason names the holder.
    void heldByAnotherProgram()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        FlockHolder holder(enc.devicePath());
        // An empty program name means flock(1) was not found, so the test is skipped rather than
        // failed.
        if (holder.program.isEmpty())
            QSKIP("needs flock(1) from util-linux");
        QVERIFY(holder.started);
        auto channel = createSerialPortChannel();
        // The lock is taken on the device path, but the open uses the port path. The reason must
        // still begin with the port path exactly as it was given.
        QVERIFY(!channel->open(enc.portPath()));
        const QString reason = channel->failureReason();
        QVERIFY2(reason.startsWith(enc.portPath() + QStringLiteral(": busy, held by PID ")),
                 qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("(flock)")), qPrintable(reason));
        // A refused open must leave no handle behind.
        QCOMPARE(channel->handle(), INVALID_HANDLE_VALUE);

        // Killing the holder releases its lock. The open that follows succeeds only if the lock
        // was the sole reason for the refusal.
        holder.process.kill();
        holder.process.waitForFinished(5000);
        QVERIFY(channel->open(enc.portPath()));
    }

    // A second instance on another name of the same device is refused too,
    // root or not.
    void twoNamesOneDevice()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        auto first = createSerialPortChannel();
        auto second = createSerialPortChannel();
        // The first channel opens the device path and the second the port name. So the refusal
        // must come from recognising one device, not from comparing the two strings.
        QVERIFY(first->open(enc.devicePath()));
        QVERIFY(!second->open(enc.portPath()));
        QVERIFY2(second->failureReason().contains(QLatin1String("busy")),
                 qPrintable(second->failureReason()));
        // Closing the first channel frees the device, and the same second channel may then open
        // it.
        first->close();
        QVERIFY(second->open(enc.portPath()));
    }

    // Each row gives the kind of thing to put at the path and the text that must follow the path
    // in the reason.
    void reasonBeforeOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing"
                                 << ": no such device (unplugged?)";
        QTest::newRow("a regular file") << "file"
                                        << ": not a serial device";
        QTest::newRow("a folder") << "folder"
                                  << ": not a serial device";
    }
    void reasonBeforeOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("port"));
        // For "missing" nothing is created, so the path does not exist inside the fresh temporary
        // folder.
        if (kind == QLatin1String("file")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        }
        auto channel = createSerialPortChannel();
        QVERIFY(!channel->open(path));
        // An exact comparison, for example "<dir>/port: not a serial device" for the regular file.
        QCOMPARE(channel->failureReason(), path + reason);
    }

    // The rows cover four cases. The user is either not in the owning group, in the group file but
    // not in this login, in both while the group lacks read and write, or the device belongs to
    // root. Each case has its own advice.
    void permissionAdviceTexts_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("inGroupFile");
        QTest::addColumn<bool>("inThisLogin");
        QTest::addColumn<QString>("advice");
        QTest::newRow("not in the group") << "dialout" << false << false
                                          << "the device belongs to the group dialout: sudo usermod -aG "
                                             "dialout \"$USER\", then log out and in again";
        QTest::newRow("joined, not logged in again")
            << "uucp" << true << false << "you are in the group uucp, but only from your next login on";
        QTest::newRow("in the group, which may not write")
            << "dialout" << true << true
            << "the group dialout may not read and write it: sudo chmod g+rw /dev/ttyUSB0";
        QTest::newRow("root's alone") << "root" << false << false << "the device belongs to root alone";
    }
    void permissionAdviceTexts()
    {
        QFETCH(QString, group);
        QFETCH(bool, inGroupFile);
        QFETCH(bool, inThisLogin);
        QFETCH(QString, advice);
        const QString text =
            permissionAdvice(QStringLiteral("/dev/ttyUSB0"), group, inGroupFile, inThisLogin);
        // Every variant shares this prefix, and the advice follows inside the parentheses.
        QVERIFY2(text.startsWith(QLatin1String("/dev/ttyUSB0: permission denied (")), qPrintable(text));
        QVERIFY2(text.contains(advice), qPrintable(text));
    }

    // The real binary as a user outside the device's group: the reason on
    // stderr once, not at every run.
    void permissionDeniedUnprivileged()
    {
        // Only root may chown the pseudo-terminal to another group and start the tool under
        // another uid.
        if (::geteuid() != 0)
            QSKIP("needs root to give the pty to a group and run the tool as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("needs setpriv from util-linux");
        SimFixture enc;
        QVERIFY(enc.ok());
        const QByteArray device = QFile::encodeName(enc.devicePath());
        QVERIFY(::chown(device.constData(), 0, 20) == 0);   // dialout on Debian
        // Mode 0660 on a root:20 device leaves read and write to the owner and that group alone.
        QVERIFY(::chmod(device.constData(), 0660) == 0);
        QTemporaryDir home;
        // The tool runs as uid 65534 and must be able to write in its temporary home, which
        // belongs to root.
        QVERIFY(::chmod(QFile::encodeName(home.path()).constData(), 0777) == 0);
        QProcess p;
        p.setProcessEnvironment(toolEnvironment(home.path()));
        // setpriv sets the real and effective uid and gid to 65534 and clears all supplementary
        // groups. The tool therefore runs outside group 20.
        p.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", corvaneBinary(), "--port",
                          enc.devicePath()});
        QVERIFY(p.waitForStarted(5000));
        const QString want = enc.devicePath() + QStringLiteral(": permission denied");
        QString err;
        // readAllStandardError drains the buffer on each call. The condition is evaluated again on
        // every retry, so it appends to err and nothing read earlier is lost.
        QTRY_VERIFY2_WITH_TIMEOUT((err += QString::fromLocal8Bit(p.readAllStandardError())).contains(want),
                                  qPrintable(QStringLiteral("state %1, exit %2, stderr: %3")
                                                 .arg(int(p.state()))
                                                 .arg(p.exitCode())
                                                 .arg(err)),
                                  15000);
        // The tool keeps retrying during this pause. The count below shows that the repeated
        // failures were not printed again.
        QTest::qWait(3000);   // several more runs
        err += QString::fromLocal8Bit(p.readAllStandardError());
        p.kill();
        p.waitForFinished(5000);
        QCOMPARE(err.count(want), 1);
        QVERIFY2(err.contains(QLatin1String("sudo usermod -aG ")), qPrintable(err));
        // No bytes reached the simulator, so nothing was sent through a port the tool could not
        // open.
        QCOMPARE(QByteArray::fromStdString(enc.sim().received()), QByteArray());
    }

    // A busy port told on stderr once, with the holder; the latest reason in
    // the window while no encoder is found.
    void busyPortReportedOnce()
    {
        SimFixture enc;
        QVERIFY(enc.ok());
        FlockHolder holder(enc.devicePath());
        if (holder.program.isEmpty())
            QSKIP("needs flock(1) from util-linux");
        QVERIFY(holder.started);
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(toolEnvironment(home.path()));
        p.start(corvaneBinary(), {"--port", enc.portPath()});
        QVERIFY(p.waitForStarted(5000));
        // Three seconds lets the tool try the busy port several times before the count is taken.
        QTest::qWait(3000);
        p.terminate();
        QVERIFY(p.waitForFinished(5000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Exactly one report, even though the port stayed busy for every attempt.
        QCOMPARE(err.count(enc.portPath() + QStringLiteral(": busy, held by PID ")), 1);
        // No bytes reached the simulator while another program held the device.
        QCOMPARE(QByteArray::fromStdString(enc.sim().received()), QByteArray());
    }

    // The latest reason in the info box, inside it; the whole of it in the
    // port row's hint; a long port name cut in the row, not scrolled.
    void reasonInTheWindow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");   // the two lines hold the whole reason
        QTest::newRow("wrapped into two lines") << "gone" << true;
        // 70 characters plus "/gone" cannot fit into two lines of the info label, so the second
        // line has to be cut.
        QTest::newRow("longer than two lines")
            << QString(70, QLatin1Char('x')) + QStringLiteral("/gone") << false;
    }
    void reasonInTheWindow()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString missing = dir.filePath(name);
        // The single port entry points at a path that does not exist inside the temporary folder.
        Window w({missing + QStringLiteral("  cmdline")});
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w.form->InitTimerTimer();
        // Nothing was found, so InitTimer keeps running for further detection passes.
        QVERIFY(w.form->InitTimer->isActive());

        const QString reason = missing + QStringLiteral(": no such device (unplugged?)");
        const QString shown = w.form->lblEncoderInfo2->text();
        const QStringList lines = shown.split(QStringLiteral("\r\n"));
        // The reason must wrap into exactly two lines, never one or three.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(reason.startsWith(lines[0]), qPrintable(shown));
        // The second line always ends in the pointer to the doctor.
        const QString hint = QStringLiteral(" (corvane --doctor)");
        QVERIFY2(lines[1].endsWith(hint), qPrintable(shown));
        if (whole) {
            // The rest of the reason after the first line, trimmed of the space at the break, plus
            // the hint must make the whole second line.
            const QString rest = reason.mid(lines[0].size()).trimmed();
            QCOMPARE(lines[1], rest + hint);
        } else {
            // U+2026 is the ellipsis, and it must sit directly before the hint.
            QVERIFY2(lines[1].endsWith(QChar(0x2026) + hint), qPrintable(shown));
        }
        const QRect label = w.form->lblEncoderInfo2->geometry();
        // The label's right edge must stay inside the group box's contents, so a long path cannot
        // push it past the frame.
        QVERIFY2(label.right() <= w.form->GroupBox1->contentsRect().right(),
                 qPrintable(QStringLiteral("%1 past %2")
                                .arg(label.right())
                                .arg(w.form->GroupBox1->contentsRect().right())));

        QListWidgetItem *row = w.form->listCom->item(0);
        // The row's tooltip keeps the whole reason, including the part the label had to cut.
        QVERIFY2(row->toolTip().contains(reason), qPrintable(row->toolTip()));
        QVERIFY(!w.form->listCom->horizontalScrollBar()->isVisible());
        QCOMPARE(w.form->listCom->textElideMode(), Qt::ElideMiddle);
    }

    // Stop signals close like the close box: exit status 0, the port's lock
    // file gone and its line settings as they were.
    void stopSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void stopSignals()
    {
        QFETCH(int, signal);
        palvo::SimConfig config;
        // The simulator's rate differs from the one the line starts at, so the tool must change
        // the line settings. That makes the restore check after the signal meaningful.
        config.baud = 230400;   // not the rate the line starts at
        SimFixture enc(config);
        QVERIFY(enc.ok());
        // Taken before the tool opens the port, as the baseline it must restore.
        const termios before = lineSettings(enc.devicePath());
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(toolEnvironment(home.path()));
        p.start(corvaneBinary(), {"--port", enc.portPath()});
        QVERIFY(p.waitForStarted(5000));
        // Polling: a full cycle after the identification.
        QTRY_VERIFY_WITH_TIMEOUT(QByteArray::fromStdString(enc.sim().received()).count("dt") >= 2, 10000);
        const QString lock = serialLockFilePath(enc.portPath());
        // An empty path or a missing file would make the check after the signal pass for no
        // reason.
        QVERIFY2(!lock.isEmpty() && QFile::exists(lock), qPrintable(lock));

        ::kill(pid_t(p.processId()), signal);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(p.waitForFinished(5000));
        // The tool must exit within 3 s, well inside the 5 s wait, so it has to act on the signal
        // promptly.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(!QFile::exists(lock), qPrintable(lock));
        const termios after = lineSettings(enc.devicePath());
        // Output speed and control flags must match the baseline, so the tool put back the line
        // settings it had changed.
        QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
        QCOMPARE(after.c_cflag, before.c_cflag);
    }
};

QTEST_MAIN(PortOwnershipTest)
#include "tst_port_ownership.moc"

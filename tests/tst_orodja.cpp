/*
 * Tests DelayMs, a wait that keeps the Qt event loop running until a deadline, and SplitFields,
 * which cuts text into fields at a delimiter. The delay tests check that timers and queued calls
 * run during the wait and that a zero delay still processes events once. They also check that the
 * Terminating flag ends a wait at its start or partway through, that the wait uses little CPU, and
 * that it ends across a wrap of the 32-bit tick counter. For that last case, WrappingClock is
 * installed through Platform and PlatformScope. cleanup clears the Terminating flag after each
 * test so it cannot cut short the next test's delays.
 */
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <time.h>

#include "tools/orodja.h"
#include "tools/platform.h"
#include "tools/terminating.h"
#include "tools/tick_clock.h"

namespace {

// Real time, but the 32-bit counter starts just short of its wrap.
class WrappingClock : public TickClock {
public:
    // The counter starts msBeforeWrap ms below zero in unsigned arithmetic. With 100 it reads
    // 4294967196 and wraps to 0 after 100 ms.
    explicit WrappingClock(quint32 msBeforeWrap) : m_start(quint32(0) - msBeforeWrap) { m_timer.start(); }
    // The unsigned sum wraps modulo 2^32, just as a real tick counter does.
    quint32 tickCount() override { return m_start + quint32(m_timer.elapsed()); }
    void sleepMs(quint32 ms) override { QThread::msleep(ms); }

private:
    quint32 m_start;
    QElapsedTimer m_timer;
};

// CPU time used by the whole process, in milliseconds. It lets a test tell sleeping apart from
// busy polling.
qint64 processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}   // namespace

class OrodjaTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Terminating::instance().set(false); }

    void delayProcessesEventsUntilDeadline()
    {
        bool fired = false;
        // The 20 ms timer can only fire if DelayMs runs the event loop during its 200 ms.
        QTimer::singleShot(20, this, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        DelayMs(200);
        QVERIFY(fired);
        QVERIFY2(t.elapsed() >= 190, qPrintable(QString::number(t.elapsed())));
    }

    void zeroDelayStillPumpsOnce()
    {
        bool ran = false;
        // A queued call runs only when events are processed, so it proves DelayMs(0) processes
        // them at least once.
        QMetaObject::invokeMethod(
            this, [&] { ran = true; }, Qt::QueuedConnection);
        DelayMs(0);
        QVERIFY(ran);
    }

    void returnsAtOnceWhenTerminating()
    {
        Terminating::instance().set(true);
        QElapsedTimer t;
        t.start();
        DelayMs(5000);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    // The window closing while a sequence waits: the wait ends at the mark.
    void returnsWhenTerminatingDuringTheWait()
    {
        // Sets the flag 50 ms into a 5 s wait. The 2 s bound leaves slack yet stays far below the
        // full wait.
        QTimer::singleShot(50, this, [] { Terminating::instance().set(true); });
        QElapsedTimer t;
        t.start();
        DelayMs(5000);
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    }

    void waitsWithoutSpinning()
    {
        const qint64 cpuBefore = processCpuMs();
        QElapsedTimer t;
        t.start();
        DelayMs(500);
        const qint64 wall = t.elapsed();
        const qint64 cpu = processCpuMs() - cpuBefore;
        QVERIFY2(wall >= 490, qPrintable(QString::number(wall)));
        // CPU time under a quarter of the wall time means the wait mostly sleeps.
        QVERIFY2(cpu < wall / 4, qPrintable(QStringLiteral("cpu %1 ms of %2 ms").arg(cpu).arg(wall)));
    }

    void endsAcrossTheCounterWrap()
    {
        // The clock wraps 100 ms into the 400 ms wait. The two bounds check that the wait neither
        // ends early nor runs on long past the deadline.
        WrappingClock clock(100);
        Platform platform;
        platform.clock = &clock;
        const PlatformScope installed(platform);
        QElapsedTimer t;
        t.start();
        DelayMs(400);
        QVERIFY2(t.elapsed() >= 390, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }

    void splitFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QStringList>("fields");
        const QChar semi(';'), dot('.'), blank(' ');
        // 300 characters, more than the 255 at which a field is cut.
        const QString long300(300, QLatin1Char('x'));

        QTest::newRow("empty text, one empty field") << "" << semi << QStringList{""};
        QTest::newRow("three fields") << "a;b;c" << semi << QStringList{"a", "b", "c"};
        QTest::newRow("empty middle field") << "a;;c" << semi << QStringList{"a", "", "c"};
        QTest::newRow("empty last field") << "a;b;" << semi << QStringList{"a", "b", ""};
        QTest::newRow("blank last field kept") << "a;b; " << semi << QStringList{"a", "b", " "};
        QTest::newRow("quotes kept, delimiter inside quotes")
            << "\"x\";\"y;z\"" << semi << QStringList{"\"x\"", "\"y;z\""};
        QTest::newRow("unclosed quote takes the rest") << "a \"b;c" << semi << QStringList{"a \"b;c"};
        QTest::newRow("blank delimiter drops empty inner fields")
            << "a  b " << blank << QStringList{"a", "b", ""};
        QTest::newRow("blank delimiter drops control-only fields")
            << " a \t b" << blank << QStringList{"a", "b"};
        QTest::newRow("blank last field kept at blank delimiter")
            << "a \t" << blank << QStringList{"a", "\t"};
        QTest::newRow("other delimiters keep blank fields") << "a; ;b" << semi << QStringList{"a", " ", "b"};
        QTest::newRow("four numbers") << "1.2.3.4" << dot << QStringList{"1", "2", "3", "4"};
        QTest::newRow("three numbers") << "1.2.3" << dot << QStringList{"1", "2", "3"};
        QTest::newRow("empty second number") << "1..2.3" << dot << QStringList{"1", "", "2", "3"};
        QTest::newRow("blanks stay at the ends") << " 1.2.3.4 " << dot << QStringList{" 1", "2", "3", "4 "};
        QTest::newRow("field cut at 255, next one whole")
            << long300 + ";next" << semi << QStringList{long300.left(255), "next"};
        QTest::newRow("255 characters exactly")
            << long300.left(255) << semi << QStringList{long300.left(255)};
        QTest::newRow("delimiter after the cut still splits")
            << long300 + ";" << semi << QStringList{long300.left(255), ""};
        QTest::newRow("Latin-1 kept, others replaced")
            << QStringLiteral("Zürich;€1") << semi << QStringList{QStringLiteral("Zürich"), "?1"};
    }

    void splitFields()
    {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QFETCH(QStringList, fields);
        // The list starts non-empty, so each row also shows that SplitFields replaces the list's
        // contents instead of adding to them.
        QStringList list{"left over"};
        SplitFields(text, delimiter, list);
        QCOMPARE(list, fields);
    }
};

// A core application is enough here, because these tests use only timers and the event loop.
QTEST_GUILESS_MAIN(OrodjaTest)
#include "tst_orodja.moc"

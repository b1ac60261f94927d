// The raw reply trace under the "Read encoder" box, fed through the decoder.
#include <QtTest>

#include <QLabel>
#include <QStandardPaths>
#include <memory>

#include "app/main_form.h"
#include "tests/support/window_fixture.h"

namespace {

// A WindowFixture whose constructor calls setFound(true) before any test feeds replies.
struct Window : WindowFixture {
    Window() { setFound(true); }
    // One full cycle whose words carry `turns` so cycles can be told apart.
    void cycle(quint8 turns, int upTo = 4)
    {
        const QByteArray word = QByteArray::fromHex("00") + char(turns) + QByteArray::fromHex("8003");
        const QByteArray replies[4] = {"1" + word, word, "d" + word + '\0', "t" + word + QByteArray(2, '\0')};
        for (int i = 1; i <= upTo; ++i)
            reply(quint8(i), replies[i - 1]);
    }
    QLabel *shown() const
    {
        // Whichever trace label is visible inside the form counts as shown, and the other one is
        // the label collecting the next cycle.
        return form->lblRxBuffer1->isVisibleTo(form.get()) ? form->lblRxBuffer1 : form->lblRxBuffer2;
    }
    QLabel *collecting() const
    {
        return shown() == form->lblRxBuffer1 ? form->lblRxBuffer2 : form->lblRxBuffer1;
    }
};

// The trace text expected for a full cycle from cycle(). Each byte is written as two upper-case
// hex digits followed by a space, and each line ends with "\r\n". For turns 2 the field is "02".
QString cycleText(quint8 turns)
{
    const QString t = QString::asprintf("%02X", turns);
    return QStringLiteral("1 -> 31 00 %1 80 03 \r\n"
                          "3 -> 00 %1 80 03 \r\n"
                          "d -> 64 00 %1 80 03 00 \r\n"
                          "t -> 74 00 %1 80 03 00 00 \r\n")
        .arg(t);
}

}   // namespace

class ReplyTraceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void line_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        // A null value means the tooltip shows the same line as the label.
        QTest::addColumn<QString>("whole");   // the tooltip's line, when it differs
        QTest::newRow("status reply")
            << 3 << QByteArray::fromHex("64fffe800320") << "d -> 64 FF FE 80 03 20 \r\n"
            << QString();
        QTest::newRow("leading zeros, upper case")
            << 2 << QByteArray::fromHex("0a0b0cab0f00") << "3 -> 0A 0B 0C AB 0F 00 \r\n"
            << QString();
        QTest::newRow("longest polling reply in full")
            << 4 << QByteArray::fromHex("74000580030000") << "t -> 74 00 05 80 03 00 00 \r\n"
            << QString();
        // Past the longest polling reply the line would run across the dial.
        QTest::newRow("longer reply cut, whole in the tooltip")
            << 4 << QByteArray::fromHex("74000580030000fe01") << "t -> 74 00 05 80 03 00 00 \u2026\r\n"
            << "t -> 74 00 05 80 03 00 00 FE 01 \r\n";
        QTest::newRow("burst of noise cut")
            << 3 << QByteArray(200, char(0xAA)) << "d -> " + QString("AA ").repeated(7) + "\u2026\r\n"
            << "d -> " + QString("AA ").repeated(200) + "\r\n";
    }

    void line()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        QFETCH(QString, whole);
        Window w;
        // An index-1 reply starts the trace, so the line under test always comes second.
        w.reply(1, QByteArray::fromHex("3100008003"));
        w.reply(quint8(index), reply);
        QCOMPARE(w.form->lblRxBuffer1->text(), "1 -> 31 00 00 80 03 \r\n" + line);
        QCOMPARE(w.form->lblRxBuffer1->toolTip(),
                 "1 -> 31 00 00 80 03 \r\n" + (whole.isNull() ? line : whole));
        // Inside the window, clear of the dial to its right.
        const QRect r = w.form->lblRxBuffer1->geometry();
        // The trace must lie either entirely left of the dial or entirely below it.
        QVERIFY2(
            r.right() < w.form->PaintBoxKot->geometry().left() ||
                r.top() > w.form->PaintBoxKot->geometry().bottom(),
            qPrintable(
                QStringLiteral("trace %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    }

    void labelsTradePlacesAfterTheFourthReply()
    {
        Window w;
        TMainForm &f = *w.form;
        QVERIFY(f.lblRxBuffer1->isVisibleTo(&f));
        QVERIFY(!f.lblRxBuffer2->isVisibleTo(&f));

        // First reply: the second label comes up with its design caption while
        // the first collects.
        w.cycle(1, 1);
        QCOMPARE(w.shown(), f.lblRxBuffer2);
        QCOMPARE(f.lblRxBuffer2->text(), QStringLiteral("lblRxBuffer2"));
        // Sending index 1 again restarts the collecting label, so only this second cycle's first
        // three lines remain in it.
        w.cycle(1, 3);   // index 1 again empties the collecting label
        QCOMPARE(w.shown(), f.lblRxBuffer2);
        QCOMPARE(f.lblRxBuffer1->text(), cycleText(1).section("\r\n", 0, 2) + "\r\n");

        w.reply(4, QByteArray::fromHex("74000180030000"));
        QCOMPARE(f.bufDisp(), quint8(1));
        // An index-1 reply after a completed cycle makes the labels swap. The finished cycle 1
        // becomes visible and cycle 2's first line starts the other label.
        w.cycle(2, 1);
        QCOMPARE(w.shown(), f.lblRxBuffer1);
        QCOMPARE(f.lblRxBuffer1->text(), cycleText(1));
        QCOMPARE(w.collecting()->text(), cycleText(2).section("\r\n", 0, 0) + "\r\n");

        // Cycle 2 completes here, and the index-1 reply of cycle 3 swaps the labels back.
        w.cycle(2);
        w.cycle(3, 1);
        QCOMPARE(w.shown(), f.lblRxBuffer2);
        QCOMPARE(f.lblRxBuffer2->text(), cycleText(2));
        QCOMPARE(f.lblRxBuffer1->text(), cycleText(3).section("\r\n", 0, 0) + "\r\n");
    }

    void cycleCutShortDoesNotSwap()
    {
        Window w;
        TMainForm &f = *w.form;
        w.cycle(1);
        // Cycle 2 stops after index 2. A cut cycle causes no swap, so cycle 1 stays on display.
        w.cycle(2, 2);   // polling switched off after index 2
        QCOMPARE(w.shown(), f.lblRxBuffer1);
        QCOMPARE(f.lblRxBuffer1->text(), cycleText(1));

        // Index 1 of cycle 3 throws away the partial cycle 2. Only cycle 3, now whole, is shown at
        // the next swap.
        w.cycle(3);   // switched on again: starts at index 1
        w.cycle(4, 1);
        QCOMPARE(w.shown(), f.lblRxBuffer2);
        QCOMPARE(f.lblRxBuffer2->text(), cycleText(3));
        QCOMPARE(f.lblRxBuffer1->text(), cycleText(4).section("\r\n", 0, 0) + "\r\n");
    }
};

QTEST_MAIN(ReplyTraceTest)
#include "tst_reply_trace.moc"

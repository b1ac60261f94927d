/*
 * Checks the main window against its design and its start state. A data table gives each named
 * control's parent, geometry, caption, font, colour, visibility, enabled state and hint, and
 * `controls` compares one row against a fresh window. Other slots check that captions fit their
 * drawing room, the window's fixed size and flags, the start values of controls, the timers, the
 * update-status label's right-edge anchoring, label auto-sizing and the tab cycle. The helpers in
 * the anonymous namespace read text, colour, name and caption room the same way for any widget
 * kind, so every row can be compared with one code path.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOption>
#include <QtTest>

#include "app/colors.h"
#include "app/main_form.h"
#include "app/widgets.h"
#include "tests/support/window_fixture.h"
#include "tools/terminating.h"
#include "update/software_update_check.h"

namespace {

// What a control shows as its text, whatever its kind.
QString captionOf(QWidget *w)
{
    // Casts are tried in order and the first match wins. A widget of none of these kinds gives an
    // empty string, which the table writes as "".
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    // The spin box's displayed text, so the seDelay row compares against "30" rather than a
    // number.
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->text();
    // Rows are joined with newlines, so listCom's three items compare to "1\n2\n3". An empty list
    // gives "".
    if (auto *list = qobject_cast<QListWidget *>(w)) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows.join(QLatin1Char('\n'));
    }
    return {};
}

// The colour the control paints itself in; invalid where it shows its parent.
QColor colourOf(QWidget *w)
{
    // Panel is checked first because it carries its own colour. Other widgets count only if they
    // fill their background from the palette.
    if (auto *p = qobject_cast<Panel *>(w))
        return p->color();
    if (w->autoFillBackground())
        return w->palette().color(QPalette::Window);
    // An invalid colour compares equal to the table's `none`, which marks controls that let their
    // parent show through.
    return {};
}

// Radio items have no name of their own: "group/caption".
QString controlName(QWidget *w)
{
    // A radio item is named as "parent/text": inside a widget named "grp", an item captioned "A"
    // becomes "grp/A". This gives each item a distinct row tag in captionsFit_data and lets
    // captionsFit find it again.
    if (auto *r = qobject_cast<QRadioButton *>(w); r && w->parentWidget())
        return w->parentWidget()->objectName() + QLatin1Char('/') + r->text();
    return w->objectName();
}

// The width in which the control draws its caption.
int roomForCaption(QWidget *w)
{
    // Asks the style for the rectangle it draws the caption in. The rectangle is clipped to the
    // widget's own rect, so a style rect that overhangs the widget adds no room.
    QStyle *style = w->style();
    if (auto *g = qobject_cast<QGroupBox *>(w)) {
        // The option is filled as a group box fills it when painting: its title, alignment, frame
        // and label subcontrols, and a one-pixel line.
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.lineWidth = 1;
        return style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g)
            .intersected(g->rect())
            .width();
    }
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        // Check boxes and radio buttons have their own contents element; every other button is
        // measured as a push button.
        const QStyle::SubElement contents = qobject_cast<QCheckBox *>(w)      ? QStyle::SE_CheckBoxContents
                                            : qobject_cast<QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                                              : QStyle::SE_PushButtonContents;
        return style->subElementRect(contents, &opt, b).intersected(b->rect()).width();
    }
    // Labels, panels and other widgets: the contents rect, i.e. the widget minus its frame and
    // margins.
    return w->contentsRect().width();
}

}   // namespace

// Each slot builds its own window, so no state carries between rows other than what initTestCase
// and cleanup set.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Redirects QStandardPaths to test locations, so anything the window stores stays out of
        // the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // Set once before any window is built, so every window in the run sees the same version
        // string.
        ProgramVersionStr = QStringLiteral("1.0.0.0");
    }
    // Runs after each test function, so a Terminating flag set by one test does not reach the
    // next.
    void cleanup() { Terminating::instance().set(false); }

    // One row per control, tagged by its objectName. "" stands for a control without caption or
    // hint, and `none` for one that shows its parent's colour.
    void controls_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("hint");

        // `win` is the parent name for controls placed directly on the window.
        const QString win = QStringLiteral("MainForm");
        const QString sans = QStringLiteral("MS Sans Serif"), tahoma = QStringLiteral("Tahoma"),
                      arial = QStringLiteral("Arial");
        const QColor none, silver(192, 192, 192), white(255, 255, 255);
        // Shorthand only: the tag passed is the control's objectName, which `controls` looks up.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        // The top panel spans the full 745-pixel width that `window` checks.
        row("pnl1Top") << win << QRect(0, 0, 745, 81) << "" << sans << 11 << false << white << true << true
                       << "";
        row("pnl2Mid") << win << QRect(0, 81, 745, 8) << "" << sans << 11 << false << QColor(255, 128, 64)
                       << true << true << "";
        row("GroupBox1") << "pnl1Top" << QRect(7, 7, 522, 59) << " Encoder info " << sans << 11 << false
                         << none << true << true << "";
        row("lblEncoderInfo") << "GroupBox1" << QRect(19, 16, 115, 16) << "Encoder information" << tahoma
                              << 13 << false << none << true << true << "";
        row("lblEncoderInfo2") << "GroupBox1" << QRect(211, 16, 12, 16) << "..." << tahoma << 13 << false
                               << none << true << true << "";
        row("pnlComm") << "pnl1Top" << QRect(120, 5, 12, 12) << "" << sans << 11 << false << QColor(0, 68, 0)
                       << true << true << "";
        row("Image1") << "pnl1Top" << QRect(574, 23, 126, 31) << "" << sans << 11 << false << none << true
                      << true << "Double click to visit corvane.example";
        // listCom starts disabled, and rgBaudrate does too. tabOrderAndStartFocus relies on this
        // when it leaves both out of the start tab cycle.
        row("listCom") << win << QRect(8, 102, 94, 106) << "1\n2\n3" << sans << 11 << false << none << true
                       << false << "";
        row("seDelay") << win << QRect(8, 214, 94, 22) << "30" << sans << 11 << false << none << true << true
                       << "Delay between readings (ms)";
        row("cbBeriEnkoder") << win << QRect(8, 265, 124, 17) << "Read encoder" << sans << 16 << false << none
                             << true << true << "";
        // Both buffer labels share one rectangle; only lblRxBuffer1 is visible at start.
        row("lblRxBuffer1") << win << QRect(8, 288, 57, 13) << "lblRxBuffer1" << sans << 11 << false << none
                            << true << true << "";
        row("lblRxBuffer2") << win << QRect(8, 288, 57, 13) << "lblRxBuffer2" << sans << 11 << false << none
                            << false << true << "";
        row("rgBaudrate") << win << QRect(108, 96, 89, 145) << "Baudrate" << sans << 11 << false << none
                          << true << false << "";
        // The multiturn counter starts hidden, unlike the two position panels below it.
        row("pnlAbsPosMT") << win << QRect(203, 99, 272, 35) << "0" << arial << 32 << true << white << false
                           << true << "Multiturn counter value";
        row("pnlAbsPosCnt") << win << QRect(203, 136, 272, 35) << "-  -  -  -  -" << arial << 32 << true
                            << white << true << true << "Singleturn position (counts)";
        row("pnlAbsPosDeg") << win << QRect(203, 173, 272, 35) << "not connected" << arial << 32 << true
                            << white << true << true << "Singleturn position (degrees)";
        row("PaintBoxKot") << win << QRect(203, 221, 100, 100) << "" << sans << 11 << false << none << true
                           << true << "";
        // Coloured in clrFace(), the same colour `window` expects for the window background.
        row("lblTempAsic_C") << win << QRect(186, 361, 69, 23) << "TempAsic"
                             << "Arial Narrow" << 19 << false << clrFace() << true << true << "";
        row("gbEncoderStatus") << win << QRect(321, 214, 166, 110) << " Encoder Status " << sans << 11
                               << false << none << true << true << "";
        row("pnlAError") << "gbEncoderStatus" << QRect(3, 16, 79, 17) << "Error" << tahoma << 12 << true
                         << silver << true << true << "";
        row("pnlAWarning") << "gbEncoderStatus" << QRect(83, 16, 79, 17) << "Warning" << tahoma << 12 << true
                           << silver << true << true << "";
        row("pnlAmplitudaHi") << "gbEncoderStatus" << QRect(3, 34, 79, 17) << "Signal High" << tahoma << 11
                              << false << silver << true << true << "";
        row("pnlTemperaturaAsic") << "gbEncoderStatus" << QRect(83, 34, 79, 17) << "Temerature" << tahoma
                                  << 11 << false << silver << true << true << "";
        row("pnlAmplitudaWarn") << "gbEncoderStatus" << QRect(3, 52, 79, 17) << "Signal Low" << tahoma << 11
                                << false << silver << true << true << "";
        row("pnlSpeed") << "gbEncoderStatus" << QRect(83, 52, 79, 17) << "Speed" << tahoma << 11 << false
                        << silver << true << true << "";
        row("pnlMultiturnErr") << "gbEncoderStatus" << QRect(3, 70, 79, 17) << "Multiturn Err" << tahoma << 11
                               << false << silver << true << true << "";
        row("pnlOAngleAccel") << "gbEncoderStatus" << QRect(83, 70, 79, 17) << "Acceleration" << tahoma << 11
                              << false << silver << true << true
                              << QStringLiteral("position has changed for > 20° in 20 µsec");
        row("pnlOSafety") << "gbEncoderStatus" << QRect(83, 88, 79, 17) << "Safety comp." << tahoma << 11
                          << false << silver << true << true << QStringLiteral("Redundacy deviation > 20°");
        row("btnMTzero") << win << QRect(494, 96, 87, 33) << "Multiturn 0" << sans << 11 << false << none
                         << true << true << "";
        row("btnSTzero") << win << QRect(493, 137, 88, 33) << "Set zero here" << sans << 11 << false << none
                         << true << true << "";
        row("btnResetFactory") << win << QRect(494, 179, 88, 35) << "Reset to Factory" << sans << 11 << false
                               << none << true << true << "";
        row("btnStartSelfCal") << win << QRect(648, 179, 85, 35) << "Start Self-Cal" << sans << 11 << false
                               << none << true << true << "";
        row("pbSelfCalProgress") << win << QRect(493, 221, 239, 17) << "" << sans << 11 << false << none
                                 << true << true << "";
        row("GroupBox4") << win << QRect(494, 244, 239, 156) << " Self-calibration status  " << sans << 11
                         << false << none << true << true << "";
        row("pnlAselfCalFinished") << "GroupBox4" << QRect(19, 25, 201, 17) << "Procedure finished" << tahoma
                                   << 11 << false << silver << true << true << "";
        row("pnlAselfCalTimeout") << "GroupBox4" << QRect(19, 44, 201, 17) << "Timeout expired" << tahoma
                                  << 11 << false << silver << true << true << "";
        row("pnlAselfCalOutOfRange") << "GroupBox4" << QRect(19, 63, 201, 17) << "Calibration out of range"
                                     << tahoma << 11 << false << silver << true << true << "";
        row("pnlASelfCalEffective") << "GroupBox4" << QRect(19, 82, 201, 17) << "Calibration is effective"
                                    << tahoma << 11 << false << silver << true << true << "";
        row("pnlAselfCalSucessful") << "GroupBox4" << QRect(19, 101, 201, 17) << "Calibration successful"
                                    << tahoma << 11 << false << silver << true << true << "";
        row("lblAselfCalResult") << "GroupBox4" << QRect(19, 117, 198, 44) << "..." << sans << 11 << false
                                 << none << true << true << "";
        // 726 + 6 = 732 is the right edge that statusLabelKeepsRightEdge holds for any text.
        row("lblSWupdateCheckStatus") << win << QRect(726, 401, 6, 11) << "..."
                                      << "Small Fonts" << 9 << false << none << true << true << "";
    }

    // A fresh window per row. Every property of the row is checked against the control whose name
    // is the row tag.
    void controls()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(QString, face);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(QColor, colour);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(QString, hint);

        WindowFixture form;
        // findChild searches all descendants, so controls inside panels and group boxes are found
        // too.
        auto *w = form->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        // Checks direct parenthood, not just ancestry: a control moved into another container
        // fails here.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        if (auto *l = qobject_cast<Label *>(w); l && l->autoSize()) {
            // Sized to its start text in the font it got (captionsFit checks
            // the text fits): only the design's anchor corner is fixed.
            if (l->objectName() == QLatin1String("lblSWupdateCheckStatus"))
                QCOMPARE(QPoint(w->x() + w->width(), w->y()),
                         QPoint(geometry.x() + geometry.width(), geometry.y()));
            else
                QCOMPARE(w->pos(), geometry.topLeft());
        } else {
            // Controls that do not size themselves must match the design rectangle exactly.
            QCOMPARE(w->geometry(), geometry);
        }
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->font().family(), face);
        QCOMPARE(w->font().pixelSize(), pixels);
        QCOMPARE(w->font().bold(), bold);
        QCOMPARE(colourOf(w), colour);
        // isVisibleTo(form) ignores that the window itself is never shown here. isVisible() would
        // be false for every control.
        QCOMPARE(w->isVisibleTo(form.get()), visible);
        QCOMPARE(w->isEnabled(), enabled);
        QCOMPARE(w->toolTip(), hint);
        // Every panel has a lowered bevel except those whose names start with "pnl1" or "pnl2",
        // i.e. pnl1Top and pnl2Mid.
        if (auto *p = qobject_cast<Panel *>(w)) {
            const bool lowered = !p->objectName().startsWith(QLatin1String("pnl1")) &&
                                 !p->objectName().startsWith(QLatin1String("pnl2"));
            QCOMPARE(p->bevelLowered(), lowered);
        }
    }

    // Every caption fits the room its control gives it, in the font the
    // control resolved to: a missing or wider substitute face cuts texts.
    void captionsFit_data()
    {
        // A window is built only to list its controls. Rows go to controls that have a name and a
        // non-empty caption. Lists and spin boxes are left out, since their text is not one
        // caption drawn in the widget's own room.
        QTest::addColumn<QString>("control");
        WindowFixture form;
        int rows = 0;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            const QString name = controlName(w);
            if (!name.isEmpty() && !captionOf(w).isEmpty() && !qobject_cast<QListWidget *>(w) &&
                !qobject_cast<QSpinBox *>(w)) {
                // Rows are tagged with controlName, so radio items get their own tags.
                QTest::newRow(qPrintable(name)) << name;
                ++rows;
            }
        }
        // Labels, lamps, panels, buttons, the check box, the seven radio
        // items and the four group-box captions.
        QVERIFY2(rows >= 40, qPrintable(QString::number(rows)));
    }

    // The window is shown and exposed before measuring, so style and fonts are those of a window
    // on screen.
    void captionsFit()
    {
        QFETCH(QString, control);
        WindowFixture form;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget *w = nullptr;
        // The last control whose controlName matches is used.
        for (QWidget *c : form->findChildren<QWidget *>())
            if (controlName(c) == control)
                w = c;
        QVERIFY(w);
        int needed = 0;
        // Carriage returns are dropped and each line is measured on its own; the widest line must
        // fit. For example "ab\r\ncd" is measured as "ab" and "cd".
        for (const QString &line : captionOf(w).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
            needed = qMax(needed, w->fontMetrics().horizontalAdvance(line));
        const int room = roomForCaption(w);
        // The message names the face actually used, which QFontInfo reports even when a substitute
        // replaced the requested one.
        QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\" in \"%2\" needs %3 px, has %4")
                                                .arg(captionOf(w), QFontInfo(w->font()).family())
                                                .arg(needed)
                                                .arg(room)));
    }

    // Window-level properties: a fixed 745×417 size (minimum equals maximum), no maximize button,
    // a minimize button, and the clrFace background.
    void window()
    {
        WindowFixture form;
        QCOMPARE(form->objectName(), QStringLiteral("MainForm"));
        QCOMPARE(form->minimumSize(), QSize(745, 417));
        QCOMPARE(form->maximumSize(), QSize(745, 417));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form->palette().color(QPalette::Window), clrFace());
        // Only the window's seven hinted controls carry a hint.
        QStringList hinted;
        // Collects every descendant with a tool tip. The list is sorted so child order does not
        // matter, and any extra hinted control fails the comparison.
        for (auto *w : form->findChildren<QWidget *>())
            if (!w->toolTip().isEmpty())
                hinted << w->objectName();
        hinted.sort();
        QCOMPARE(hinted, (QStringList{"Image1", "pnlAbsPosCnt", "pnlAbsPosDeg", "pnlAbsPosMT",
                                      "pnlOAngleAccel", "pnlOSafety", "seDelay"}));
    }

    // Start values that the design table does not cover: the baud-rate items and selection, the
    // list row height, spin-box and progress ranges, and the image and its cursor.
    void startState()
    {
        WindowFixture form;
        QCOMPARE(form->rgBaudrate->items(),
                 (QStringList{"A - 115200", "B - 128000", "C - 230400", "D - 256000", "E - 500000",
                              "F - 1000000", "G - 921600"}));
        QCOMPARE(form->rgBaudrate->itemIndex(), 0);
        // Item 1 is measured, so the list must hold at least two items.
        QCOMPARE(form->listCom->visualItemRect(form->listCom->item(1)).height(), 13);
        QCOMPARE(form->seDelay->minimum(), 10);
        QCOMPARE(form->seDelay->maximum(), 1000);
        QCOMPARE(form->seDelay->singleStep(), 10);
        QCOMPARE(form->pbSelfCalProgress->minimum(), 0);
        QCOMPARE(form->pbSelfCalProgress->maximum(), 100);
        QCOMPARE(form->pbSelfCalProgress->value(), 0);
        QVERIFY(!form->cbBeriEnkoder->isChecked());
        QVERIFY(form->lblAselfCalResult->wordWrap());
        QVERIFY(!form->Image1->pixmap().isNull());
        // The pixmap size equals Image1's 126×31 design geometry.
        QCOMPARE(form->Image1->pixmap().size(), QSize(126, 31));
        QCOMPARE(form->Image1->cursor().shape(), Qt::PointingHandCursor);
        // The lamp lies above the group box whose frame it covers.
        QVERIFY(form->pnl1Top->children().indexOf(form->pnlComm) >
                form->pnl1Top->children().indexOf(form->GroupBox1));
    }

    // Row tags are the timers' objectNames. The intervals are in milliseconds.
    void timers_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("active");
        QTest::newRow("TimerBeriEnkoder") << 50 << false;
        QTest::newRow("InitTimer") << 200 << true;      // armed by FormCreate
        QTest::newRow("tmrStartup") << 10000 << true;   // counting from the building of the window
    }

    void timers()
    {
        QFETCH(int, interval);
        QFETCH(bool, active);
        // Built directly on a TestPlatform instead of through WindowFixture, so the timers are
        // seen as the constructor leaves them.
        TestPlatform test;
        TMainForm form(test.platform);
        auto *t = form.findChild<QTimer *>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(t);
        QCOMPARE(t->interval(), interval);
        QCOMPARE(t->isActive(), active);
        // Both timers are stopped once checked; this runs only when every check has passed.
        form.tmrStartup->stop();
        form.InitTimer->stop();
    }

    // The status label grows to the left and keeps its right edge at 732.
    void statusLabelKeepsRightEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("short") << "x";
        QTest::newRow("progress") << "Checking for software updates...";
        QTest::newRow("long") << QString(120, QLatin1Char('W'));
    }

    // A longer text is shown first so the label has already grown. The new text must then leave
    // the right edge at 732 and the top at 401. This covers shrinking to "", and a 120-character
    // text wider than the window.
    void statusLabelKeepsRightEdge()
    {
        QFETCH(QString, text);
        WindowFixture form;
        ShowUpdateStatus(QStringLiteral("a much longer text first"));
        ShowUpdateStatus(text);
        const QRect g = form->lblSWupdateCheckStatus->geometry();
        QCOMPARE(form->lblSWupdateCheckStatus->text(), text);
        QCOMPARE(g.x() + g.width(), 732);
        QCOMPARE(g.y(), 401);
        // The label is at least as wide as its text, so nothing is cut.
        QVERIFY(g.width() >= form->lblSWupdateCheckStatus->fontMetrics().horizontalAdvance(text));
    }

    // Labels size themselves to the texts the other routines give them.
    void labelsGrowWithTheirText()
    {
        // lblEncoderInfo keeps its top-left corner at 19,16 while widening to the text.
        WindowFixture form;
        const QString info = QStringLiteral("Serial no.: A12345   Multiturn: True");
        form->lblEncoderInfo->setText(info);
        QCOMPARE(form->lblEncoderInfo->pos(), QPoint(19, 16));
        QVERIFY(form->lblEncoderInfo->width() >= form->lblEncoderInfo->fontMetrics().horizontalAdvance(info));
        form->lblRxBuffer2->setText(QStringLiteral("1 -> 31 00 03\n2 -> 7F FC\n3 -> 64 00\n4 -> 74 40"));
        // Four text lines need at least four line heights.
        QVERIFY(form->lblRxBuffer2->height() >= 4 * form->lblRxBuffer2->fontMetrics().height());
        // The static text keeps its fixed size and wraps instead.
        form->lblAselfCalResult->setText(
            QStringLiteral("A long result text that needs more than one line to show"));
        QCOMPARE(form->lblAselfCalResult->size(), QSize(198, 44));
    }

    // Each list starts with the control focused when the window shows and ends on that same
    // control, so the Tab cycle must close. listCom appears in neither list.
    void tabOrderAndStartFocus_data()
    {
        QTest::addColumn<bool>("baudGroupEnabled");
        QTest::addColumn<QStringList>("order");
        // At start rgBaudrate is disabled, so it is skipped.
        QTest::newRow("at start") << false
                                  << QStringList{"cbBeriEnkoder", "btnMTzero",       "seDelay",
                                                 "btnSTzero",     "btnResetFactory", "btnStartSelfCal",
                                                 "cbBeriEnkoder"};
        // After CloseComPort, rgBaudrate is enabled and comes between btnStartSelfCal and the wrap
        // back to cbBeriEnkoder.
        QTest::newRow("after a disconnection")
            << true << QStringList{"cbBeriEnkoder",   "btnMTzero",       "seDelay",    "btnSTzero",
                                   "btnResetFactory", "btnStartSelfCal", "rgBaudrate", "cbBeriEnkoder"};
    }

    void tabOrderAndStartFocus()
    {
        QFETCH(bool, baudGroupEnabled);
        QFETCH(QStringList, order);
        WindowFixture form;
        // CloseComPort is called before showing, so the start focus is taken with rgBaudrate
        // already enabled.
        if (baudGroupEnabled)
            form->CloseComPort();
        form->show();
        // Keyboard focus goes only to an active window, hence waiting for activation rather than
        // exposure.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        const QStringList named{"rgBaudrate", "listCom",   "cbBeriEnkoder",   "btnMTzero",
                                "seDelay",    "btnSTzero", "btnResetFactory", "btnStartSelfCal"};
        // Walks up from the focus widget to the nearest named control. Focus on an inner child,
        // such as a spin box's editor or a radio item, reports its named owner; with no match it
        // reports "(none)".
        auto focused = [&] {
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (named.contains(w->objectName()))
                    return w->objectName();
            return QStringLiteral("(none)");
        };
        QStringList seen{focused()};
        // One Tab press per step after the first entry, so `seen` ends up as long as `order`.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << focused();
        }
        QCOMPARE(seen, order);
    }
};

// Generates main(), which creates the application object and runs every private slot; the moc
// include is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"

// The angle dial: needle geometry and the painted 100 x 100 area.
#include <QtTest>

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

#include "app/angle_dial.h"
#include "app/colors.h"
#include "app/main_form.h"
#include "app/widgets.h"
#include "tests/support/window_fixture.h"

namespace {

struct Window : WindowFixture {
    // grab() renders the paint box, so the pixels show what the dial draws for the form's current
    // kot.
    QImage dial() const { return form->PaintBoxKot->grab().toImage(); }
};

// Whether a pixel of colour c lies within `radius` of p, inside the image.
bool colourNear(const QImage &img, QPoint p, const QColor &c, int radius = 1)
{
    // Scans the (2*radius+1)-wide square around p and skips points outside the image; radius 1
    // allows a one-pixel offset.
    for (int y = p.y() - radius; y <= p.y() + radius; ++y)
        for (int x = p.x() - radius; x <= p.x() + radius; ++x)
            if (img.rect().contains(x, y) && img.pixelColor(x, y) == c)
                return true;
    return false;
}

QPoint clampInto(const QImage &img, QPoint p)
{
    // Needle ends lie on the border, such as (100, 50) at 270, which is one past the last pixel;
    // clamping gives (99, 50).
    return {qBound(0, p.x(), img.width() - 1), qBound(0, p.y(), img.height() - 1)};
}

}   // namespace

class AngleDialTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void needle_data()
    {
        QTest::addColumn<float>("kot");
        QTest::addColumn<QPoint>("end");
        // Ends lie 50 from the centre (50, 50). 0 points up and angles turn counter-clockwise, so
        // 90 points left and 270 right.
        QTest::newRow("0 up") << 0.0f << QPoint(50, 0);
        // At 45 both coordinates are 50 - 50*sin 45 = 50 - 35.36 = 14.64, which rounds to 15.
        QTest::newRow("45") << 45.0f << QPoint(15, 15);
        QTest::newRow("90 left") << 90.0f << QPoint(0, 50);
        QTest::newRow("180 down") << 180.0f << QPoint(50, 100);
        QTest::newRow("270 right") << 270.0f << QPoint(100, 50);
        QTest::newRow("360 up again") << 360.0f << QPoint(50, 0);
        // 359.978 is 0.022 short of a turn, which moves x by about 50*sin(0.022) = 0.02 and still
        // rounds to 50.
        QTest::newRow("359.98 short of up") << 359.978f << QPoint(50, 0);
    }

    void needle()
    {
        QFETCH(float, kot);
        QFETCH(QPoint, end);
        // The pure geometry is checked first, then the same end in the painted picture.
        QCOMPARE(needleEnd(kot, 100), end);

        Window w;
        QCOMPARE(w.form->PaintBoxKot->size(), QSize(100, 100));
        w.form->kot = kot;
        const QImage img = w.dial();
        const QPoint centre(50, 50);
        const QPoint far = clampInto(img, end);
        // The needle's midpoint: at 0 it is (50, 25).
        const QPoint middle = (centre + end) / 2;
        // The midpoint reflected through the centre, for example (50, 75) at 0, is where a needle
        // pointing the opposite way would lie.
        const QPoint opposite = clampInto(img, centre * 2 - middle);
        QVERIFY2(colourNear(img, far, clrBlue), "needle reaches its far end");
        QVERIFY2(colourNear(img, middle, clrBlue), "needle runs through its middle");
        // Radius 2 searches wider here, so that a stray needle near that point is not missed.
        QVERIFY2(!colourNear(img, opposite, clrBlue, 2), "no needle on the other side");
    }

    void halvesRoundToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rounded");
        // Exact halves go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, while 2.51 is
        // past the half and gives 3.
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("2.51") << 2.51 << 3;
        // -49.9996 is no half, so it takes its nearest whole number, -50.
        QTest::newRow("-49.9996") << -49.9996 << -50;
    }

    void halvesRoundToEven()
    {
        QFETCH(double, value);
        QFETCH(int, rounded);
        QCOMPARE(int(roundHalfEven16(value)), rounded);
    }

    // Coordinates are 16-bit: an area too wide for them abandons the painting.
    void coordinatesOutside16BitsAreRangeErrors_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<float>("kot");
        QTest::addColumn<bool>("fits");
        // The rows sit on each side of the limit. Needle up fits at 65535 and fails at 65536, and
        // at 65535 a needle pointing right fails where one pointing up fits.
        QTest::newRow("widest centre, needle up") << 65535 << 0.0f << true;
        QTest::newRow("centre beyond 16 bits") << 65536 << 0.0f << false;
        QTest::newRow("needle end beyond 16 bits") << 65535 << 270.0f << false;
    }

    void coordinatesOutside16BitsAreRangeErrors()
    {
        QFETCH(int, width);
        QFETCH(float, kot);
        QFETCH(bool, fits);
        bool threw = false;
        try {
            // The result is discarded; only whether the call throws matters.
            needleEnd(kot, width);
        } catch (const std::out_of_range &e) {
            threw = true;
            // When it throws, the message must be exactly this text.
            QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Range check error"));
        }
        QCOMPARE(threw, !fits);
    }

    // Before any reply: circle, the four labels on the face colour, needle up.
    void startPicture()
    {
        Window w;
        const QImage img = w.dial();
        QVERIFY(colourNear(img, {50, 1}, clrBlue));
        // The circle, where neither labels nor needle are.
        QVERIFY(colourNear(img, {50, 99}, clrBlack));
        QVERIFY(colourNear(img, {0, 50}, clrBlack));
        QVERIFY(colourNear(img, {99, 50}, clrBlack));
        // (85, 15) lies on the circle at 45 degrees toward the upper right (50 + 35, 50 - 35).
        // Radius 2 allows for rounding there.
        QVERIFY(colourNear(img, {85, 15}, clrBlack, 2));

        // Each label is its own text: its box equals that text drawn alone in
        // the dial's font on the face colour (the needle's pixels aside).
        const QFont font = w.form->PaintBoxKot->font();
        const QFontMetrics fm(font);
        const struct {
            const char *text;
            QPoint at;
        } labels[] = {
            {"0\u00b0", {45, 7}}, {"90\u00b0", {7, 45}}, {"180\u00b0", {40, 80}}, {"270\u00b0", {73, 45}}};
        for (const auto &l : labels) {
            const QString text = QString::fromUtf8(l.text);
            // The reference box is as wide as the text's advance and as tall as the font's height,
            // filled with the face colour.
            QImage alone(fm.horizontalAdvance(text), fm.height(), img.format());
            alone.fill(clrFace());
            {
                QPainter p(&alone);
                p.setFont(font);
                p.setPen(clrWindowText());
                // With the baseline at the ascent, the text's top falls on the box's top row, as
                // the comparison below assumes.
                p.drawText(0, fm.ascent(), text);
            }
            int differing = 0, compared = 0;
            for (int y = 0; y < alone.height(); ++y)
                for (int x = 0; x < alone.width(); ++x) {
                    const QPoint at = l.at + QPoint(x, y);
                    // Pixels outside the image or painted in needle blue are skipped, because the
                    // needle can cross a label such as the 0 degree one.
                    if (!img.rect().contains(at) || img.pixelColor(at) == clrBlue)
                        continue;
                    ++compared;
                    const QColor a = img.pixelColor(at), b = alone.pixelColor(x, y);
                    // A pixel counts as different only when its three channel differences add up
                    // to more than 60, so slight rendering shades are ignored.
                    differing +=
                        qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) >
                        60;
                }
            // More than half of the box must have been compared, so skipped pixels cannot hide a
            // missing label.
            QVERIFY2(compared > alone.width() * alone.height() / 2, qPrintable(text));
            // Up to two differing pixels are tolerated.
            QVERIFY2(differing <= 2,
                     qPrintable(QStringLiteral("%1: %2 of %3 pixels differ from the text drawn alone")
                                    .arg(text)
                                    .arg(differing)
                                    .arg(compared)));
        }
    }
};

QTEST_MAIN(AngleDialTest)
#include "tst_angle_dial.moc"

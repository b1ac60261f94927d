// Every face the window asks for resolves to the face meant to stand in for
// it. A missing font package shows as cut texts and a shifted dial, so the
// failure names the package to install.
#include <QFontInfo>
#include <QMap>
#include <QStandardPaths>
#include <QtTest>

#include "app/main_form.h"
#include "tests/support/window_fixture.h"
#include "update/software_update_check.h"

namespace {

struct Substitute {
    const char *family;
    const char *package;
};

// The design's Windows faces and the Debian faces meant for them.
const QMap<QString, Substitute> &intended()
{
    static const QMap<QString, Substitute> map = {
        {"MS Sans Serif", {"DejaVu Sans Condensed", "fonts-dejavu-extra"}},
        {"Tahoma", {"DejaVu Sans Condensed", "fonts-dejavu-extra"}},
        {"Small Fonts", {"DejaVu Sans Condensed", "fonts-dejavu-extra"}},
        {"Arial", {"Liberation Sans", "fonts-liberation"}},
        {"Arial Narrow", {"Liberation Sans Narrow", "fonts-liberation"}},
    };
    return map;
}

}   // namespace

class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ProgramVersionStr = QStringLiteral("1.0.0.0");
    }
    void facesResolveToTheirSubstitutes_data();
    void facesResolveToTheirSubstitutes();
};

void FontsTest::facesResolveToTheirSubstitutes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QFont>("font");

    // Every control of the real window, so that a face added to the layout
    // without a substitute fails here too.
    WindowFixture form;
    QSet<QString> seen;
    const QList<QWidget *> widgets = form->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        const QString key = w->font().family() + QString::number(w->font().bold());
        if (w->objectName().isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        QTest::newRow(qPrintable(w->objectName())) << w->objectName() << w->font();
    }
    QVERIFY(!seen.isEmpty());
}

void FontsTest::facesResolveToTheirSubstitutes()
{
    QFETCH(QString, control);
    QFETCH(QFont, font);
    const QString face = font.family();
    QVERIFY2(
        intended().contains(face),
        qPrintable(QStringLiteral("%1 asks for \"%2\", which has no substitute here").arg(control, face)));
    const Substitute want = intended().value(face);
    const QString got = QFontInfo(font).family();
    QVERIFY2(
        got == QLatin1String(want.family),
        qPrintable(QStringLiteral("\"%1\" (in %2) resolves to \"%3\" instead of \"%4\": install the Debian "
                                  "package %5")
                       .arg(face, control, got, QLatin1String(want.family), QLatin1String(want.package))));
}

QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"

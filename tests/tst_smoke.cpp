/*
 * Builds the main window on the real system platform, with its actual serial ports, to show
 * construction succeeds and names the form MainForm.
 */
#include <QtTest>

#include "app/main_form.h"
#include "app/system_platform.h"

class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void windowBuilds()
    {
        // The entry's own platform, real ports and all.
        SystemPlatform system({});
        const PlatformScope installed(system.platform);
        TMainForm form(system.platform);
        form.tmrStartup->stop();
        QCOMPARE(form.objectName(), QStringLiteral("MainForm"));
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"

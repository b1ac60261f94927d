#include <QDialog>
#include <QSpinBox>
#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/command_line.h"
#include "app/doctor.h"
#include "app/main_form.h"
#include "app/recording.h"
#include "app/report.h"
#include "app/stop_signals.h"
#include "app/system_platform.h"
#include "tools/dialogs.h"
#include "update/software_update_check.h"

int main(int argc, char **argv)
{
    SoftwareUpdateCheckStartup();

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = parseCommandLine(args);
    switch (cl.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLineUsage, stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("corvane %s\n", qPrintable(ProgramVersionStr));
        if (ManifestUrl.isEmpty())
            std::puts("update check: off in this build (no manifest address)");
        else
            std::printf("update check: %s\n", qPrintable(ManifestUrl));
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "corvane: %s\nRun 'corvane --help' for the options.\n", qPrintable(cl.error));
        return 2;
    case CommandLine::Action::Doctor:
        // It only looks: no window, no display, no byte on any port.
        return runDoctor(cl.ports, cl.json, stdout);
    case CommandLine::Action::Run:
        break;
    }
    // A report needs no display: the window's code runs unseen.
    if (cl.report)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt would abort with a long text about platform plugins.
    if (!hasGraphicalSession()) {
        std::fputs("corvane needs a graphical session; start it from the desktop, or set "
                   "QT_QPA_PLATFORM=offscreen to run it without a window\n",
                   stderr);
        return 1;
    }
    // Before anything starts: a recording that cannot be written is a usage error.
    Recording recording;
    if (!cl.recordFile.isEmpty()) {
        QString why;
        if (!recording.open(cl.recordFile, &why)) {
            std::fprintf(stderr, "corvane: %s\n", qPrintable(why));
            return ReportUsage;
        }
    }

    CorvaneApplication app(argc, argv);
    setUpApplication();

    SystemPlatform system(cl.ports);
    std::unique_ptr<Dialogs> toStderr;
    if (cl.report) {
        toStderr = createStderrDialogs();
        system.platform.dialogs = toStderr.get();
    }
    const PlatformScope installed(system.platform);

    int rc = 0;
    {
        TMainForm form(system.platform);
        if (!cl.recordFile.isEmpty())
            recording.attach(form);
        std::unique_ptr<HeadlessReport> report;
        if (cl.report) {
            form.tmrStartup->stop();   // no update check
            // As if typed into the spin box; its start value (30) would change
            // nothing there, and the timer still runs at 50 until it does.
            form.seDelay->setValue(cl.intervalMs);
            form.TimerBeriEnkoder->setInterval(cl.intervalMs);
            report = std::make_unique<HeadlessReport>(form, cl);
            report->start();
        }
        // A stop signal closes like the close box: dialogs answered with no
        // answer, the port closed and its line settings put back. A report
        // says what it has so far.
        installStopSignals([&form, &report] {
            form.close();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                    d->reject();
            if (report)
                report->stop();
        });
        if (!cl.report)
            form.show();
        rc = app.exec();
    }
    return rc;
}

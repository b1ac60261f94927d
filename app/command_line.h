#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for. Read before the application object exists,
// so that --help, --version and refusals work without a display.
struct CommandLine {
    // Run: the window, or with `report` the headless report.
    enum class Action { Run, Doctor, Help, Version, Refuse };
    Action action = Action::Run;
    QStringList ports;   // --port devices, resolved, in the order given
    QString error;       // with Refuse: the line for stderr, without "corvane: "

    bool report = false;   // --report: no window, a report and an exit status
    bool json = false;     // --json: the report or the doctor's findings as one object
    int durationS = 0;     // --duration: polling this long before the report
    int intervalMs = 50;   // --interval: 10..1000, as the window's spin box
    int timeoutS = 20;     // --timeout: the bound of the search and the first cycle
    QString recordFile;    // --record: CSV rows appended here
};

extern const char *const CommandLineUsage;

// `args` without the program name. "-h" is "--help"; "--opt=value" is "--opt value".
CommandLine parseCommandLine(const QStringList &args);

// A --port argument as a path: a bare name is a device under /dev when there
// is one; anything else is taken from the working directory. The doctor takes
// it as it is; everything else wants a serial device (resolvePortArgument).
QString portArgumentPath(const QString &given);

// A --port argument as the device path to open: a bare name is a device under
// /dev when there is one; anything else is taken from the working directory.
// Empty with `error` set when it is no serial device.
QString resolvePortArgument(const QString &given, QString *error);

// Whether the platform can show a window: a display, or a platform plugin chosen
// by the user (offscreen, vnc). Always true where the desktop is not optional.
bool hasGraphicalSession();

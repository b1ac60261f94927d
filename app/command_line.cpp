/*
 * Turns the program's arguments into a CommandLine without needing a display. Options are read
 * left to right, and help and version return at once. The combination checks and port resolution
 * run only after every option has been read. Port arguments become device paths, checked with stat
 * on Linux and taken as they are on Windows, and hasGraphicalSession decides whether a window can
 * be shown at all.
 */
#include "app/command_line.h"

#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

// The text printed for --help; its option list, ranges and defaults match what parseCommandLine
// accepts.
const char *const CommandLineUsage =
    "Usage: corvane [--port PATH]... [--record FILE.csv]\n"
    "       corvane --report [--json] [--duration S] [--interval MS] [--timeout S]\n"
    "               [--port PATH]... [--record FILE.csv]\n"
    "       corvane --doctor [--json] [--port PATH]...\n"
    "Service tool for Palvo absolute rotary encoders with a UART interface.\n"
    "It finds the encoder on the machine's serial ports by itself.\n\n"
    "  --port PATH      search this serial device first (ttyUSB0, /dev/serial/by-id/...,\n"
    "                   a pseudo-terminal, a bridge); may be given more than once\n"
    "  --record FILE    append a CSV row for every decoded reply and connection event\n"
    "  --report         no window: find the encoder, poll one full cycle, print a\n"
    "                   report and exit\n"
    "  --duration S     with --report: poll S seconds first and report the ranges seen\n"
    "  --interval MS    with --report: the polling interval, 10 to 1000 (default 50)\n"
    "  --timeout S      with --report: give up when no encoder is found and polled\n"
    "                   within S seconds (default 20)\n"
    "  --doctor         no window, no byte sent: why an encoder is not found on this\n"
    "                   machine, port by port, and the command that fixes it\n"
    "  --json           the report or the doctor's findings as one JSON object\n"
    "  -h, --help       show this text\n"
    "  --version        show the program's version\n\n"
    "Exit status:\n"
    "  window   0 closed; 1 no graphical session; 2 a refused command line\n"
    "  report   0 an encoder without an error; 1 none found and polled within the\n"
    "           timeout, gone at the end, or stopped early; 2 a refused command line\n"
    "           or a record file that cannot be written; 3 the encoder's error bit\n"
    "  doctor   0 at least one port the search would try is usable; 1 none is\n";

namespace {

#ifndef _WIN32
// Empty when the path is a character device, otherwise a phrase for the refusal. stat follows
// symbolic links, so a /dev/serial/by-id link is judged by the node it leads to.
QString notADeviceKind(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("it cannot be read");
    if (S_ISCHR(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("a regular file");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("a block device");
    return QStringLiteral("not a character device");
}
#endif

}   // namespace

QString portArgumentPath(const QString &given)
{
#ifdef _WIN32
    // COM5 and \\.\COM12 are names for the serial API, not files.
    return given;
#else
    // A bare name is tried under /dev first: "ttyUSB0" becomes "/dev/ttyUSB0" when that node
    // exists, while "ttyUSB9" with no such node falls through and is taken relative to the working
    // directory.
    if (!given.contains(QLatin1Char('/')) && QFileInfo::exists(QStringLiteral("/dev/") + given))
        return QStringLiteral("/dev/") + given;
    return QFileInfo(given).absoluteFilePath();
#endif
}

QString resolvePortArgument(const QString &given, QString *error)
{
    // Reached with an empty text from "--port=". An empty result is the refusal signal, so the
    // error is set before returning.
    if (given.isEmpty()) {
        *error = QStringLiteral("--port needs the path of a serial device");
        return {};
    }
#ifdef _WIN32
    return given;
#else
    const QString path = portArgumentPath(given);
    // The text before the first blank names the port, so a blank cannot stand in it.
    if (path.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("a port path must not contain a blank: ") + path;
        return {};
    }
    // The error quotes the argument as given, not the resolved path, so a missing "ttyUSB9" is
    // reported as "no such device: ttyUSB9".
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("no such device: ") + given;
        return {};
    }
    const QString kind = notADeviceKind(path);
    if (!kind.isEmpty()) {
        *error = QStringLiteral("not a serial device (%1): %2").arg(kind, path);
        return {};
    }
    return path;
#endif
}

// Returns at the first refusal it meets, and a refused CommandLine still carries whatever earlier
// options set. The refuse lambda returns a copy of cl, so each error path is a single return.
CommandLine parseCommandLine(const QStringList &args)
{
    CommandLine cl;
    auto refuse = [&cl](const QString &why) {
        cl.action = CommandLine::Action::Refuse;
        cl.error = why;
        return cl;
    };
    QStringList givenPorts;
    bool doctor = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split at '='. "--interval=20" becomes opt
        // "--interval" with value "20", while "-h=1" stays whole and is refused as an unknown
        // option.
        if (opt.startsWith(QLatin1String("--"))) {
            const qsizetype eq = opt.indexOf(QLatin1Char('='));
            if (eq > 0) {
                value = opt.mid(eq + 1);
                opt.truncate(eq);
                inlineValue = true;
            }
        }
        // "--opt value" or "--opt=value".
        auto takeValue = [&](QString &out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            // A value-taking option as the last argument has nothing to take; false lets the
            // caller word its own refusal.
            if (i + 1 >= args.size())
                return false;
            // Takes the next argument even when it starts with "--", so "--record --json" records
            // into a file named "--json".
            out = args[++i];
            return true;
        };
        auto number = [&](const char *name, int min, int max, int &out) -> QString {
            QString text;
            if (!takeValue(text))
                return QStringLiteral("%1 needs a number").arg(QLatin1String(name));
            bool ok = false;
            // Blanks around the number are trimmed away. "--interval 5" fails the range and gives
            // "--interval must be a whole number from 10 to 1000: 5".
            const int n = text.trimmed().toInt(&ok);
            if (!ok || n < min || n > max)
                return QStringLiteral("%1 must be a whole number from %2 to %3: %4")
                    .arg(QLatin1String(name))
                    .arg(min)
                    .arg(max)
                    .arg(text);
            out = n;
            return {};
        };
        // Help and version end parsing on the spot: "--help --bogus" shows the help, while
        // "--bogus --help" is refused because the unknown option comes first.
        if (opt == QLatin1String("--help") || opt == QLatin1String("-h")) {
            if (inlineValue)
                return refuse(QStringLiteral("%1 takes no value").arg(opt));
            cl.action = CommandLine::Action::Help;
            return cl;
        }
        if (opt == QLatin1String("--version")) {
            if (inlineValue)
                return refuse(QStringLiteral("--version takes no value"));
            cl.action = CommandLine::Action::Version;
            return cl;
        }
        if (opt == QLatin1String("--report") || opt == QLatin1String("--json") ||
            opt == QLatin1String("--doctor")) {
            // Below, the nested conditional picks the flag to set by reference. Its last branch is
            // the local doctor flag, which becomes the Action only after the loop.
            if (inlineValue)
                return refuse(QStringLiteral("%1 takes no value").arg(opt));
            (opt == QLatin1String("--report") ? cl.report
             : opt == QLatin1String("--json") ? cl.json
                                              : doctor) = true;
            continue;
        }
        if (opt == QLatin1String("--duration") || opt == QLatin1String("--interval") ||
            opt == QLatin1String("--timeout")) {
            // A repeated option is checked each time and keeps its last value.
            const QString why =
                opt == QLatin1String("--duration")   ? number("--duration", 0, 86400, cl.durationS)
                : opt == QLatin1String("--interval") ? number("--interval", 10, 1000, cl.intervalMs)
                                                     : number("--timeout", 1, 86400, cl.timeoutS);
            if (!why.isEmpty())
                return refuse(why);
            continue;
        }
        if (opt == QLatin1String("--record")) {
            // An empty value, as from "--record=", is refused like a missing one.
            if (!takeValue(cl.recordFile) || cl.recordFile.isEmpty())
                return refuse(QStringLiteral("--record needs the path of a CSV file"));
            continue;
        }
        if (opt == QLatin1String("--port")) {
            if (!takeValue(value))
                return refuse(QStringLiteral("--port needs the path of a serial device"));
            // Ports are only collected here and resolved after the loop, because with --doctor
            // they are taken unchecked.
            givenPorts << value;
            continue;
        }
        // The refusal quotes the whole argument, including any "=value" part, because it uses
        // args[i] rather than the shortened opt.
        return refuse(QStringLiteral("unknown option: ") + args[i]);
    }

    if (doctor && cl.report)
        return refuse(QStringLiteral("--doctor and --report go one at a time"));
    if (doctor && !cl.recordFile.isEmpty())
        return refuse(QStringLiteral("--doctor sends nothing and records nothing: --record goes without it"));
    if (cl.json && !cl.report && !doctor)
        return refuse(QStringLiteral("--json goes with --report or --doctor"));
    // Values are compared with their defaults, so "--interval 50" or "--timeout 20" without
    // --report leaves the fields as they were and passes.
    if (!cl.report && (cl.durationS || cl.intervalMs != 50 || cl.timeoutS != 20))
        return refuse(QStringLiteral("--duration, --interval and --timeout go with --report"));
    // Ports keep the order given, and the first one that fails to resolve refuses the whole line.
    // An empty "--port=" reaches resolvePortArgument even with --doctor.
    for (const QString &given : givenPorts) {
        // The doctor looks at whatever was named and says what it is.
        if (doctor && !given.isEmpty()) {
            // A path that does not exist is passed on too, so the doctor can report it as missing.
            cl.ports << portArgumentPath(given);
            continue;
        }
        QString why;
        const QString path = resolvePortArgument(given, &why);
        if (path.isEmpty())
            return refuse(why);
        cl.ports << path;
    }
    if (doctor)
        cl.action = CommandLine::Action::Doctor;
    return cl;
}

bool hasGraphicalSession()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    // Any one of the three variables being non-empty is enough; QT_QPA_PLATFORM=offscreen counts
    // as a session even though nothing appears on a screen.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

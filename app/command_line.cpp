#include "app/command_line.h"

#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

const char *const CommandLineUsage =
    "Usage: corvane [--port PATH]...\n"
    "Service tool for Palvo absolute rotary encoders with a UART interface.\n"
    "It finds the encoder on the machine's serial ports by itself.\n\n"
    "  --port PATH    search this serial device first (ttyUSB0, /dev/serial/by-id/...,\n"
    "                 a pseudo-terminal, a bridge); may be given more than once\n"
    "  -h, --help     show this text\n"
    "  --version      show the program's version\n\n"
    "Exit status: 0 after the window was closed; 1 without a graphical session;\n"
    "2 for a refused command line.\n";

namespace {

#ifndef _WIN32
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

QString resolvePortArgument(const QString &given, QString *error)
{
    if (given.isEmpty()) {
        *error = QStringLiteral("--port needs the path of a serial device");
        return {};
    }
#ifdef _WIN32
    // COM5 and \\.\COM12 are names for the serial API, not files.
    return given;
#else
    QString path;
    if (!given.contains(QLatin1Char('/')) && QFileInfo::exists(QStringLiteral("/dev/") + given))
        path = QStringLiteral("/dev/") + given;
    else
        path = QFileInfo(given).absoluteFilePath();
    // The text before the first blank names the port, so a blank cannot stand in it.
    if (path.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("a port path must not contain a blank: ") + path;
        return {};
    }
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

CommandLine parseCommandLine(const QStringList &args)
{
    CommandLine cl;
    auto refuse = [&cl](const QString &why) {
        cl.action = CommandLine::Action::Refuse;
        cl.error = why;
        return cl;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        bool inlineValue = false;
        if (opt.startsWith(QLatin1String("--"))) {
            const qsizetype eq = opt.indexOf(QLatin1Char('='));
            if (eq > 0) {
                value = opt.mid(eq + 1);
                opt.truncate(eq);
                inlineValue = true;
            }
        }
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
        if (opt == QLatin1String("--port")) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    return refuse(QStringLiteral("--port needs the path of a serial device"));
                value = args[++i];
            }
            QString why;
            const QString path = resolvePortArgument(value, &why);
            if (path.isEmpty())
                return refuse(why);
            cl.ports << path;
            continue;
        }
        return refuse(QStringLiteral("unknown option: ") + args[i]);
    }
    return cl;
}

bool hasGraphicalSession()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}

/*
 * Keeps an exception thrown in any event handler from ending the event loop by showing it in an
 * error box. It also shapes that box's text, and sets the title, desktop file name and window icon
 * before a window is shown.
 */
#include "app/application.h"

#include <QIcon>
#include <exception>

#include "tools/dialogs.h"

CorvaneApplication::CorvaneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool CorvaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showErrorReport(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showErrorReport(QStringLiteral("Unknown error"));
    }
    // Reached only after an exception was caught and shown; the event counts as not handled.
    return false;
}

QString errorReportText(const QString &message)
{
    // Only the last character is checked. "Port busy" ends in 'y', which is above '.', so it gets
    // a full stop; "Failed!" ends in '!', which is below it, so it stays as it is.
    if (!message.isEmpty() && message.back().unicode() > '.')
        return message + QLatin1Char('.');
    return message;
}

void showErrorReport(const QString &message)
{
    dialogs().error(errorReportText(message));
}

void setUpApplication()
{
    SetApplicationTitle(CorvaneTitle);
    // Lets the desktop match the window to corvane.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    Q_INIT_RESOURCE(corvane);
    QIcon icon;
    icon.addFile(QStringLiteral(":/corvane/icon.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/corvane/icon16.png"), QSize(16, 16));
    QApplication::setWindowIcon(icon);
}

#pragma once
// Recorders for the update check's outputs: the status lines and the browser.
#include <QStringList>

// Collects every status line while it lives; the do-nothing procedure after.
class UpdateStatusLog {
public:
    UpdateStatusLog();
    ~UpdateStatusLog();
    QStringList lines;
    QString last() const { return lines.isEmpty() ? QString() : lines.last(); }
};

// Nothing a test does may leave this machine: points the probes and the
// manifest at loopback until a test sets its own, and keeps a proxy from the
// environment out. Call in initTestCase.
void pointUpdateCheckAtLoopback();

// The file in which a settings folder keeps the preference.
QString preferenceFile(const QString &settingsFolder);

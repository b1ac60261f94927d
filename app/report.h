#pragma once
// corvane --report: the window's own code, unseen, until the encoder is found
// and one full polling cycle is decoded (or, with --duration, that long);
// then a report on stdout and the exit status.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/command_line.h"

class TMainForm;
class Dialogs;

// No one watches a report: a message box is answered with OK and its text
// goes to stderr; a question gets no answer.
std::unique_ptr<Dialogs> createStderrDialogs();

// Exit status of the report.
enum ReportStatus { ReportOk = 0, ReportNotFound = 1, ReportUsage = 2, ReportEncoderError = 3 };

class HeadlessReport : public QObject {
public:
    HeadlessReport(TMainForm &form, const CommandLine &options);
    // Starts the bound of the search; the report ends the application's loop
    // with its status once it is out.
    void start();
    // A stop signal: what has been seen so far, now.
    void stop();

    QJsonObject toJson() const;
    // Aligned "name: value" lines, in the order of the JSON keys.
    static QString toText(const QJsonObject &report);

private:
    void found();
    void decoded(quint8 index);
    void finish();

    TMainForm &m_form;
    CommandLine m_options;
    QTimer m_timeout;    // the search and the first cycle
    QTimer m_duration;   // --duration
    QElapsedTimer m_polling;
    bool m_found = false;
    bool m_cycleDone = false;
    bool m_durationOver = false;
    bool m_finished = false;
    bool m_errorSeen = false;
    bool m_present = false;   // found and not lost since
    bool m_stopped = false;   // a stop signal ended it before its time
    int m_losses = 0;
    QJsonObject m_identity;   // as the window showed it when the encoder was found
    QJsonObject m_readings;   // as its panels showed them after the last decoded reply
    int m_seen = 0;           // bits 1..4: the cycle's replies decoded since the encoder was found
    qint64 m_polls = 0, m_failedPolls = 0;
    qint64 m_minCounts = 0, m_maxCounts = 0, m_minTurns = 0, m_maxTurns = 0;
    double m_minTemp = 0, m_maxTemp = 0;
    bool m_haveCounts = false, m_haveTemp = false;
    quint8 m_lampsLit = 0;   // the seven status lamps lit at least once
};

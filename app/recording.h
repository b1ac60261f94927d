#pragma once
// --record FILE.csv: one row per decoded polling reply and per connection
// event, appended and flushed row by row, so that a killed tool loses
// nothing it has already shown.
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>

class TMainForm;

class Recording {
public:
    // Opens for appending (a header row first when the file is new); false
    // with `error` set when it cannot.
    bool open(const QString &path, QString *error);
    // Records the window's replies and connection events from now on, until
    // detached or destroyed.
    void attach(TMainForm &form);
    void detach();

    static const QStringList &header();
    // A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line end.
    static QString csvField(const QString &text);

private:
    void write(const QStringList &fields);
    void writeLine(const QByteArray &line);
    void event(const TMainForm &form, const QString &what);
    QFile m_file;
    QObject m_context;   // the connections end with the recording, whichever goes first
    QPointer<TMainForm> m_form;
    QByteArray m_where;   // the port and rate fields of the encoder found last
};

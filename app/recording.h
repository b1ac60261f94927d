#pragma once
// --record FILE.csv: one row per decoded polling reply and per connection
// event, appended and flushed row by row, so that a killed tool loses
// nothing it has already shown.
#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QStringList>

class TMainForm;

class Recording {
public:
    // Opens for appending (a header row first when the file is new); false
    // with `error` set when it cannot.
    bool open(const QString &path, QString *error);
    // Records the window's replies and connection events from now on, until detached.
    void attach(TMainForm &form);
    void detach();

    static const QStringList &header();
    // A CSV field: quoted, its quotes doubled, when it holds a comma, a quote or a line end.
    static QString csvField(const QString &text);

private:
    void write(const QStringList &fields);
    void event(const TMainForm &form, const QString &what);
    QFile m_file;
    QList<QMetaObject::Connection> m_connections;
};

#pragma once
// A user at the keyboard: answers each modal dialog that opens with the next
// sequence of keys, sent to the focused control as real key presses.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class KeyboardUser : public QObject {
public:
    // One sequence per dialog, in the order they open; a dialog beyond the
    // last sequence gets Escape.
    explicit KeyboardUser(QList<QList<Qt::Key>> sequences);
    QStringList titles;   // window titles of the dialogs answered

private:
    void poll();
    QList<QList<Qt::Key>> m_sequences;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

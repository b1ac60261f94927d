/*
 * Polls every 20 ms for a modal widget that has not been answered yet. It records that widget's
 * title and activates it, then clicks the next key sequence (or Escape once none is left) into
 * whichever widget has focus.
 */
#include "tests/support/keyboard_user.h"

#include <QApplication>
#include <QtTest>

KeyboardUser::KeyboardUser(QList<QList<Qt::Key>> sequences) : m_sequences(std::move(sequences))
{
    connect(&m_timer, &QTimer::timeout, this, &KeyboardUser::poll);
    m_timer.start(20);
}

void KeyboardUser::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // m_last holds the dialog already answered, so each dialog gets one sequence even though the
    // timer keeps firing.
    if (!dialog || dialog == m_last || !dialog->isVisible())
        return;
    m_last = dialog;
    titles << dialog->windowTitle();
    // Focus frames move only in the active window.
    dialog->activateWindow();
    // m_last is a QPointer, so it turns null when the dialog is destroyed while waiting.
    if (!QTest::qWaitForWindowActive(dialog) || !m_last)
        return;
    const QList<Qt::Key> keys =
        m_sequences.isEmpty() ? QList<Qt::Key>{Qt::Key_Escape} : m_sequences.takeFirst();
    for (Qt::Key key : keys) {
        // A key that closes the dialog destroys it, which ends the rest of its sequence.
        if (!m_last)
            return;
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(target, key);
    }
}

// The real task dialog of the update check: texts, button order, results.
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <functional>

#include "app/task_dialog.h"
#include "app/dialogs_qt.h"
#include "tests/support/keyboard_user.h"
#include "tools/platform.h"
#include "tools/dialogs.h"

namespace {

// Button labels in the order they are passed; the tests expect the button at index i to answer 100
// + i, so "Skip for 1 week" at index 2 yields 102.
const QStringList fourButtons{QStringLiteral("Yes, check"), QStringLiteral("Skip this time"),
                              QStringLiteral("Skip for 1 week"), QStringLiteral("Never ask again")};

// Opens the real dialog through the tool's seam and lets `act` answer it.
int ask(const std::function<void(TaskDialog &)> &act, Dialogs::Icon icon = Dialogs::Icon::Information,
        const QStringList &buttons = fourButtons)
{
    bool seen = false;
    // The zero-delay timer is queued before askWithButtons blocks, so it fires inside the dialog's
    // modal event loop, when activeModalWidget is the open TaskDialog; if no TaskDialog is modal
    // then, act never runs.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TaskDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        seen = true;
        act(*d);
    });
    const int result = dialogs().askWithButtons(QStringLiteral("Corvane: Software update?"),
                                                QStringLiteral("Check for a new Corvane software version?"),
                                                QStringLiteral("Is it allowed?"), icon, buttons);
    // -1 marks a run where the callback never saw the dialog, so a test cannot pass on a result no
    // dialog produced.
    return seen ? result : -1;
}

}   // namespace

// The PlatformScope kept in m_installed lives until the test object is destroyed, so m_platform
// with the real boxes stays installed across every test function.
class TaskDialogTest : public QObject {
    Q_OBJECT
    // The real boxes, installed for the whole suite.
    std::unique_ptr<Dialogs> m_real = createQtDialogs();
    Platform m_platform;
    std::unique_ptr<PlatformScope> m_installed;

private slots:
    void initTestCase()
    {
        m_platform.dialogs = m_real.get();
        m_installed = std::make_unique<PlatformScope>(m_platform);
    }

    void buttonGivesItsPosition_data()
    {
        QTest::addColumn<int>("button");
        // One data row per label, named by it and carrying its index.
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(fourButtons[i])) << i;
    }
    void buttonGivesItsPosition()
    {
        QFETCH(int, button);
        // Clicking the button at index 3 must return 103; button results start at 100, apart from
        // 2 for a cancel and 0 when nothing is shown.
        QCOMPARE(ask([button](TaskDialog &d) { d.buttons().at(button)->click(); }), 100 + button);
    }

    void cancelGivesTwo_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close box") << false;
    }
    void cancelGivesTwo()
    {
        QFETCH(bool, escape);
        // Escape and closing the window both end as a cancel and must give 2, the same value
        // reject gives in showsTextsAndButtonsInOrder.
        QCOMPARE(ask([escape](TaskDialog &d) {
                     if (escape)
                         QTest::keyClick(&d, Qt::Key_Escape);
                     else
                         d.close();
                 }),
                 2);
    }

    void enterChoosesTheFirst()
    {
        // Return with no key before it picks the first button, so the first button holds the focus
        // or the default when the dialog opens.
        QCOMPARE(ask([](TaskDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }), 100);
    }

    // Tab moves the focus frame; Enter and Space act on the focused button,
    // Escape still gives no answer.
    void keyboardActsOnTheFocusedButton_data()
    {
        using Keys = QList<Qt::Key>;
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << Keys{Qt::Key_Return} << 100;
        QTest::newRow("Tab, Enter") << Keys{Qt::Key_Tab, Qt::Key_Return} << 101;
        QTest::newRow("Tab twice, keypad Enter") << Keys{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Enter} << 102;
        QTest::newRow("Tab three times, Enter")
            << Keys{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 103;
        QTest::newRow("Tab twice, Space") << Keys{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << 102;
        // Backtab from the first button wraps round to the last, giving 103.
        QTest::newRow("back from the first, Enter") << Keys{Qt::Key_Backtab, Qt::Key_Return} << 103;
        QTest::newRow("Tab, Escape") << Keys{Qt::Key_Tab, Qt::Key_Escape} << 2;
    }
    void keyboardActsOnTheFocusedButton()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(int, result);
        // KeyboardUser gets a list holding this one key sequence and records the title of each
        // dialog it answers.
        KeyboardUser user({keys});
        QCOMPARE(dialogs().askWithButtons(QStringLiteral("Corvane: Software update?"), QStringLiteral("t"),
                                          QStringLiteral("x"), Dialogs::Icon::Information, fourButtons),
                 result);
        QCOMPARE(user.titles, QStringList{QStringLiteral("Corvane: Software update?")});
    }

    // Texts where a reader expects them, and the buttons left to right in
    // the order given.
    void showsTextsAndButtonsInOrder()
    {
        QString caption, instruction, content;
        QStringList shown;
        QList<int> lefts;
        const int result = ask(
            [&](TaskDialog &d) {
                caption = d.windowTitle();
                // The labels are looked up by object name, so the names instruction and content
                // are part of what the dialog must keep.
                instruction = d.findChild<QLabel *>(QStringLiteral("instruction"))->text();
                content = d.findChild<QLabel *>(QStringLiteral("content"))->text();
                for (QPushButton *b : d.buttons()) {
                    shown << b->text();
                    // mapTo gives each button's left edge in dialog coordinates, compared below to
                    // prove the left-to-right order.
                    lefts << b->mapTo(&d, QPoint(0, 0)).x();
                }
                // reject ends the modal loop so ask returns, with 2 as the result.
                d.reject();
            },
            Dialogs::Icon::Warning);
        QCOMPARE(result, 2);
        QCOMPARE(caption, QStringLiteral("Corvane: Software update?"));
        QCOMPARE(instruction, QStringLiteral("Check for a new Corvane software version?"));
        QCOMPARE(content, QStringLiteral("Is it allowed?"));
        QCOMPARE(shown, fourButtons);
        for (int i = 1; i < lefts.size(); ++i)
            QVERIFY2(lefts[i] > lefts[i - 1],
                     qPrintable(QStringLiteral("button %1 not right of %2").arg(i).arg(i - 1)));
    }

    void noButtonsIsNotShown()
    {
        // With an empty button list the call returns 0; ask is not used, since no modal dialog
        // would appear for its callback.
        QCOMPARE(dialogs().askWithButtons(QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("x"),
                                          Dialogs::Icon::Information, {}),
                 0);
    }
};

QTEST_MAIN(TaskDialogTest)
#include "tst_task_dialog.moc"

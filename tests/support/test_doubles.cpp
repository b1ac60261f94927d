/*
 * Each box appends its kind and text (for a question, its title) to calls. askWithButtons also
 * keeps all its arguments in asked and returns the next queued answer.
 */
#include "tests/support/test_doubles.h"

void RecordingDialogs::warning(const QString &text)
{
    calls << QStringLiteral("warning: ") + text;
}
void RecordingDialogs::error(const QString &text)
{
    calls << QStringLiteral("error: ") + text;
}
void RecordingDialogs::plain(const QString &text)
{
    calls << QStringLiteral("plain: ") + text;
}

int RecordingDialogs::askWithButtons(const QString &caption, const QString &title, const QString &text,
                                     Icon icon, const QStringList &buttons)
{
    calls << QStringLiteral("ask: ") + title;
    asked.append({caption, title, text, icon, buttons});
    // Once answers is empty, every later question gets defaultAnswer.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

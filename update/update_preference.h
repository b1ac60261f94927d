#pragma once
#include <QDate>
#include <QtGlobal>
#include <optional>

// Date numbers (year * 10000 + month * 100 + day) and the stored preference.

// Calendar arithmetic, so that 20251228 + 7 days is 20260104.
qint32 dateNumberPlusDays(qint32 dateNumber, int days);

// The value name of the preference: ProgramName + "_" + UpdateValueSuffix.
QString updatePreferenceName();

// The check's two four-button dialogs end in "Skip for 1 week" and "Never ask
// again": what those answers store (today + 7 days, 0); nothing for the others.
std::optional<qint32> skipAnswerPreference(int answer);

/*
 * Converts between QDate and yyyyMMdd date numbers, and reads and writes the integer update
 * preference in the installed platform's settings store. Stored values are checked the way
 * registry integers are, and failures throw std::runtime_error. The one exception is a key that
 * cannot be opened for writing, which only shows a message. A settings store must be installed
 * before any read or write, or store() throws std::logic_error.
 */
#include "update/update_preference.h"

#include <QRegularExpression>
#include <limits>
#include <stdexcept>

#include "tools/dialogs.h"
#include "tools/platform.h"
#include "tools/settings_store.h"
#include "update/software_update_check.h"

namespace {

[[noreturn]] void fail(const char *pattern, const QString &name)
{
    throw std::runtime_error(QString::fromLatin1(pattern).arg(name).toStdString());
}

// Splits the number by decimal places, so 20260104 gives 2026, 1, 4; zero or negative, or
// impossible parts such as month 13, give an invalid date.
QDate fromDateNumber(qint32 n)
{
    return n > 0 ? QDate(n / 10000, n / 100 % 100, n % 100) : QDate();
}

qint32 toDateNumber(const QDate &d)
{
    bool ok = false;
    const int n = d.toString(QStringLiteral("yyyyMMdd")).toInt(&ok);
    // An invalid date formats to an empty string, so toInt fails and 999 is returned.
    return ok ? n : 999;
}

// A settings file holds text; anything but a decimal 32-bit integer is refused
// the way the registry refuses a value of the wrong type or size.
qint32 storedInteger(const QVariant &v, const QString &name)
{
    bool ok = false;
    qlonglong n = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        n = v.toLongLong(&ok);
        if (!ok && v.typeId() == QMetaType::ULongLong)
            fail("Failed to get data for '%1'", name);
        break;
    // Digits that overflow 64 bits count as unreadable data; any other non-numeric text counts as
    // the wrong type.
    case QMetaType::QString: {
        const QString text = v.toString();
        n = text.toLongLong(&ok);
        if (!ok) {
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (digits.match(text).hasMatch())
                fail("Failed to get data for '%1'", name);
        }
        break;
    }
    // A byte array never sets ok, so more than four bytes is a data failure and four or fewer a
    // type failure.
    case QMetaType::QByteArray:
        if (v.toByteArray().size() > 4)
            fail("Failed to get data for '%1'", name);
        break;
    default:
        break;
    }
    if (!ok)
        fail("Invalid data type for '%1'", name);
    // A value that fits in 64 bits but not 32, such as 3000000000, is refused.
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        fail("Failed to get data for '%1'", name);
    return qint32(n);
}

SettingsStore &store()
{
    SettingsStore *s = installedPlatform().settings;
    if (!s)
        throw std::logic_error("no settings store installed");
    return *s;
}

}   // namespace

// An invalid date number falls back to plain addition, so 0 plus 7 gives 7.
qint32 dateNumberPlusDays(qint32 dateNumber, int days)
{
    const QDate d = fromDateNumber(dateNumber);
    return d.isValid() ? toDateNumber(d.addDays(days)) : dateNumber + days;
}

QString updatePreferenceName()
{
    return ProgramName + QLatin1Char('_') + UpdateValueSuffix;
}

qint32 TodayAsNumber()
{
    return toDateNumber(platformToday());
}

// When nothing is stored, value is left untouched, so the caller's initial value serves as the
// default.
void ReadUpdatePreference(qint32 &value)
{
    const QString name = updatePreferenceName();
    if (const auto stored = store().value(UpdateRegistryKey, name))
        value = storedInteger(*stored, name);
}

void WriteUpdatePreference(qint32 value)
{
    const QString name = updatePreferenceName();
    // CannotOpen only informs the user and returns normally; only Failed throws.
    switch (store().setValue(UpdateRegistryKey, name, value)) {
    case SettingsStore::Written::Done:
        break;
    case SettingsStore::Written::CannotOpen:
        dialogs().plain(QStringLiteral("Failed to create or open the registry key for writing."));
        break;
    case SettingsStore::Written::Failed:
        fail("Failed to set data for '%1'", name);
    }
}

// For example, 20251228 becomes 20260104 for the third button; any other answer stores nothing.
std::optional<qint32> skipAnswerPreference(int answer)
{
    if (answer == AnswerThirdButton)
        return dateNumberPlusDays(TodayAsNumber(), 7);
    if (answer == AnswerFourthButton)
        return 0;
    return std::nullopt;
}

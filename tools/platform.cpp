/*
 * Holds one process-wide pointer to the installed Platform, which starts as an empty Platform.
 * PlatformScope swaps the pointer in and restores the previous one on destruction, so scopes must
 * end in reverse order. The clock and the date fall back to the system, while dialogs throws.
 */
#include "tools/platform.h"

#include <stdexcept>

#include "tools/dialogs.h"
#include "tools/tick_clock.h"

namespace {

const Platform none;
const Platform *installed = &none;

}   // namespace

PlatformScope::PlatformScope(const Platform &platform) : m_previous(installed)
{
    installed = &platform;
}

PlatformScope::~PlatformScope()
{
    installed = m_previous;
}

const Platform &installedPlatform()
{
    return *installed;
}

Dialogs &dialogs()
{
    if (!installed->dialogs)
        throw std::logic_error("no message boxes installed");
    return *installed->dialogs;
}

TickClock &tickClock()
{
    return installed->clock ? *installed->clock : systemTickClock();
}

QDate platformToday()
{
    return installed->today ? installed->today() : QDate::currentDate();
}

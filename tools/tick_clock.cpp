/*
 * Provides the system TickClock: a monotonic millisecond count truncated to 32 bits and a thread
 * sleep, shared through one function-local instance.
 */
#include "tools/tick_clock.h"

#include <QThread>
#include <ctime>

namespace {

class SystemTickClock final : public TickClock {
public:
    quint32 tickCount() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
    }
    void sleepMs(quint32 ms) override { QThread::msleep(ms); }
};

}   // namespace

TickClock &systemTickClock()
{
    static SystemTickClock clock;
    return clock;
}

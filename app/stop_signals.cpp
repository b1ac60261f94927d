/*
 * Turns SIGINT, SIGTERM and SIGHUP into a call of the stop callback inside the Qt event loop
 * through a self-pipe. The handler writes the signal number as one byte, and a socket notifier on
 * the read end drains the pipe and calls the callback.
 */
#include "app/stop_signals.h"

#ifndef _WIN32
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};
volatile sig_atomic_t seen[NSIG] = {};

void onSignal(int sig)
{
    if (seen[sig]) {
        // Asked twice: no more waiting for the close.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    seen[sig] = 1;
    const char byte = char(sig);
    // errno is saved and restored so the interrupted code does not see the write's error.
    const int saved = errno;
    (void)!::write(stopPipe[1], &byte, 1);
    errno = saved;
}

}   // namespace

void installStopSignals(std::function<void()> onStop)
{
    // The pipe is made once, so a second install adds another notifier on the same read end.
    if (stopPipe[0] < 0) {
        if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
    }
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onStop = std::move(onStop)] {
        char bytes[16];
        // The read end is non-blocking, so this drains every queued byte and stops instead of
        // waiting.
        while (::read(stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        onStop();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

#else

void installStopSignals(std::function<void()>) {}

#endif

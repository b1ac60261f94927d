#pragma once
#include <functional>

// SIGINT, SIGTERM and SIGHUP end the program the way the close box does: the
// handler only marks the signal, and `onStop` runs in the event loop. The
// same signal again, while that close is under way, ends the program at once.
// Nothing on Windows (a console's Ctrl-C is left to the default).
void installStopSignals(std::function<void()> onStop);

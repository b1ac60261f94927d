#pragma once
// Every way the tool reaches the platform, in one place. The entry builds it
// once from the real implementations; a test builds it from doubles or real
// things. The window is given it; module-level routines with fixed signatures
// (SendCommand, DelayMs, CheckForUpdate, ...) reach it through the one that a
// PlatformScope has installed.
#include <QDate>
#include <QUrl>
#include <functional>

class Dialogs;
class PortList;
class SerialChannel;
class SettingsStore;
class TickClock;
struct UpdateNetworkSettings;

struct Platform {
    SerialChannel *channel = nullptr;
    PortList *ports = nullptr;
    TickClock *clock = nullptr;          // none: the system's millisecond clock
    Dialogs *dialogs = nullptr;          // message boxes and task dialogs
    SettingsStore *settings = nullptr;   // the per-user preference
    // The update check's probe and download: addresses, time-outs, trusted
    // authorities. None: the built-in ones.
    const UpdateNetworkSettings *network = nullptr;
    // Hands an address to the default browser; false when it could not.
    std::function<bool(const QUrl &)> openBrowser;
    std::function<QDate()> today;   // none: the system's calendar
};

// Installs a platform for its lifetime; the one it replaced comes back after.
class PlatformScope {
public:
    explicit PlatformScope(const Platform &platform);
    ~PlatformScope();
    PlatformScope(const PlatformScope &) = delete;
    PlatformScope &operator=(const PlatformScope &) = delete;

private:
    const Platform *m_previous;
};

// The installed platform. A seam that it lacks and that has no built-in
// default throws std::logic_error when it is reached.
const Platform &installedPlatform();
QDate platformToday();

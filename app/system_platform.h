#pragma once
// The real platform as the entry builds it: the serial ports (the --port ones
// first), QSerialPort, the message boxes, the user's settings store, the
// system clock, calendar and browser. Tools that run the window differently
// (the renderer, the headless report) start from it and swap one seam.
#include <QStringList>
#include <memory>

#include "tools/platform.h"

class SystemPlatform {
public:
    explicit SystemPlatform(const QStringList &commandLinePorts);
    ~SystemPlatform();
    SystemPlatform(const SystemPlatform &) = delete;
    SystemPlatform &operator=(const SystemPlatform &) = delete;

    Platform platform;

private:
    std::unique_ptr<SerialChannel> m_channel;
    std::unique_ptr<PortList> m_ports;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<SettingsStore> m_settings;
};

#pragma once
// The platform of a test, installed while it lives: the real serial channel
// (or the one the test gives), a fixed port list, recorded boxes, a settings
// folder of its own, and a browser that only records. The clock, the calendar
// and the network settings are the built-in ones until the test sets its own
// in `platform`.
#include <QTemporaryDir>
#include <memory>

#include "link/serial_channel.h"
#include "tests/support/test_doubles.h"
#include "tools/platform.h"

class SettingsStore;

class TestPlatform {
public:
    explicit TestPlatform(QStringList ports = {}, std::unique_ptr<SerialChannel> channel = {});
    ~TestPlatform();
    TestPlatform(const TestPlatform &) = delete;
    TestPlatform &operator=(const TestPlatform &) = delete;

    SerialChannel &channel() { return *m_channel; }
    QString settingsFolder() const { return m_settingsDir.path(); }

    RecordingDialogs dialogs;
    FixedPortList ports;
    RecordingBrowser browser;
    Platform platform;

private:
    std::unique_ptr<SerialChannel> m_channel;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<SettingsStore> m_settings;
    PlatformScope m_scope;
};

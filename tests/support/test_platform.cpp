/*
 * Fills the test's Platform with its doubles, a settings store in a temporary folder, and the
 * given channel or a real serial one. Members are built in declaration order, so m_settingsDir
 * exists before folderSettingsStore reads its path.
 */
#include "tests/support/test_platform.h"

#include "link/serial_channel.h"
#include "tools/settings_store.h"

TestPlatform::TestPlatform(QStringList portEntries, std::unique_ptr<SerialChannel> channel)
    : ports(std::move(portEntries)), m_channel(channel ? std::move(channel) : createSerialPortChannel()),
      m_settings(folderSettingsStore(m_settingsDir.path())), m_scope(platform)
{
    platform.channel = m_channel.get();
    platform.ports = &ports;
    platform.dialogs = &dialogs;
    platform.settings = m_settings.get();
    platform.openBrowser = browser.opener();
}

TestPlatform::~TestPlatform() = default;

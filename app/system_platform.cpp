/*
 * Builds the real platform objects and publishes them through the Platform member. The channel,
 * port list, dialogs and settings stay owned by the unique_ptrs, so their pointers in Platform
 * hold only while this object lives.
 */
#include "app/system_platform.h"

#include "app/dialogs_qt.h"
#include "app/port_list.h"
#include "link/serial_channel.h"
#include "tools/dialogs.h"
#include "tools/settings_store.h"
#include "tools/tick_clock.h"
#include "update/update_network.h"

SystemPlatform::SystemPlatform(const QStringList &commandLinePorts)
    : m_channel(createSerialPortChannel()), m_ports(createSystemPortList(commandLinePorts)),
      m_dialogs(createQtDialogs()), m_settings(userSettingsStore())
{
    platform.channel = m_channel.get();
    platform.ports = m_ports.get();
    platform.clock = &systemTickClock();
    platform.dialogs = m_dialogs.get();
    platform.settings = m_settings.get();
    platform.openBrowser = openInSystemBrowser;
    platform.today = [] { return QDate::currentDate(); };
}

SystemPlatform::~SystemPlatform() = default;

/*
 * Builds a TMainForm on a TestPlatform of its own and stops its timers so that nothing runs
 * unprompted. setFound and attach recreate the state a search leaves behind. reply writes bytes
 * into the receive buffer and then calls ProcessReply.
 */
#include "tests/support/window_fixture.h"

#include "link/serial_channel.h"
#include "tests/support/main_form_probe.h"
#include "tests/support/sim_fixture.h"

WindowFixture::WindowFixture(QStringList ports, std::unique_ptr<SerialChannel> channel)
    : test(std::move(ports), std::move(channel)), form(std::make_unique<TMainForm>(test.platform))
{
    form->tmrStartup->stop();
    form->InitTimer->stop();
}

WindowFixture::~WindowFixture()
{
    // The form is released here, before any member is destroyed, so the window goes while test's
    // platform is still installed.
    form.reset();   // while its platform is still installed
}

void WindowFixture::setFound(bool multiturn)
{
    form->resolucija_bitov = 14;
    form->Enkoder_CPR = 16384;
    // These agree with 14 bits: 16384 is 2^14 counts a turn, and 0x3FFF is 2^14 - 1.
    form->Singleturn_maska = 0x3FFF;
    form->Multiturn = multiturn ? 1 : 0;
}

bool WindowFixture::attach(SimFixture &sim, bool multiturn, qint32 baud)
{
    SerialChannel &channel = test.channel();
    // Each step runs only if the one before it succeeded, so the line is set only on an open port.
    if (!sim.ok() || !channel.open(sim.portPath()) || !channel.setLine(baud))
        return false;
    form->ComID = channel.handle();
    setFound(multiturn);
    // The channel may report an invalid handle even after opening, so the handle itself decides
    // the result.
    return form->ComID != INVALID_HANDLE_VALUE;
}

void WindowFixture::reply(quint8 index, const QByteArray &bytes)
{
    // The reply replaces the buffer rather than being appended to it, so bytes from an earlier
    // call are gone.
    TMainFormProbe::rxBuffer(*form) = bytes;
    form->ProcessReply(index);
}

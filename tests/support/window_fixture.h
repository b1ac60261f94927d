#pragma once
// A window as the tests use it: built on a test platform of its own, its
// start-up and search timers stopped, so that nothing runs by itself.
#include <QStringList>
#include <memory>

#include "app/main_form.h"
#include "tests/support/test_platform.h"

class SimFixture;

class WindowFixture {
public:
    explicit WindowFixture(QStringList ports = {}, std::unique_ptr<SerialChannel> channel = {});
    ~WindowFixture();

    TMainForm *operator->() const { return form.get(); }
    TMainForm &operator*() const { return *form; }
    TMainForm *get() const { return form.get(); }

    // The fields a search leaves for a found encoder: 14 bits, 16384 counts
    // a turn, the mask 0x3FFF, and the multiturn flag.
    void setFound(bool multiturn);
    // As after a search that found the simulator, without running one: its
    // port open at its rate, the found state set. False when it cannot open.
    bool attach(SimFixture &sim, bool multiturn, qint32 baud = 115200);
    // Hands `bytes` to ProcessReply as the reply to the polling command `index`.
    void reply(quint8 index, const QByteArray &bytes);

    TestPlatform test;   // before the window: no real box may open
    std::unique_ptr<TMainForm> form;
};

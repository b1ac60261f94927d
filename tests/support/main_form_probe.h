#pragma once
// The tests' one way into the window's private state (a friend of TMainForm).
#include "app/main_form.h"

struct TMainFormProbe {
    static QByteArray &rxBuffer(TMainForm &f) { return f.RxBuffer; }
    static void setCommandIndex(TMainForm &f, quint8 index) { f.TrenutniUkazIdx = index; }
    static bool &searching(TMainForm &f) { return f.m_searching; }
    static bool &sequenceRunning(TMainForm &f) { return f.m_sequenceRunning; }
};

#pragma once
// The guard of a configuration sequence of the window.
#include "app/main_form.h"

// Marks a configuration sequence as running for its lifetime and notes the
// state of "Read encoder", unchecking it so that polling stays quiet.
class TMainForm::ConfigSequence {
public:
    explicit ConfigSequence(TMainForm &form);
    ~ConfigSequence();
    ConfigSequence(const ConfigSequence &) = delete;
    ConfigSequence &operator=(const ConfigSequence &) = delete;

    // Gives "Read encoder" back the state noted at the start.
    void restoreReading();

private:
    TMainForm &m_form;
    bool m_wasReading;
    bool m_portWasOpen;
};

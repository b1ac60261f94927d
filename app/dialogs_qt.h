#pragma once
#include <memory>

class Dialogs;

// The real message boxes and task dialogs, owned by the active window (or
// the main window when another program has the focus).
std::unique_ptr<Dialogs> createQtDialogs();

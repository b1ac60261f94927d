#pragma once
class QStyle;

// The application's style for everything but the group-box frame, which is
// drawn with the caption on its top line (the lamp of the top band sits on
// that line) instead of above it as some platform styles draw it. One
// instance for the whole run, owned by the application.
QStyle *groupBoxStyle();

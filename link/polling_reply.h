#pragma once
// A polling reply ("1", "3", "d", "t") decoded into what the window shows.
#include <QByteArray>
#include <optional>

#include "link/palvo_konstante.h"

namespace replies {

// The encoder's resolution as the port search leaves it.
struct Resolution {
    quint8 bits = 14;
    quint32 mask = 0x3FFF;
    qint32 countsPerTurn = 16384;
};

struct PollingReading {
    qint64 word = 0;   // the position word, zero-extended
    bool error = false;
    bool warning = false;
    qint32 counts = 0;   // single-turn position
    qint16 turns = 0;
    float angle = 0.0f;                  // degrees
    std::optional<quint8> status;        // "d": the detailed-status byte
    std::optional<qint16> temperature;   // "t": tenths of a degree
};

// Throws std::out_of_range("Range check error") for a command outside the
// polling cycle, a reply too short for its layout, a resolution over 16 bits
// or a count that does not fit a 32-bit integer. The echo byte is skipped
// unchecked.
PollingReading decodePollingReply(Palvo_konstante::Command command, const QByteArray &reply, bool multiturn,
                                  const Resolution &resolution);

}   // namespace replies

/*
 * Decodes one polling reply by chaining the replies helpers: the command gives the position word's
 * offset, the word yields the flags, single-turn count, turns and angle, and the bytes right after
 * the word hold the status byte or the temperature.
 */
#include "link/polling_reply.h"

#include <limits>
#include <stdexcept>

#include "link/replies.h"

namespace replies {

PollingReading decodePollingReply(Palvo_konstante::Command command, const QByteArray &reply, bool multiturn,
                                  const Resolution &resolution)
{
    using Palvo_konstante::Command;
    PollingReading r;
    int p = positionOffset(quint8(command));
    r.word = positionWord(reply, p, multiturn);
    p += positionWordSize(multiturn);

    r.error = errorActive(r.word);
    r.warning = warningActive(r.word);
    const quint32 counts = singleTurnCount(r.word, resolution.bits, resolution.mask);
    if (counts > quint32(std::numeric_limits<qint32>::max()))
        throw std::out_of_range("Range check error");
    r.counts = qint32(counts);
    r.turns = turnCount(r.word);
    // The product is formed in 64 bits; with 16384 counts per turn, 4096 counts give 4096 * 360 /
    // 16384 = 90 degrees.
    r.angle = float(double(qint64(r.counts) * 360) / resolution.countsPerTurn);

    if (command == Command::DetailedStatus) {
        if (p >= reply.size())
            throw std::out_of_range("Range check error");
        r.status = quint8(reply.at(p));
    } else if (command == Command::Temperature) {
        r.temperature = temperature(reply, p);
    }
    return r;
}

}   // namespace replies

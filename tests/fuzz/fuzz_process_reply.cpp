// The polling decoder behind ProcessReply on arbitrary replies of any length:
// the first byte picks the command index, multiturn and resolution. A reply
// too short for its layout must end in "Range check error", never in a read
// past its end, and a decoded one must be consistent.
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "link/polling_reply.h"
#include "link/replies.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const int index = control & 0x07;   // 0..7: outside 1..4 as well
    const bool multiturn = (control & 0x08) != 0;
    replies::Resolution resolution;
    resolution.bits = quint8(10 + ((control >> 4) & 0x07));   // 10..17 bits
    resolution.mask = (1u << resolution.bits) - 1;
    resolution.countsPerTurn = qint32(1) << resolution.bits;
    const QByteArray reply(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    replies::PollingReading r;
    try {
        r = replies::decodePollingReply(Palvo_konstante::Command(index), reply, multiturn, resolution);
    } catch (const std::out_of_range &e) {
        FUZZ_CHECK(std::strcmp(e.what(), "Range check error") == 0);
        return 0;
    }
    FUZZ_CHECK(index >= 1 && index <= 4);
    FUZZ_CHECK(resolution.bits <= 16);
    FUZZ_CHECK(r.counts >= 0 && r.counts < resolution.countsPerTurn);
    FUZZ_CHECK(r.angle >= 0.0f && r.angle <= 360.0f);
    FUZZ_CHECK(r.error == replies::errorActive(r.word) && r.warning == replies::warningActive(r.word));
    FUZZ_CHECK(multiturn || r.turns == 0);
    FUZZ_CHECK(r.status.has_value() == (index == 3));
    FUZZ_CHECK(r.temperature.has_value() == (index == 4));
    return 0;
}

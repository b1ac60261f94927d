/*
 * Reads fields out of encoder replies at given byte offsets, most significant byte first. The
 * readers that index into a reply check their range first with need, which throws
 * std::out_of_range("Range check error"), while the status decoders take a byte already extracted.
 * The position word's two low bits are active-low error and warning flags.
 */
#include "link/replies.h"

#include <stdexcept>

#include "link/palvo_konstante.h"

namespace replies {

namespace {

void need(const QByteArray &reply, int offset, int count)
{
    // The sum is taken in 64 bits so a large offset plus count cannot wrap past the size check.
    if (offset < 0 || count < 0 || qint64(offset) + count > reply.size())
        throw std::out_of_range("Range check error");
}

quint8 at(const QByteArray &reply, int offset)
{
    return quint8(reply.at(offset));
}

}   // namespace

int positionWordSize(bool multiturn)
{
    return multiturn ? 4 : 2;
}

qint64 positionWord(const QByteArray &reply, int offset, bool multiturn)
{
    const int size = positionWordSize(multiturn);
    need(reply, offset, size);
    quint32 word = 0;
    for (int i = 0; i < size; ++i)
        word = (word << 8) | at(reply, offset + i);
    return qint64(word);   // zero-extended: bit 31 set stays positive
}

int positionOffset(quint8 index)
{
    using Palvo_konstante::Command;
    switch (Command(index)) {
    case Command::PositionNoEcho:
        return 0;   // "3" answers without an echo byte
    case Command::Position:
    case Command::DetailedStatus:
    case Command::Temperature:
        return 1;
    default:
        throw std::out_of_range("Range check error");
    }
}

quint32 singleTurnCount(qint64 word, quint8 resolutionBits, quint32 mask)
{
    if (resolutionBits > 16)
        throw std::out_of_range("Range check error");
    // Example with 14 bits and mask 0x3FFF: word 0x5554 shifts right by 2 to 0x1555, which is 5461
    // counts. The position sits in the low 16 bits, so more than 16 bits would need a negative
    // shift and is refused.
    return quint32(quint64(word) >> (16 - resolutionBits)) & mask;
}

qint16 turnCount(qint64 word)
{
    // The turns are the upper 16 bits read as signed, so a multiturn word 0xFFFF0000 gives -1; a
    // two-byte word gives 0.
    return qint16(quint16(quint64(word) >> 16));
}

bool errorActive(qint64 word)
{
    // Active-low: a cleared bit means the error is present.
    return (word & 0x2) == 0;
}

bool warningActive(qint64 word)
{
    return (word & 0x1) == 0;
}

DetailedStatus detailedStatus(quint8 s)
{
    return DetailedStatus{bool(s & 0x80), bool(s & 0x40), bool(s & 0x20), bool(s & 0x10),
                          bool(s & 0x08), bool(s & 0x02), bool(s & 0x01)};
}

qint16 temperature(const QByteArray &reply, int offset)
{
    need(reply, offset, 2);
    return qint16(quint16((at(reply, offset) << 8) | at(reply, offset + 1)));
}

CalStatus calStatus(quint8 s)
{
    // Bits 2 to 4 appear both as single flags and inside the four-bit field taken from bits 2 to
    // 5.
    return CalStatus{quint8(s & 0x03), bool(s & 0x04), bool(s & 0x08), bool(s & 0x10),
                     quint8((s >> 2) & 0x0F)};
}

Identification identification(const QByteArray &reply)
{
    need(reply, 0, 28);
    Identification id;
    id.productNameOk = reply.mid(1, 6) == "Palvo ";
    id.partNumber = reply.mid(6, 16);
    const unsigned build = (unsigned(at(reply, 26)) << 8) | at(reply, 27);
    id.firmware = QByteArray::number(at(reply, 23)) + '.' + QByteArray::number(at(reply, 24)) + '.' +
                  QByteArray::number(at(reply, 25)) + '.' + QByteArray::number(build);
    return id;
}

bool serialReplyValid(const QByteArray &reply)
{
    // A valid serial reply is exactly the 'v' echo followed by six bytes.
    return reply.size() == 7 && reply.at(0) == 'v';
}

QByteArray serialNumber(const QByteArray &reply)
{
    need(reply, 1, 6);
    return reply.mid(1, 6);
}

}   // namespace replies

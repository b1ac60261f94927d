#pragma once
// The encoder's command table, unlock prefix and configuration frames.
// Indexes run 1..7 and the row is the encoder's Multiturn flag (0 or 1);
// anything else throws std::out_of_range("Range check error").
#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace Palvo_konstante {

// The seven commands by their index in the table. The polling cycle runs
// through the first four.
enum class Command : int {
    Position = 1,         // "1": echo, position word
    PositionNoEcho = 2,   // "3": position word alone
    DetailedStatus = 3,   // "d": echo, position word, status byte
    Temperature = 4,      // "t": echo, position word, temperature
    CalStatus = 5,        // "i": echo, self-calibration status
    Serial = 6,           // "v": echo, serial number
    Identification = 7,   // "r": the identification record
};

constexpr int FirstCommand = int(Command::Position);
constexpr int LastPollingCommand = int(Command::Temperature);
constexpr int LastCommand = int(Command::Identification);

char CommandChars(int index);
qint32 ReplyLengths(int multiturn, int index);

inline char CommandChars(Command command)
{
    return CommandChars(int(command));
}
inline qint32 ReplyLengths(int multiturn, Command command)
{
    return ReplyLengths(multiturn, int(command));
}
// The one byte that asks for it.
inline QByteArray commandBytes(Command command)
{
    return QByteArray(1, CommandChars(command));
}

// The line rates an encoder may use, in the order the search tries them
// (1000000 before 921600); the baud-rate group lists them the same way.
constexpr std::array<qint32, 7> BaudRates = {115200, 128000, 230400, 256000, 500000, 1000000, 921600};

// 0x9E 0x27 0x4D 0xB6, the start of every configuration frame.
extern const QByteArray UNLOCK;

QByteArray frameMultiturnZero();        // UNLOCK "M" 00 00 00 00
QByteArray frameZeroOffsetTemplate();   // UNLOCK "Z" 00 00 00 02; bytes 6-9 take the offset
QByteArray frameSave();                 // UNLOCK "c"
QByteArray frameFactoryReset();         // UNLOCK "r"
QByteArray frameStartSelfCal();         // UNLOCK "A"

}   // namespace Palvo_konstante

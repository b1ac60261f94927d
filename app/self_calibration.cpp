/*
 * Runs the encoder's self-calibration from the window and turns the status replies into the
 * progress bar, the result lamps and the counter label. The button handler reads the status once
 * as a reference, sends the start frame, then polls the status every 100 ms until a reply differs
 * from that reference, the application is terminating, or progress passes 110. A last status read
 * feeds the pure helpers selfCalProgress and selfCalLamps, and restoreReading is called after a
 * failed start frame and after the results are shown.
 */
#include "app/self_calibration.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "app/colors.h"
#include "app/config_sequence.h"
#include "app/main_form.h"
#include "app/widgets.h"
#include "link/palvo_konstante.h"
#include "link/replies.h"
#include "tools/dialogs.h"
#include "tools/orodja.h"
#include "tools/terminating.h"
#include "tools/tick_clock.h"

namespace {

using Palvo_konstante::Command;

constexpr quint32 PassMs = 100;
constexpr int GiveUpProgress = 110;   // a little over 11 s without a change

QString counterText(quint8 status)
{
    return QStringLiteral("Counter: ") + QString::number(replies::calStatus(status).counter);
}

}   // namespace

// Tenths of a second are rounded: 1050 ms gives 10.5, which rounds to 10, and 1150 ms gives 11.5,
// which rounds to 12.
int selfCalProgress(quint32 elapsedMs)
{
    // The default rounding mode rounds halves to even.
    return int(std::nearbyint(double(elapsedMs) / 100.0));
}

// The successful lamp needs both a finished run and no faults; every other lamp follows one status
// flag and is grey when that flag is off.
SelfCalLamps selfCalLamps(bool finished, quint8 status)
{
    const replies::CalStatus s = replies::calStatus(status);
    SelfCalLamps lamps;
    lamps.finished = finished ? clrGreen : clrGrey;
    lamps.effective = s.effective ? clrLime : clrGrey;
    lamps.outOfRange = s.outOfRange ? clrRed : clrGrey;
    lamps.timeout = s.timeout ? clrRed : clrGrey;
    lamps.successful = (finished && s.faults == 0) ? clrLime : clrGrey;
    return lamps;
}

void TMainForm::btnStartSelfCalClick()
{
    if (configurationBusy())
        return;
    ConfigSequence sequence(*this);
    const QString readFailed = QStringLiteral("Command \"i\" failed!");
    const QByteArray statusCommand = Palvo_konstante::commandBytes(Command::CalStatus);
    const qint32 statusLength = Palvo_konstante::ReplyLengths(Multiturn, Command::CalStatus);

    DelayMs(PassMs);
    QByteArray first;
    // This reply is the reference: the run counts as finished only once a later status reply
    // differs from it in any byte.
    if (SendCommand(ComID, statusCommand, first, statusLength) != SC_OK) {
        dialogs().error(readFailed);
        return;
    }
    // Byte 1 of the status reply is the calibration status byte; the counter is decoded from it.
    lblAselfCalResult->setText(counterText(quint8(first.at(1))));
    DelayMs(PassMs);
    if (!sendConfigFrame(Palvo_konstante::frameStartSelfCal(),
                         QStringLiteral("Command \"Unlock + A\" failed!"))) {
        sequence.restoreReading();
        return;
    }

    // Elapsed time as an unsigned difference stays right across a wrap of the
    // 32-bit tick counter.
    const quint32 start = tickClock().tickCount();
    bool finished = false;
    for (;;) {
        DelayMs(PassMs);
        // A failed status read leaves finished as it was, so the loop goes on until the time
        // bound.
        if (SendCommand(ComID, statusCommand, RxBuffer, statusLength) == SC_OK)
            finished = RxBuffer != first;
        const int progress = selfCalProgress(tickClock().tickCount() - start);
        // A progress bar ignores values outside its range; past 100 it stays full.
        pbSelfCalProgress->setValue(qMin(progress, pbSelfCalProgress->maximum()));
        // An unchanged status gives up just past 11 s: 11050 ms rounds to 110 and keeps polling,
        // while 11051 ms gives 111.
        if (ApplicationTerminating() || finished || progress > GiveUpProgress)
            break;
    }
    // On shutdown the results are neither read nor shown.
    if (ApplicationTerminating())
        return;

    if (SendCommand(ComID, statusCommand, RxBuffer, statusLength) != SC_OK) {
        dialogs().error(readFailed);
        return;
    }
    const quint8 status = quint8(RxBuffer.at(1));
    const SelfCalLamps lamps = selfCalLamps(finished, status);
    pnlAselfCalFinished->setColor(lamps.finished);
    pnlASelfCalEffective->setColor(lamps.effective);
    pnlAselfCalOutOfRange->setColor(lamps.outOfRange);
    pnlAselfCalTimeout->setColor(lamps.timeout);
    pnlAselfCalSucessful->setColor(lamps.successful);
    lblAselfCalResult->setText(counterText(status) + QStringLiteral("\r\n"));
    const bool good = finished && replies::calStatus(status).faults == 0;
    // The bar ends full only for a finished run without faults; otherwise it drops to 0.
    pbSelfCalProgress->setValue(good ? pbSelfCalProgress->maximum() : 0);
    sequence.restoreReading();
}

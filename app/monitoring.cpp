// The live view: the polling cycle and the decoding of its replies.
#include "app/main_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>

#include "app/colors.h"
#include "app/reply_trace.h"
#include "app/widgets.h"
#include "link/palvo_konstante.h"
#include "link/polling_reply.h"
#include "link/replies.h"
#include "link/serial_channel.h"

namespace {

const QString NoValue = QStringLiteral("-  -  -  -  -");

// Written with ASCII digits and minus sign; only the decimal separator is
// the user's locale's (a locale's own digits or minus sign would make the
// readings hard to compare across machines).
QString withLocaleSeparator(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Two decimals, from at most 8 significant digits; below 360 no grouping shows.
QString angleText(qint32 counts, qint32 countsPerTurn)
{
    const double angle = double(qint64(counts) * 360) / countsPerTurn;
    const double rounded = QString::number(angle, 'g', 8).toDouble();
    return withLocaleSeparator(QString::number(rounded, 'f', 2));
}

// Tenths of a degree as degrees with one decimal, no grouping.
QString temperatureText(qint16 tenths)
{
    const double rounded = QString::number(tenths / 10.0, 'g', 5).toDouble();
    return withLocaleSeparator(QString::number(rounded, 'f', 1));
}

void setLamp(Panel *lamp, bool on, const QColor &onColor)
{
    lamp->setColor(on ? onColor : clrGrey);
}

}   // namespace

void TMainForm::cbBeriEnkoderClick()
{
    TrenutniUkazIdx = Palvo_konstante::FirstCommand;
    if (cbBeriEnkoder->isChecked())
        TimerBeriEnkoder->start();
    else
        TimerBeriEnkoder->stop();
}

void TMainForm::seDelayChange()
{
    // Runs on every keystroke, before the box brings the text into its limits.
    // A text that is not a whole number reads as the lower limit. Zero or a
    // negative number would make the timer fire as fast as the event loop runs
    // (or be refused outright), so the last valid interval stays until the
    // text makes sense again.
    m_delayTyped = true;
    bool ok = false;
    int value = seDelay->cleanText().trimmed().toInt(&ok);
    if (!ok)
        value = seDelay->minimum();
    // The same interval again would only restart the timer.
    if (value <= 0 || value == TimerBeriEnkoder->interval())
        return;
    TimerBeriEnkoder->setInterval(value);
}

void TMainForm::TimerBeriEnkoderTimer()
{
    // A port search in progress owns the line; polling waits until it has ended.
    if (m_searching)
        return;
    BeriPozicijo();
}

void TMainForm::BeriPozicijo()
{
    const quint8 i = TrenutniUkazIdx;
    const QByteArray command(1, Palvo_konstante::CommandChars(i));
    const qint32 expected = Palvo_konstante::ReplyLengths(Multiturn, i);
    const bool hadPort = ComID != INVALID_HANDLE_VALUE;
    const qint32 result = SendCommand(ComID, command, RxBuffer, expected);
    if (result == SC_OK) {
        ProcessReply(i);
    } else {
        emit pollFailed();
        if (hadPort)
            reportLoss(result == SC_FAILED
                           ? QStringLiteral("the write failed (cable disconnected?)")
                           : QStringLiteral("no valid reply to \"%1\"").arg(QLatin1Char(command.at(0))));
        CloseComPort();
        InitTimer->start();
    }
    ++TrenutniUkazIdx;
    if (TrenutniUkazIdx > Palvo_konstante::LastPollingCommand)
        TrenutniUkazIdx = Palvo_konstante::FirstCommand;
}

void TMainForm::ProcessReply(quint8 index)
{
    // The lamp flips its green component on every decoded reply; shown at once,
    // the step itself keeps the event loop from painting until it ends.
    const QColor comm = pnlComm->color();
    pnlComm->setColor(QColor(0, comm.green() ^ 255, 0));
    pnlComm->repaint();

    appendReplyTrace(*lblRxBuffer1, *lblRxBuffer2, BufDisp, index, RxBuffer);

    const replies::PollingReading r =
        replies::decodePollingReply(Palvo_konstante::Command(index), RxBuffer, Multiturn == 1,
                                    {resolucija_bitov, Singleturn_maska, Enkoder_CPR});
    MTST_value = r.word;
    Encoder_Error = r.error;
    ST_value = r.counts;
    MT_value = r.turns;
    kot = r.angle;

    setLamp(pnlAError, Encoder_Error, clrRed);
    setLamp(pnlAWarning, r.warning, clrOrange);

    if (Encoder_Error) {
        pnlAbsPosDeg->setText(NoValue);
        pnlAbsPosCnt->setText(NoValue);
        pnlAbsPosMT->setText(NoValue);
    } else {
        pnlAbsPosDeg->setText(angleText(ST_value, Enkoder_CPR) + QStringLiteral(" \u00b0"));
        pnlAbsPosCnt->setText(QString::number(ST_value));
        pnlAbsPosMT->setText(QString::number(MT_value));
    }

    if (r.status) {
        ShowDetailedStatus(*r.status);
    } else if (r.temperature) {
        Temperatura = *r.temperature;
        lblTempAsic_C->setText(QStringLiteral("Temp: ") + temperatureText(Temperatura) +
                               QStringLiteral(" \u00b0C"));
        lblTempAsic_C->adjustSize();
    }

    emit replyDecoded(index, RxBuffer);
    RxBuffer.clear();

    // With an error the dial keeps its last needle.
    if (!Encoder_Error)
        PaintBoxKot->repaint();

    pnlAbsPosDeg->setColor(Encoder_Error ? clrLightRed : clrWhite);
}

void TMainForm::ShowDetailedStatus(quint8 status)
{
    const replies::DetailedStatus s = replies::detailedStatus(status);
    setLamp(pnlAmplitudaHi, s.signalHigh, clrOrange);
    setLamp(pnlAmplitudaWarn, s.signalLow, clrOrange);
    setLamp(pnlTemperaturaAsic, s.temperature, clrOrange);
    setLamp(pnlSpeed, s.speed, clrRed);
    setLamp(pnlMultiturnErr, s.multiturnError, clrRed);
    setLamp(pnlOAngleAccel, s.acceleration, clrRed);
    setLamp(pnlOSafety, s.safety, clrRed);
}

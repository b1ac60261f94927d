/*
 * Runs the window without a user and prints one report of what it found. HeadlessReport listens to
 * the form's encoderFound, encoderLost, replyDecoded and pollFailed signals, keeps counters, the
 * latest panel readings, ranges and lit lamps, and reads the form's public fields and panels
 * directly. Two single-shot timers bound the run: the timeout waits for the first whole four-reply
 * cycle, and the duration starts at the first find. finish writes the report once, as compact JSON
 * or aligned text, picks the exit status and ends the event loop. StderrDialogs turns every dialog
 * into a line on stderr.
 */
#include "app/report.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <cstdio>

#include "app/colors.h"
#include "app/main_form.h"
#include "app/widgets.h"
#include "link/palvo_konstante.h"
#include "link/replies.h"
#include "tools/dialogs.h"
#include "tools/terminating.h"

namespace {

// The lamps by their report names, in the window's order.
struct Lamp {
    const char *name;
    // A pointer to member, so the same table reads the panels of whichever form it is applied to.
    Panel *TMainForm::*panel;
};
// An entry's position is its bit in m_lampsLit and its line order in the text report; the mask is
// a quint8, so the table holds at most eight lamps.
const Lamp Lamps[] = {
    {"signal_high", &TMainForm::pnlAmplitudaHi},
    {"signal_low", &TMainForm::pnlAmplitudaWarn},
    {"temperature", &TMainForm::pnlTemperaturaAsic},
    {"speed", &TMainForm::pnlSpeed},
    {"multiturn_error", &TMainForm::pnlMultiturnErr},
    {"acceleration", &TMainForm::pnlOAngleAccel},
    {"safety", &TMainForm::pnlOSafety},
};

// A number as a panel shows it ("123,45 °" in a German locale), or null
// when the panel shows none (dashes, "not connected").
QJsonValue shownNumber(QString text)
{
    // Strips the unit text down to the number, e.g. "Temp: 45,5 °C" in a German locale becomes
    // "45,5", then "45.5" after the decimal point is replaced.
    text.remove(QChar(0x00b0)).remove(QStringLiteral("Temp:")).remove(QLatin1Char('C'));
    text = text.trimmed().replace(QLocale().decimalPoint(), QLatin1String("."));
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

class StderrDialogs final : public Dialogs {
public:
    void warning(const QString &text) override { say(text); }
    void error(const QString &text) override { say(text); }
    void plain(const QString &text) override { say(text); }
    // Only the title is printed and the answer is always cancelled, so no question ever waits for
    // input.
    int askWithButtons(const QString &, const QString &title, const QString &, Icon,
                       const QStringList &) override
    {
        say(title);
        return AnswerCancelled;
    }

private:
    static void say(const QString &text)
    {
        // CRLF pairs become blanks, so a message is normally one stderr line after the corvane
        // prefix.
        std::fprintf(stderr, "corvane: %s\n",
                     qPrintable(QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "))));
    }
};

}   // namespace

std::unique_ptr<Dialogs> createStderrDialogs()
{
    return std::make_unique<StderrDialogs>();
}

// Wires the form's signals before start(); the report is reached through the timeout, the duration
// timer, decoded or stop, and finish guards against a second run.
HeadlessReport::HeadlessReport(TMainForm &form, const CommandLine &options) : m_form(form), m_options(options)
{
    m_timeout.setSingleShot(true);
    m_duration.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: --duration 2 is at least 2 s.
    m_duration.setTimerType(Qt::PreciseTimer);
    // Found but never a whole cycle is no encoder either: the bound holds
    // until the first cycle is in.
    connect(&m_timeout, &QTimer::timeout, this, &HeadlessReport::finish);
    // Once the duration is over but no whole cycle has come in, decoded finishes at the cycle's
    // end; until then the timeout can still end the run.
    connect(&m_duration, &QTimer::timeout, this, [this] {
        m_durationOver = true;
        if (m_cycleDone)
            finish();
    });
    connect(&form, &TMainForm::encoderFound, this, &HeadlessReport::found);
    // A loss makes the report's found false and the status not-found unless encoderFound comes
    // again; the last readings are kept.
    connect(&form, &TMainForm::encoderLost, this, [this] {
        m_present = false;
        ++m_losses;
    });
    connect(&form, &TMainForm::replyDecoded, this,
            [this](quint8 index, const QByteArray &) { decoded(index); });
    // Failed polls count only after the first find; both counters rise, so polls counts decoded
    // replies and failures together.
    connect(&form, &TMainForm::pollFailed, this, [this] {
        if (m_found) {
            ++m_polls;
            ++m_failedPolls;
        }
    });
}

void HeadlessReport::start()
{
    // Bounds the wait for the first whole cycle, e.g. timeoutS 5 gives 5000 ms; decoded stops it
    // once the cycle is in.
    m_timeout.start(m_options.timeoutS * 1000);
}

void HeadlessReport::stop()
{
    // A stop before the report marks the run stopped, which finish turns into ReportNotFound;
    // after the report, finish returns at once.
    m_stopped = !m_finished;
    finish();
}

void HeadlessReport::found()
{
    const TMainForm &f = m_form;
    m_present = true;
    // Rebuilt on every find, so after a loss and a new find the report names the port and rate
    // found last.
    m_identity = QJsonObject();
    m_identity[QStringLiteral("port")] = f.currentPort();
    m_identity[QStringLiteral("baud")] = f.currentBaudRate();
    // The window's labels show these bytes one character each, the part
    // number and firmware only for a Palvo identification record.
    m_identity[QStringLiteral("serial")] = QString::fromLatin1(f.prebrana_serijska);
    m_identity[QStringLiteral("multiturn")] = f.Multiturn == 1;
    // When the second info label lacks the part-number text, part_number and firmware are null.
    const bool identified = f.lblEncoderInfo2->text().startsWith(QLatin1String("Part number: "));
    m_identity[QStringLiteral("part_number")] =
        identified ? QJsonValue(QString::fromLatin1(f.prebran_ident)) : QJsonValue();
    m_identity[QStringLiteral("firmware")] =
        identified ? QJsonValue(QString::fromLatin1(f.FWverzijaStr)) : QJsonValue();
    if (m_found)
        return;   // found again after a loss: the counts go on
    m_found = true;
    // duration_s is measured from the first find, not from start().
    m_polling.start();
    // Without a duration, the first whole cycle ends the run, because m_durationOver is already
    // true.
    if (m_options.durationS > 0)
        m_duration.start(m_options.durationS * 1000);
    else
        m_durationOver = true;
}

void HeadlessReport::decoded(quint8 index)
{
    // Replies before the first find or after the report are ignored.
    if (!m_found || m_finished)
        return;
    ++m_polls;
    // Indices 1 to 4 set bits 1 to 4, so a whole cycle reads 0b11110, i.e. 30.
    m_seen |= 1 << index;
    // What the panels show now: the last readings, also once the encoder is gone.
    const TMainForm &f = m_form;
    m_readings[QStringLiteral("counts")] = shownNumber(f.pnlAbsPosCnt->text());
    m_readings[QStringLiteral("turns")] =
        f.Multiturn == 1 ? shownNumber(f.pnlAbsPosMT->text()) : QJsonValue();
    m_readings[QStringLiteral("degrees")] = shownNumber(f.pnlAbsPosDeg->text());
    m_readings[QStringLiteral("temperature_c")] = shownNumber(f.lblTempAsic_C->text());
    m_readings[QStringLiteral("error")] = f.Encoder_Error;
    m_readings[QStringLiteral("warning")] = replies::warningActive(f.MTST_value);
    // Only replies without an encoder error enter the ranges; the first one seeds both ends
    // through m_haveCounts.
    if (m_form.Encoder_Error) {
        m_errorSeen = true;
    } else {
        // Turns are tracked for single-turn encoders too; toJson leaves them null unless the
        // identity says multiturn.
        const qint64 counts = m_form.ST_value, turns = m_form.MT_value;
        m_minCounts = m_haveCounts ? qMin(m_minCounts, counts) : counts;
        m_maxCounts = m_haveCounts ? qMax(m_maxCounts, counts) : counts;
        m_minTurns = m_haveCounts ? qMin(m_minTurns, turns) : turns;
        m_maxTurns = m_haveCounts ? qMax(m_maxTurns, turns) : turns;
        m_haveCounts = true;
    }
    // Lamps are sampled only after a DetailedStatus reply; a lamp seen in any colour but grey
    // stays counted as lit for the rest of the run.
    if (index == int(Palvo_konstante::Command::DetailedStatus))
        for (size_t i = 0; i < std::size(Lamps); ++i)
            if ((m_form.*Lamps[i].panel)->color() != clrGrey)
                m_lampsLit |= quint8(1u << i);
    if (index == int(Palvo_konstante::Command::Temperature)) {
        // Tenths of a degree, e.g. 452 becomes 45.2 °C.
        const double t = m_form.temperatura() / 10.0;
        m_minTemp = m_haveTemp ? qMin(m_minTemp, t) : t;
        m_maxTemp = m_haveTemp ? qMax(m_maxTemp, t) : t;
        m_haveTemp = true;
    }
    // Once the first cycle is in, the timeout is stopped, so from then on only the duration or
    // stop ends the run.
    if (!m_cycleDone && m_seen == 0b11110) {
        m_cycleDone = true;
        m_timeout.stop();
    }
    // With no duration this finishes right at the first whole cycle; with one, it finishes at the
    // first reply after the duration ran out mid-cycle.
    if (m_cycleDone && m_durationOver)
        finish();
}

QJsonObject HeadlessReport::toJson() const
{
    const TMainForm &f = m_form;
    QJsonObject o;
    // Needs a find, a whole cycle and the encoder still present at the end.
    o[QStringLiteral("found")] = m_found && m_cycleDone && m_present;
    for (const char *key : {"port", "baud", "serial", "multiturn", "part_number", "firmware"})
        o[QLatin1String(key)] = m_identity.value(QLatin1String(key));
    const bool polled = m_found && m_cycleDone;
    for (const char *key : {"counts", "turns", "degrees", "temperature_c", "error", "warning"})
        o[QLatin1String(key)] = polled ? m_readings.value(QLatin1String(key)) : QJsonValue();
    QJsonObject lamps;
    for (size_t i = 0; i < std::size(Lamps); ++i)
        lamps[QLatin1String(Lamps[i].name)] = bool(m_lampsLit & (1u << i));
    o[QStringLiteral("status")] = lamps;
    o[QStringLiteral("polls")] = m_polls;
    o[QStringLiteral("failed_polls")] = m_failedPolls;
    // For example, 2500 ms since the first find gives 2.5.
    o[QStringLiteral("duration_s")] = m_found ? double(m_polling.elapsed()) / 1000.0 : 0.0;
    o[QStringLiteral("losses")] = m_losses;
    o[QStringLiteral("stopped")] = m_stopped;
    // Range fields exist only for a run with a duration; toText skips the missing keys.
    if (m_options.durationS > 0) {
        o[QStringLiteral("error_seen")] = m_errorSeen;
        o[QStringLiteral("counts_min")] = m_haveCounts ? QJsonValue(m_minCounts) : QJsonValue();
        o[QStringLiteral("counts_max")] = m_haveCounts ? QJsonValue(m_maxCounts) : QJsonValue();
        const bool multiturn = m_identity.value(QStringLiteral("multiturn")).toBool();
        o[QStringLiteral("turns_min")] = m_haveCounts && multiturn ? QJsonValue(m_minTurns) : QJsonValue();
        o[QStringLiteral("turns_max")] = m_haveCounts && multiturn ? QJsonValue(m_maxTurns) : QJsonValue();
        o[QStringLiteral("temperature_min_c")] = m_haveTemp ? QJsonValue(m_minTemp) : QJsonValue();
        o[QStringLiteral("temperature_max_c")] = m_haveTemp ? QJsonValue(m_maxTemp) : QJsonValue();
    }
    QJsonArray unusable;
    // Each entry of the form's port trouble map becomes a port and reason pair.
    for (auto it = f.portTrouble().cbegin(); it != f.portTrouble().cend(); ++it)
        unusable.append(
            QJsonObject{{QStringLiteral("port"), it.key()}, {QStringLiteral("reason"), it.value()}});
    o[QStringLiteral("ports_not_usable")] = unusable;
    return o;
}

QString HeadlessReport::toText(const QJsonObject &report)
{
    // Fixed print order; keys absent from the report are skipped below.
    static const char *const order[] = {"found",
                                        "port",
                                        "baud",
                                        "serial",
                                        "multiturn",
                                        "part_number",
                                        "firmware",
                                        "counts",
                                        "turns",
                                        "degrees",
                                        "temperature_c",
                                        "error",
                                        "warning",
                                        "status",
                                        "polls",
                                        "failed_polls",
                                        "duration_s",
                                        "losses",
                                        "stopped",
                                        "error_seen",
                                        "counts_min",
                                        "counts_max",
                                        "turns_min",
                                        "turns_max",
                                        "temperature_min_c",
                                        "temperature_max_c",
                                        "ports_not_usable"};
    // Numbers as the window shows them: degrees with two decimals, degrees
    // Celsius with one.
    auto text = [](const QString &name, const QJsonValue &v) -> QString {
        if (v.isNull() || v.isUndefined())
            return QStringLiteral("-");
        if (v.isBool())
            return v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
        if (v.isDouble()) {
            if (name == QLatin1String("degrees"))
                return QString::number(v.toDouble(), 'f', 2);
            if (name.startsWith(QLatin1String("temperature")))
                return QString::number(v.toDouble(), 'f', 1);
            if (name == QLatin1String("duration_s"))
                return QString::number(v.toDouble(), 'f', 3);
            // Other numbers use up to 12 significant digits, so a count such as 123456 prints
            // without an exponent.
            return QString::number(v.toDouble(), 'g', 12);
        }
        return v.toString();
    };
    QStringList lines;
    auto line = [&lines](const QString &name, const QString &value) {
        // Names are padded to 24 columns, e.g. "polls:" followed by 18 blanks, then the value.
        lines << (name + QLatin1Char(':')).leftJustified(24) + value;
    };
    for (const char *key : order) {
        const QString name = QLatin1String(key);
        if (!report.contains(name))
            continue;
        const QJsonValue v = report.value(name);
        if (name == QLatin1String("status")) {
            const QJsonObject lamps = v.toObject();
            // Status expands to one line per lamp in table order, named like status.signal_high.
            for (const Lamp &l : Lamps)
                line(QStringLiteral("status.") + QLatin1String(l.name),
                     text(name, lamps.value(QLatin1String(l.name))));
        } else if (name == QLatin1String("ports_not_usable")) {
            // One line per unusable port, showing its reason only; an empty list prints no line.
            for (const QJsonValue &p : v.toArray())
                line(name, p.toObject().value(QStringLiteral("reason")).toString());
        } else {
            line(name, text(name, v));
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void HeadlessReport::finish()
{
    // Runs once: later timer or signal paths that reach here return at once.
    if (m_finished)
        return;
    m_finished = true;
    // Both timers stop so neither fires again while the application exits.
    m_duration.stop();
    m_timeout.stop();
    const QJsonObject report = toJson();
    // JSON is one compact line ended by a newline; the text form already ends in one.
    const QByteArray out = m_options.json ? QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n'
                                          : toText(report).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    // Not found, gone at the end, or stopped before its time: no pass.
    int status = ReportOk;
    // Not-found outranks encoder error; an error counts when the flag is set at the end or, in a
    // duration run, was seen on any reply.
    if (!m_found || !m_cycleDone || !m_present || m_stopped)
        status = ReportNotFound;
    else if (m_form.Encoder_Error || (m_options.durationS > 0 && m_errorSeen))
        status = ReportEncoderError;
    // Polling stops here, and a search under way ends at its next step; the
    // window's teardown closes the port.
    m_form.cbBeriEnkoder->setChecked(false);
    // Set before exit, so a search under way stops at its next step; exit returns the status from
    // the event loop.
    Terminating::instance().set(true);
    QCoreApplication::exit(status);
}

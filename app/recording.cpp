#include "app/recording.h"

#include <QDateTime>
#include <cstdio>

#include "app/main_form.h"
#include "link/palvo_konstante.h"
#include "link/replies.h"

namespace {

// ISO 8601 in UTC with milliseconds ("2026-12-13T08:05:01.123Z"), without
// the calendar and locale machinery of QDateTime::toString, which would cost
// a polling step more than the row itself.
QByteArray now()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = ms / 86400000, inDay = ms % 86400000;
    const QDate date = QDate(1970, 1, 1).addDays(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(),
                  date.day(), int(inDay / 3600000), int(inDay / 60000 % 60), int(inDay / 1000 % 60),
                  int(inDay % 1000));
    return text;
}

}   // namespace

const QStringList &Recording::header()
{
    static const QStringList h{"time",    "port",  "baud",    "command", "reply",         "counts", "turns",
                               "degrees", "error", "warning", "status",  "temperature_c", "event"};
    return h;
}

bool Recording::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("cannot append to %1: %2").arg(path, m_file.errorString());
        return false;
    }
    if (m_file.size() == 0)
        write(header());
    return true;
}

QString Recording::csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void Recording::write(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << csvField(f);
    writeLine((out.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
}

void Recording::writeLine(const QByteArray &line)
{
    // One write and a flush per row: a row is in the file whole or not at all.
    m_file.write(line);
    m_file.flush();
}

void Recording::event(const TMainForm &form, const QString &what)
{
    // Where the encoder is (or was), kept for its reply rows.
    m_where =
        (csvField(form.currentPort()) + QLatin1Char(',') + QString::number(form.currentBaudRate())).toUtf8();
    QStringList row(header().size());
    row[0] = QString::fromLatin1(now());
    row[1] = form.currentPort();
    row[2] = QString::number(form.currentBaudRate());
    row.last() = what;
    write(row);
}

void Recording::attach(TMainForm &form)
{
    detach();
    m_form = &form;
    m_where =
        (csvField(form.currentPort()) + QLatin1Char(',') + QString::number(form.currentBaudRate())).toUtf8();
    QObject::connect(
        &form, &TMainForm::replyDecoded, &m_context, [this, &form](quint8 index, const QByteArray &reply) {
            // The window has just decoded these bytes into its fields. Built as
            // bytes: this runs inside the polling step.
            const bool multiturn = form.Multiturn == 1;
            const int p = replies::positionOffset(index) + replies::positionWordSize(multiturn);
            // Degrees rounded as the window rounds them (8 significant digits),
            // written with a point whatever the locale.
            const double angle = double(qint64(form.ST_value) * 360) / form.Enkoder_CPR;
            QByteArray line;
            line.reserve(160);
            line += now();
            line += ',';
            line += m_where;
            line += ',';
            line += Palvo_konstante::CommandChars(index);
            line += ',';
            line += reply.toHex();
            line += ',';
            line += QByteArray::number(form.ST_value);
            line += ',';
            if (multiturn)
                line += QByteArray::number(form.MT_value);
            line += ',';
            line += QByteArray::number(QByteArray::number(angle, 'g', 8).toDouble(), 'f', 2);
            line += form.Encoder_Error ? ",1," : ",0,";
            line += replies::warningActive(form.MTST_value) ? "1," : "0,";
            if (index == int(Palvo_konstante::Command::DetailedStatus) && p < reply.size())
                line += QByteArray::number(quint8(reply.at(p)), 16).rightJustified(2, '0').toUpper();
            line += ',';
            if (index == int(Palvo_konstante::Command::Temperature))
                line += QByteArray::number(form.temperatura() / 10.0, 'f', 1);
            line += ",\n";   // no event
            writeLine(line);
        });
    QObject::connect(&form, &TMainForm::encoderFound, &m_context,
                     [this, &form] { event(form, QStringLiteral("encoder found")); });
    QObject::connect(&form, &TMainForm::encoderLost, &m_context, [this, &form](const QString &reason) {
        event(form, QStringLiteral("encoder lost: ") + reason);
    });
}

void Recording::detach()
{
    if (m_form)
        QObject::disconnect(m_form, nullptr, &m_context, nullptr);
    m_form = nullptr;
}

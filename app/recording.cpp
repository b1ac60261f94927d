#include "app/recording.h"

#include <QDateTime>

#include "app/main_form.h"
#include "link/palvo_konstante.h"
#include "link/replies.h"

namespace {

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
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
    // One write and a flush per row: a row is in the file whole or not at all.
    m_file.write((out.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    m_file.flush();
}

void Recording::event(const TMainForm &form, const QString &what)
{
    QStringList row(header().size());
    row[0] = now();
    row[1] = form.currentPort();
    row[2] = QString::number(form.currentBaudRate());
    row.last() = what;
    write(row);
}

void Recording::attach(TMainForm &form)
{
    QObject::connect(
        &form, &TMainForm::replyDecoded, &form, [this, &form](quint8 index, const QByteArray &reply) {
            // The window has just decoded these bytes into its fields.
            const bool multiturn = form.Multiturn == 1;
            const int p = replies::positionOffset(index) + replies::positionWordSize(multiturn);
            QStringList row(header().size());
            row[0] = now();
            row[1] = form.currentPort();
            row[2] = QString::number(form.currentBaudRate());
            row[3] = QString(QLatin1Char(Palvo_konstante::CommandChars(index)));
            row[4] = QString::fromLatin1(reply.toHex());
            row[5] = QString::number(form.ST_value);
            row[6] = multiturn ? QString::number(form.MT_value) : QString();
            row[7] = QString::number(double(qint64(form.ST_value) * 360) / form.Enkoder_CPR, 'f', 2);
            row[8] = flag(form.Encoder_Error);
            row[9] = flag(replies::warningActive(form.MTST_value));
            if (index == int(Palvo_konstante::Command::DetailedStatus) && p < reply.size())
                row[10] = QString::asprintf("%02X", quint8(reply.at(p)));
            if (index == int(Palvo_konstante::Command::Temperature))
                row[11] = QString::number(form.temperatura() / 10.0, 'f', 1);
            write(row);
        });
    m_connections << QObject::connect(&form, &TMainForm::encoderFound, &form,
                                      [this, &form] { event(form, QStringLiteral("encoder found")); });
    m_connections << QObject::connect(
        &form, &TMainForm::encoderLost, &form,
        [this, &form](const QString &reason) { event(form, QStringLiteral("encoder lost: ") + reason); });
}

void Recording::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
}

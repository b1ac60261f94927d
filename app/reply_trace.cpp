#include "app/reply_trace.h"

#include <QLabel>

#include "link/palvo_konstante.h"

qsizetype longestPollingReply()
{
    qint32 longest = 0;
    for (int multiturn = 0; multiturn <= 1; ++multiturn)
        for (int index = Palvo_konstante::FirstCommand; index <= Palvo_konstante::LastPollingCommand; ++index)
            longest = qMax(longest, Palvo_konstante::ReplyLengths(multiturn, index));
    return longest;
}

QString replyTraceLine(char command, const QByteArray &reply, bool whole)
{
    static const char digits[] = "0123456789ABCDEF";
    // A burst of noise would draw its line across the dial: the bytes past
    // the longest polling reply show as one ellipsis.
    const qsizetype shown = whole ? reply.size() : longestPollingReply();
    QString line;
    line.reserve(8 + qMin(reply.size(), shown) * 3);
    line += QLatin1Char(command);
    line += QLatin1String(" -> ");
    for (char c : reply.left(shown)) {
        const auto b = quint8(c);
        line += QLatin1Char(digits[b >> 4]);
        line += QLatin1Char(digits[b & 0x0F]);
        line += QLatin1Char(' ');
    }
    if (reply.size() > shown)
        line += QChar(0x2026);
    line += QLatin1String("\r\n");
    return line;
}

void appendReplyTrace(QLabel &label1, QLabel &label2, quint8 &bufDisp, quint8 index, const QByteArray &reply)
{
    const char command = Palvo_konstante::CommandChars(index);
    QLabel &collecting = bufDisp == 1 ? label2 : label1;
    label1.setVisible(bufDisp == 1);
    label2.setVisible(bufDisp != 1);

    // Whatever an interrupted cycle left behind goes with the next first reply.
    const bool first = index == Palvo_konstante::FirstCommand;
    QString text = first ? QString() : collecting.text();
    text += replyTraceLine(command, reply);
    collecting.setText(text);
    // Every byte stays readable: the whole cycle is the label's tooltip.
    QString whole = first ? QString() : collecting.toolTip();
    whole += replyTraceLine(command, reply, true);
    collecting.setToolTip(whole);
    collecting.adjustSize();

    if (index == Palvo_konstante::LastPollingCommand)
        bufDisp = bufDisp == 1 ? 2 : 1;
}

#include "app/main_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

#include "app/port_entry.h"
#include "app/port_list.h"
#include "app/widgets.h"
#include "link/palvo_konstante.h"
#include "link/replies.h"
#include "link/serial_channel.h"
#include "tools/terminating.h"

using namespace Palvo_konstante;

namespace {

constexpr int RunIntervalMs = 800;

// Serial and part numbers are 8-bit text; every byte stays one character.
QString byteText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The row's hint: which device it is, and why it could not be used.
void describeRow(QListWidgetItem *item, const QString &trouble)
{
    const QString port = portNameOfEntry(item->text());
    const QString path = port.contains(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
    item->setToolTip(portToolTip(port, QFileInfo(path).canonicalFilePath(), serialByIdName(port), trouble));
}

// At most two lines inside the info box, the second ending in `hint`:
// wrapped at a blank or after a slash, the rest cut with an ellipsis. The
// whole text is on stderr and in the port row's hint.
QString fitInBox(const QString &text, const QString &hint, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(text + hint) <= width)
        return text + hint;
    qsizetype cut = text.size();
    while (cut > 1 && fm.horizontalAdvance(text.left(cut)) > width)
        --cut;
    qsizetype wrap = cut;
    for (qsizetype i = cut; i > cut / 2; --i)
        if (text.at(i - 1) == QLatin1Char(' ') || text.at(i - 1) == QLatin1Char('/')) {
            wrap = i;
            break;
        }
    const QString rest = text.mid(wrap).trimmed();
    const QString second =
        rest.isEmpty() ? hint.trimmed()
                       : fm.elidedText(rest, Qt::ElideRight, width - fm.horizontalAdvance(hint)) + hint;
    return text.left(wrap).trimmed() + QStringLiteral("\r\n") + second;
}

// Holds polling back while a run lasts, however the run ends.
class SearchGuard {
public:
    explicit SearchGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~SearchGuard() { m_flag = false; }
    SearchGuard(const SearchGuard &) = delete;
    SearchGuard &operator=(const SearchGuard &) = delete;

private:
    bool &m_flag;
};

}   // namespace

void TMainForm::InitTimerTimer()
{
    // A configuration sequence owns the port while it waits; a search inside it
    // would open a port under its later frames, and its end would uncheck the
    // "Read encoder" that the search had checked. The timer stays armed and
    // the search runs once the sequence is over.
    if (m_sequenceRunning)
        return;
    InitTimer->stop();
    // A window that is closing opens no more ports; a tick that arrives while
    // a run pumps messages must not start a second run on the same port.
    if (ApplicationTerminating() || m_searching)
        return;
    SearchGuard searching(m_searching);

    prebrana_serijska.clear();
    Enkoder_CPR = 16384;
    resolucija_bitov = 14;
    bool found = false;
    QString foundPort;
    qint32 foundRate = 0;

    listCom->clear();
    listCom->repaint();
    listCom->addItems(ports().entries());
    for (int row = 0; row < listCom->count(); ++row)
        describeRow(listCom->item(row), m_portTrouble.value(portNameOfEntry(listCom->item(row)->text())));

    QString runTrouble;
    for (int row = 0; row < listCom->count() && !found; ++row) {
        listCom->setCurrentRow(row);
        listCom->repaint();

        const QString port = portNameOfEntry(listCom->item(row)->text());
        ComID = INVALID_HANDLE_VALUE;
        if (!channel().open(port)) {
            notePortTrouble(port, channel().failureReason(), runTrouble);
            describeRow(listCom->item(row), m_portTrouble.value(port));
            continue;
        }
        if (m_portTrouble.remove(port))
            describeRow(listCom->item(row), {});
        ComID = channel().handle();
        if (ComID == INVALID_HANDLE_VALUE) {
            channel().close();
            continue;
        }

        for (int i = 0; i < int(BaudRates.size()); ++i) {
            rgBaudrate->setItemIndex(i);
            rgBaudrate->repaint();
            // After a write failure the port is gone and the remaining rates fail at once.
            if (ComID != INVALID_HANDLE_VALUE)
                channel().setLine(BaudRates[i]);
            if (BeriVerzijo()) {
                // Each step of the identification may wait out a reply timeout:
                // the window gets its turn between them, as between two rates.
                QCoreApplication::processEvents();
                if (ApplicationTerminating())
                    return;
                // A port that answers "v" but not "1" is passed over like a
                // rate that did not answer, so a good encoder behind it is reached.
                if (PreveriMultiturn()) {
                    found = true;
                    foundRate = BaudRates[i];
                    break;
                }
            }
            QCoreApplication::processEvents();
            if (ApplicationTerminating())
                return;
        }
        if (!found) {
            if (ComID != INVALID_HANDLE_VALUE)
                channel().close();
            ComID = INVALID_HANDLE_VALUE;
            listCom->setCurrentRow(-1);
            if (ApplicationTerminating())
                return;
        } else {
            foundPort = port;
        }
    }

    if (found) {
        std::fprintf(stderr, "corvane: encoder found on %s at %d bit/s\n", qPrintable(foundPort), foundRate);
        pnlAbsPosMT->setVisible(Multiturn != 0);
        btnMTzero->setVisible(Multiturn != 0);
        lblEncoderInfo->setText(byteText(
            QByteArrayLiteral("Serial no.: ") + prebrana_serijska + QByteArrayLiteral("\r\nMultiturn: ") +
            (Multiturn == 1 ? QByteArrayLiteral("True") : QByteArrayLiteral("False"))));
        lblEncoderInfo2->setText(QString());
        QCoreApplication::processEvents();
        if (ApplicationTerminating())
            return;
        if (PreberiIdent())
            lblEncoderInfo2->setText(byteText(QByteArrayLiteral("Part number: ") + prebran_ident +
                                              QByteArrayLiteral("\r\nFW version: ") + FWverzijaStr));
        m_encoderFound = true;
        emit encoderFound();
        // Polling is still held back here; it starts on the timer's first tick,
        // after this run has ended.
        cbBeriEnkoder->setChecked(true);
    } else {
        // No encoder: the label tells the latest reason a port could not be used.
        const int room = GroupBox1->contentsRect().right() - lblEncoderInfo2->x();
        // The doctor tells the whole story, for every port at once.
#ifdef _WIN32
        const QString hint;   // the doctor knows Linux ports only
#else
        const QString hint = runTrouble.isEmpty() ? QString() : QStringLiteral(" (corvane --doctor)");
#endif
        lblEncoderInfo2->setText(fitInBox(runTrouble, hint, lblEncoderInfo2->fontMetrics(), room));
    }

    InitTimer->setInterval(RunIntervalMs);
    if (!found)
        InitTimer->start();
}

void TMainForm::reportLoss(const QString &reason)
{
    if (!m_encoderFound)
        return;
    m_encoderFound = false;
    emit encoderLost(reason);
}

qint32 TMainForm::currentBaudRate() const
{
    const int i = rgBaudrate->itemIndex();
    return i >= 0 && i < int(BaudRates.size()) ? BaudRates[size_t(i)] : 0;
}

QString TMainForm::currentPort() const
{
    const QListWidgetItem *item = listCom->currentItem();
    return item && listCom->currentRow() >= 0 ? portNameOfEntry(item->text()) : QString();
}

void TMainForm::notePortTrouble(const QString &port, const QString &reason, QString &runTrouble)
{
    const QString text = reason.isEmpty() ? port + QStringLiteral(": cannot be opened") : reason;
    runTrouble = text;
    // Once per port and reason, not at every run.
    if (m_portTrouble.value(port) == text)
        return;
    m_portTrouble.insert(port, text);
    std::fprintf(stderr, "corvane: %s\n", qPrintable(text));
}

void TMainForm::PortLineLost()
{
    // A transaction or a search sees the dead line itself and lets go of it.
    if (m_inTransaction || m_searching || m_destroyed || ComID == INVALID_HANDLE_VALUE)
        return;
    std::fprintf(stderr, "corvane: the line was lost (adapter unplugged?); searching again\n");
    reportLoss(QStringLiteral("the line was lost"));
    CloseComPort();
    InitTimer->start();
}

bool TMainForm::BeriVerzijo()
{
    prebrana_serijska.clear();
    const qint32 expected = ReplyLengths(0, Command::Serial);
    if (SendCommand(ComID, commandBytes(Command::Serial), RxBuffer, expected) != SC_OK)
        return false;
    if (!replies::serialReplyValid(RxBuffer))
        return false;
    prebrana_serijska = replies::serialNumber(RxBuffer);
    RxBuffer.clear();
    Singleturn_maska = 0;
    for (int i = 0; i < resolucija_bitov; ++i)
        Singleturn_maska = (Singleturn_maska << 1) | 1u;
    return true;
}

bool TMainForm::PreveriMultiturn()
{
    // The multiturn layout is the longer one: a single-turn encoder leaves it short.
    const QByteArray command = commandBytes(Command::Position);
    if (SendCommand(ComID, command, RxBuffer, ReplyLengths(1, Command::Position)) == SC_OK) {
        Multiturn = 1;
        return true;
    }
    QCoreApplication::processEvents();
    if (ApplicationTerminating())
        return false;
    if (SendCommand(ComID, command, RxBuffer, ReplyLengths(0, Command::Position)) == SC_OK) {
        Multiturn = 0;
        return true;
    }
    return false;
}

bool TMainForm::PreberiIdent()
{
    if (SendCommand(ComID, commandBytes(Command::Identification), RxBuffer,
                    ReplyLengths(Multiturn, Command::Identification)) != SC_OK)
        return false;
    const replies::Identification ident = replies::identification(RxBuffer);
    prebran_ident = ident.partNumber;
    FWverzijaStr = ident.firmware;
    return ident.productNameOk;
}

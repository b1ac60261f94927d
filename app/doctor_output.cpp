// The doctor's report as aligned text for a person and as JSON for a script.
#include <QJsonArray>

#include "app/doctor.h"

namespace {

// Labels with their colon are padded to 16 columns. leftJustified does not cut, and the longest
// label used, "latency timer:", is 14.
constexpr int LabelWidth = 16;

// "name: value" with the values in one column; further lines of a value
// stay in that column.
class Block {
public:
    // An empty value adds no line, so unset fields drop out of the text. Later lines are indented
    // by LabelWidth spaces: a fix with lines a and b gives "fix:" padded to 16 then a, and a line
    // of 16 spaces then b.
    void add(const QString &name, const QString &value)
    {
        if (value.isEmpty())
            return;
        const QStringList lines = value.split(QLatin1Char('\n'));
        m_text += (name + QLatin1Char(':')).leftJustified(LabelWidth) + lines.first() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            m_text += QString(LabelWidth, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Letters as ls shows them, then octal. The mask 0400 shifted right by i walks from owner r to
// others x, so a character device of mode 0660 reads "crw-rw---- (0660)". Setuid, setgid and
// sticky appear only in the octal digits.
QString modeText(const PortCheck &p)
{
    static const char rwx[] = "rwxrwxrwx";
    QString bits(p.isCharDevice ? QStringLiteral("c") : QStringLiteral("-"));
    for (int i = 0; i < 9; ++i)
        bits += (p.mode & (0400u >> i)) ? QLatin1Char(rwx[i]) : QLatin1Char('-');
    return QStringLiteral("%1 (%2)").arg(bits).arg(p.mode, 4, 8, QLatin1Char('0'));
}

// Each access: its JSON code and its words (%1: the device's group).
struct AccessWords {
    PortAccess access;
    const char *code;
    const char *text;
};
constexpr AccessWords AccessTable[] = {
    {PortAccess::ReadWrite, "read_write", "read and write"},
    {PortAccess::Missing, "missing", "no: there is no such node"},
    {PortAccess::NotADevice, "not_a_device", "no: not a character device"},
    {PortAccess::NotInGroup, "not_in_group", "no: you are not in the group %1"},
    {PortAccess::NewLoginNeeded, "new_login_needed", "no: you are in the group %1 from your next login on"},
    {PortAccess::GroupMayNotWrite, "group_may_not_write", "no: the group %1 may not read and write it"},
    {PortAccess::RootOnly, "root_only", "no: root only"},
    {PortAccess::Denied, "denied", "no: refused although you are in the group %1"},
};

// A linear search; an enumerator without a row falls back to the first, read_write.
const AccessWords &wordsFor(PortAccess a)
{
    for (const AccessWords &w : AccessTable)
        if (w.access == a)
            return w;
    return AccessTable[0];
}

// Only texts with %1 go through arg, since arg on a text without a placeholder leaves it unchanged
// and warns.
QString accessText(const PortCheck &p)
{
    const QString text = QLatin1String(wordsFor(p.access).text);
    return text.contains(QLatin1String("%1")) ? text.arg(p.group) : text;
}

// Open, and any value the switch does not name, end at the return after it.
QString howCode(PortHolder::How how)
{
    switch (how) {
    case PortHolder::How::LockFile:
        return QStringLiteral("lock_file");
    case PortHolder::How::Flock:
        return QStringLiteral("flock");
    case PortHolder::How::Open:
        break;
    }
    return QStringLiteral("open");
}

// pid 0 and the -1 of a lock that names no process both read "a program". A live lock by pid 1234
// whose process is known reads "PID 1234 (name), lock file" and the path; a dead one says ended
// and stale.
QString holderLine(const PortHolder &h)
{
    QString who = h.pid > 0 ? QStringLiteral("PID %1").arg(h.pid) : QStringLiteral("a program");
    if (!h.process.isEmpty())
        who += QStringLiteral(" (%1)").arg(h.process);
    switch (h.how) {
    case PortHolder::How::LockFile:
        return h.alive ? QStringLiteral("%1, lock file %2").arg(who, h.lockFile)
                       : QStringLiteral("%1, ended: stale lock file %2").arg(who, h.lockFile);
    case PortHolder::How::Flock:
        return who + QStringLiteral(", flock");
    case PortHolder::How::Open:
        break;
    }
    return who + QStringLiteral(", open");
}

// An unknown timer (-1) yields text only when low latency is requested; otherwise the text is
// empty and Block leaves the line out. A known 16 ms with low latency gets the note that opening
// sets 1 ms; 1 ms gets no note.
QString latencyText(const PortCheck &p)
{
    if (p.latencyTimerMs < 0)
        return p.lowLatency
                   ? QStringLiteral("unknown; the tool asks for low latency (1 ms) when it opens the port")
                   : QString();
    QString text = QStringLiteral("%1 ms").arg(p.latencyTimerMs);
    if (p.latencyTimerMs > 1 && p.lowLatency)
        text += QStringLiteral("; the tool asks for low latency when it opens the port, which sets 1 ms");
    return text;
}

// Empty strings become JSON null, so every key stays present but holds null where nothing applies.
QJsonValue orNull(const QString &s)
{
    return s.isEmpty() ? QJsonValue() : QJsonValue(s);
}

}   // namespace

// Each block ends in a newline and blocks are joined by another, giving a blank line between them:
// user, each port in report order, each system check, then the result.
QString doctorText(const DoctorReport &report)
{
    QStringList blocks;
    Block user;
    user.add(QStringLiteral("user"), report.userName);
    user.add(QStringLiteral("login groups"), report.loginGroups.join(QStringLiteral(", ")));
    // Root may open every port, so under sudo the verdicts are not the user's.
    if (report.userName == QLatin1String("root") && !qEnvironmentVariableIsEmpty("SUDO_USER"))
        user.add(QStringLiteral("note"),
                 QStringLiteral("run as root for %1: whether %1 may open the ports shows only without sudo")
                     .arg(qEnvironmentVariable("SUDO_USER")));
    blocks << user.text();
    for (const PortCheck &p : report.ports) {
        Block b;
        b.add(QStringLiteral("port"), p.path);
        b.add(QStringLiteral("device"), p.device);
        b.add(QStringLiteral("by-id"), p.byId);
        b.add(QStringLiteral("driver"), p.driver);
        if (!p.usb.isEmpty()) {
            b.add(QStringLiteral("usb"), p.usb.id());
            b.add(QStringLiteral("manufacturer"), p.usb.manufacturer);
            b.add(QStringLiteral("product"), p.usb.product);
            b.add(QStringLiteral("serial"), p.usb.serial);
        }
        // A missing node has no owner, group or mode, so those lines are left out rather than
        // showing zeros.
        if (p.access != PortAccess::Missing) {
            b.add(QStringLiteral("owner"), p.owner);
            b.add(QStringLiteral("group"), p.group);
            b.add(QStringLiteral("mode"), modeText(p));
        }
        b.add(QStringLiteral("access"), accessText(p));
        QStringList holders;
        for (const PortHolder &h : p.heldBy)
            holders << holderLine(h);
        // Other users' processes are hidden from all but root.
        const QString none =
            report.userName == QLatin1String("root")
                ? QStringLiteral("no other program")
                : QStringLiteral("no other program that you may see (sudo fuser -v %1 sees all)")
                      .arg(p.device.isEmpty() ? p.path : p.device);
        b.add(QStringLiteral("held by"), holders.isEmpty() ? none : holders.join(QLatin1Char('\n')));
        b.add(QStringLiteral("latency timer"), latencyText(p));
        b.add(QStringLiteral("note"), p.note);
        b.add(QStringLiteral("verdict"), p.verdict);
        b.add(QStringLiteral("fix"), p.fix);
        blocks << b.text();
    }
    for (const SystemCheck &c : report.system) {
        Block b;
        b.add(QStringLiteral("check"), c.check);
        b.add(QStringLiteral("found"), c.found);
        b.add(QStringLiteral("problem"), c.problem);
        b.add(QStringLiteral("fix"), c.fix);
        blocks << b.text();
    }
    // The result line is built from each port's usable flag, not from report.usable, and keeps the
    // report's port order.
    QStringList usable;
    for (const PortCheck &p : report.ports)
        if (p.usable)
            usable << p.path;
    Block result;
    result.add(QStringLiteral("result"),
               usable.isEmpty() ? QStringLiteral("no usable port")
                                : QStringLiteral("usable: ") + usable.join(QStringLiteral(", ")));
    blocks << result.text();
    return blocks.join(QLatin1Char('\n'));
}

// Every key is written for every port, holder and check; empty strings and unknown numbers become
// null through orNull and the tests below.
QJsonObject doctorJson(const DoctorReport &report)
{
    QJsonArray ports;
    for (const PortCheck &p : report.ports) {
        QJsonArray heldBy;
        // pid goes out as a number as it stands, including -1 for a lock that names no process.
        for (const PortHolder &h : p.heldBy)
            heldBy.append(QJsonObject{{QStringLiteral("pid"), h.pid},
                                      {QStringLiteral("process"), orNull(h.process)},
                                      {QStringLiteral("how"), howCode(h.how)},
                                      {QStringLiteral("alive"), h.alive},
                                      {QStringLiteral("lock_file"), orNull(h.lockFile)}});
        // A port with no USB vendor id gets usb null rather than an object of nulls.
        const QJsonValue usb = p.usb.isEmpty()
                                   ? QJsonValue()
                                   : QJsonObject{{QStringLiteral("vendor_id"), p.usb.vendorId},
                                                 {QStringLiteral("product_id"), p.usb.productId},
                                                 {QStringLiteral("manufacturer"), orNull(p.usb.manufacturer)},
                                                 {QStringLiteral("product"), orNull(p.usb.product)},
                                                 {QStringLiteral("serial"), orNull(p.usb.serial)}};
        // For a missing node, owner, group and mode are null whatever the fields hold. Mode is
        // four octal digits, so 432 is written as "0660".
        const bool exists = p.access != PortAccess::Missing;
        // low_latency is a boolean only for the ftdi_sio driver and null for every other, just as
        // latency_timer_ms is null when the timer is unknown.
        ports.append(QJsonObject{
            {QStringLiteral("path"), p.path},
            {QStringLiteral("device"), orNull(p.device)},
            {QStringLiteral("by_id"), orNull(p.byId)},
            {QStringLiteral("driver"), orNull(p.driver)},
            {QStringLiteral("usb"), usb},
            {QStringLiteral("owner"), exists ? orNull(p.owner) : QJsonValue()},
            {QStringLiteral("group"), exists ? orNull(p.group) : QJsonValue()},
            {QStringLiteral("mode"),
             exists ? QJsonValue(QStringLiteral("%1").arg(p.mode, 4, 8, QLatin1Char('0'))) : QJsonValue()},
            {QStringLiteral("access"), QLatin1String(wordsFor(p.access).code)},
            {QStringLiteral("held_by"), heldBy},
            {QStringLiteral("latency_timer_ms"),
             p.latencyTimerMs < 0 ? QJsonValue() : QJsonValue(p.latencyTimerMs)},
            {QStringLiteral("low_latency"),
             p.driver == QLatin1String("ftdi_sio") ? QJsonValue(p.lowLatency) : QJsonValue()},
            {QStringLiteral("note"), orNull(p.note)},
            {QStringLiteral("verdict"), p.verdict},
            {QStringLiteral("fix"), orNull(p.fix)},
            {QStringLiteral("usable"), p.usable},
        });
    }
    // check and found stay strings even when empty; only problem and fix may be null.
    QJsonArray system;
    for (const SystemCheck &c : report.system)
        system.append(QJsonObject{{QStringLiteral("check"), c.check},
                                  {QStringLiteral("found"), c.found},
                                  {QStringLiteral("problem"), orNull(c.problem)},
                                  {QStringLiteral("fix"), orNull(c.fix)}});
    // The top-level usable is copied from report.usable, while the text's result line recounts the
    // ports.
    return QJsonObject{
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("name"), report.userName},
                     {QStringLiteral("login_groups"), QJsonArray::fromStringList(report.loginGroups)}}},
        {QStringLiteral("ports"), ports},
        {QStringLiteral("system"), system},
        {QStringLiteral("usable"), report.usable},
    };
}

// Reads only report.usable, the same flag written as the JSON's top-level usable.
int doctorExitStatus(const DoctorReport &report)
{
    return report.usable ? 0 : 1;
}

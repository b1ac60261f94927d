/*
 * Starts flock(1) on a device path so that a separate process holds a lock on it, as another
 * program would. holds() then polls /proc/locks until that process's FLOCK line on the path's
 * inode appears, and the destructor kills flock, which drops the lock.
 */
#include "tests/support/flock_holder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <sys/stat.h>

FlockHolder::FlockHolder(const QString &path)
{
    program = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (program.isEmpty())
        return;
    // --nonblock makes flock give up at once when the path is already locked, and --no-fork keeps
    // the lock in the process whose id holds() looks for. sleep 60 keeps the lock held for longer
    // than a test runs.
    process.start(program, {QStringLiteral("--nonblock"), QStringLiteral("--no-fork"), path,
                            QStringLiteral("sleep"), QStringLiteral("60")});
    // started is true only when the process has started and its lock shows in /proc/locks.
    started = process.waitForStarted(5000) && holds(path);
}

bool FlockHolder::holds(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // The last field ends in MAJ:MIN:INODE, so matching the ':'-prefixed inode as a suffix cannot
    // match a longer inode that ends in the same digits.
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    const QByteArray pid = QByteArray::number(process.processId());
    QElapsedTimer clock;
    clock.start();
    // "1: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE 0 EOF"
    while (clock.elapsed() < 5000 && process.state() == QProcess::Running) {
        QFile locks(QStringLiteral("/proc/locks"));
        if (locks.open(QIODevice::ReadOnly))
            for (const QByteArray &line : locks.readAll().split('\n')) {
                const QList<QByteArray> f = line.simplified().split(' ');
                // After simplified() and a split on spaces, field 1 is the lock type, field 4 the
                // pid and field 5 the device and inode.
                if (f.size() >= 6 && f[1] == "FLOCK" && f[4] == pid && f[5].endsWith(inode))
                    return true;
            }
        // qWait keeps the event loop running between reads, so QProcess can update the process
        // state.
        QTest::qWait(20);
    }
    return false;
}

FlockHolder::~FlockHolder()
{
    process.kill();
    process.waitForFinished(5000);
}

#pragma once
// flock(1) holding a device, as pyserial's exclusive=True and others do.
#include <QProcess>
#include <QString>

struct FlockHolder {
    explicit FlockHolder(const QString &path);
    ~FlockHolder();
    FlockHolder(const FlockHolder &) = delete;
    FlockHolder &operator=(const FlockHolder &) = delete;

    // Until /proc/locks shows flock's lock on the device's inode.
    bool holds(const QString &path);

    QString program;   // empty when flock(1) is missing
    QProcess process;
    bool started = false;
};

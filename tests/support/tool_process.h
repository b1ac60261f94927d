#pragma once
// The real corvane binary as a test starts it: offscreen, with a home of its
// own so that no user settings are read or written.
#include <QProcessEnvironment>
#include <QString>

QString corvaneBinary();
QProcessEnvironment toolEnvironment(const QString &home);

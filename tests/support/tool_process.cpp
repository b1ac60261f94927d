/*
 * Finds the binary under CORVANE_BIN_DIR and builds its environment from the system's. It selects
 * the offscreen platform and points HOME and the config and runtime folders into the given home.
 */
#include "tests/support/tool_process.h"

QString corvaneBinary()
{
    return qEnvironmentVariable("CORVANE_BIN_DIR") + QStringLiteral("/corvane");
}

QProcessEnvironment toolEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    return env;
}

#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace quorvane::test {

// The environment of the program started as a child process on the test's own folder: its
// data, settings and lock live there, offscreen. A child that is killed or ends through
// its signal handling never reports its leaks, and they are not these tests' subject.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

}  // namespace quorvane::test

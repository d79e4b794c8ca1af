#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>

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

// The ceiling of a wait on a child process's report: only a hang reaches it, however busy
// the machine is.
inline constexpr int kHangCeilingMs = 150000;

// Milliseconds on the system's monotonic clock, which a child and its test read alike: the
// child stamps its reports with it, and the test measures their age at a kill against it.
inline qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What a busy machine may add to any interval the program keeps: a process paused by the
// scheduler for a second. An edit is held to "kept after 3 s" only once it is this much older.
inline constexpr qint64 kSchedulerPauseMs = 1000;

}  // namespace quorvane::test

#pragma once

// A child process that is this test executable run again on one test (the child's side of a
// kill test), the lines it reports on its standard output, and the data folder copies a kill
// leaves behind.

#include "app/ProgramProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <utility>

namespace quorvane::test {

class Child {
public:
    // Runs the tests `filter` selects, with `variables` added to this process's environment.
    Child(const QString& filter, const QList<std::pair<QString, QString>>& variables)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        // A killed child never reports its leaks, and they are not these tests' subject.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kHangCeilingMs);
        }
    }
    // The next line the child reported; empty once it has ended.
    QByteArray nextLine(int waitMs = kHangCeilingMs)
    {
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            if (!m_process.waitForReadyRead(waitMs))
                return {};
            m_buffer += m_process.readAllStandardOutput();
        }
    }
    bool hasLine()
    {
        m_buffer += m_process.readAllStandardOutput();
        return m_buffer.contains('\n');
    }
    // Waits for a report that starts with `prefix`; false when the child ended first. The
    // child's own failures on the way are passed on.
    bool reported(const QByteArray& prefix)
    {
        for (QByteArray line = nextLine(); !line.isEmpty(); line = nextLine()) {
            if (line.startsWith(prefix))
                return true;
            if (line.contains("Failure") || line.startsWith("Value of") || line.startsWith("Expected")
                || line.startsWith("  Actual"))
                std::fprintf(stderr, "[child] %s\n", line.constData());
        }
        return false;
    }
    void tell(const char* line)
    {
        m_process.write(line);
        m_process.write("\n");
        m_process.waitForBytesWritten(kHangCeilingMs);
    }
    // Kills the child; the instant of the kill.
    qint64 kill()
    {
        const qint64 at = monotonicMs();
        m_process.kill();
        return at;
    }
    bool endedByKill()
    {
        const bool ended = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(kHangCeilingMs);
        return ended && m_process.exitStatus() == QProcess::CrashExit;
    }
    bool ended() const { return m_process.state() == QProcess::NotRunning; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

// The child's side: a line for the test that started it.
inline void report(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

// Every file of `from` in `to`, as it is now.
inline void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The user defaults' lock file comes and goes with every settings write: a start
        // needs none.
        if (file.endsWith(QLatin1String(".ini.lock")))
            continue;
        const QString copy = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
        // A file gone meanwhile was a temporary one of a write under way (an image's, say).
        if (!QFile::copy(file, copy) && QFileInfo::exists(file))
            ADD_FAILURE() << "could not copy " << file.toStdString();
    }
}

}  // namespace quorvane::test

/*
 * Holds an SQLite database from a second process: the constructor starts the running executable
 * again with the path and two SQL texts in its environment. The child takes its part only when all
 * three are set, runs the first SQL, prints HELD and blocks on stdin. letGo writes "go", on which
 * the child runs the release SQL, closes the database and prints RELEASED.
 */
#include "common/OtherProgram.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace quorvane::test {

namespace {

constexpr const char* kPathVariable = "QUORVANE_TEST_HOLD_DATABASE";
constexpr const char* kSqlVariable = "QUORVANE_TEST_HOLD_SQL";
constexpr const char* kReleaseVariable = "QUORVANE_TEST_HOLD_RELEASE_SQL";
// Only a hang reaches it.
constexpr int kCeilingMs = 120000;

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Stdout to a pipe is buffered in blocks: unflushed, the line would stay in the child while
    // the parent waits for it.
    std::fflush(stdout);
}

}  // namespace

int runDatabaseHolderIfAsked()
{
    const char* path = std::getenv(kPathVariable);
    const char* sql = std::getenv(kSqlVariable);
    const char* release = std::getenv(kReleaseVariable);
    if (!path || !sql || !release)
        return -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        say("FAILED open");
        // A failed open can still leave a handle to free; closing null does nothing.
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, kCeilingMs);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stdout, "FAILED %s\n", sqlite3_errmsg(db));
        std::fflush(stdout);
        sqlite3_close(db);
        return 1;
    }
    say("HELD");
    char line[64];
    // End of input ends the wait too, so the child also releases when the parent's end of the pipe
    // closes.
    while (std::fgets(line, sizeof line, stdin)) {
        if (line[0] == 'g')
            break;
    }
    sqlite3_exec(db, release, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    say("RELEASED");
    return 0;
}

DatabaseHolder::DatabaseHolder(const QString& databasePath, const QString& sql, const QString& release)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPathVariable), databasePath);
    environment.insert(QString::fromLatin1(kSqlVariable), sql);
    environment.insert(QString::fromLatin1(kReleaseVariable), release);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationFilePath(), {});
    const QByteArray report = nextLine();
    m_holds = report == "HELD";
    if (!m_holds)
        m_failure = report;
}

DatabaseHolder::~DatabaseHolder()
{
    if (!m_released && m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // The killed child's file locks are gone once it has ended, so the destructor waits for
        // that.
        m_process.waitForFinished(kCeilingMs);
    }
}

bool DatabaseHolder::letGo()
{
    if (m_released)
        return true;
    m_process.write("go\n");
    m_process.waitForBytesWritten(kCeilingMs);
    m_process.closeWriteChannel();
    m_released = nextLine() == "RELEASED";
    return m_process.waitForFinished(kCeilingMs) && m_process.exitCode() == 0 && m_released;
}

QByteArray DatabaseHolder::nextLine()
{
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
            return {};
        // The wait may fail because the child ended just as its last line came in, so the buffer
        // is checked again.
        if (!m_process.waitForReadyRead(kCeilingMs) && !m_process.canReadLine())
            return {};
    }
    return m_process.readLine().trimmed();
}

}  // namespace quorvane::test

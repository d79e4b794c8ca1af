/*
 * Supports the storage tests with three kinds of help: turning a database into comparable text,
 * asking the kernel how much of a file is still unwritten, and running code in a forked child. The
 * child sends its text through a pipe, which the parent reads to the end before it collects the
 * exit status. Failures come back as values (-1, no value, or an outcome left at its defaults), so
 * the calling test has to check them.
 */
#include "StorageTestSupport.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef SYS_cachestat
// For C library headers that lack the name. A kernel without the call makes it fail, and
// unwrittenPages then returns no value.
#define SYS_cachestat 451
#endif

namespace quorvane::storagetest {

QStringList dumpDatabase(SQLiteDatabase& db)
{
    QStringList tables;
    {
        SQLiteStatement list = db.prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (list.next())
            tables.append(list.text(0));
    }
    QStringList lines;
    for (const QString& table : tables) {
        SQLiteStatement rows = db.prepare(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (rows.next()) {
            QStringList cells;
            const int columns = sqlite3_column_count(rows.get());
            for (int c = 0; c < columns; ++c)
                cells.append(rows.isNull(c) ? QStringLiteral("NULL") : rows.text(c));
            lines.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
    }
    // The SELECT has no ORDER BY, so SQLite may return rows in any order; sorting the finished
    // lines removes that difference.
    lines.sort();
    return lines;
}

qint64 count(SQLiteDatabase& db, const QString& sql)
{
    SQLiteStatement row = db.prepare(sql);
    return row.next() ? row.int64(0) : -1;
}

std::optional<quint64> unwrittenPages(const QString& path, bool countingThoseOnTheirWay)
{
    const QByteArray name = QFile::encodeName(path);
    struct statfs fileSystem {};
    if (::statfs(name.constData(), &fileSystem) != 0 || fileSystem.f_type == TMPFS_MAGIC)
        return std::nullopt;
    // Both structs are read or filled by the kernel, so the order and 64-bit width of their fields
    // must stay as they are.
    struct {
        quint64 offset = 0;
        quint64 length = 0;  // to the end
    } range;
    struct {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const long rc = ::syscall(SYS_cachestat, fd, &range, &stat, 0);
    ::close(fd);
    if (rc != 0)
        return std::nullopt;
    return stat.dirty + (countingThoseOnTheirWay ? stat.writeback : 0);
}

ChildOutcome runInChild(const std::function<void(int output)>& body)
{
    ChildOutcome outcome;
    int channel[2];
    if (::pipe(channel) != 0)
        return outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        // An exception must not leave this branch, or the child would unwind into the test runner
        // and carry on as a second copy of it. The exit code is 0 even then, so the reported text
        // is the only sign.
        try {
            body(channel[1]);
        } catch (...) {
            report(channel[1], "an exception left the child");
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    // Reading comes before waitpid because a child that fills the pipe blocks until someone reads.
    // The end of input arrives once no process holds the write end, which is why the parent closed
    // its own copy first.
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        outcome.output.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return outcome;
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

void report(int output, const QByteArray& text)
{
    // A pipe may take just part of the text, so the loop goes on from the first unwritten byte.
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t wrote = ::write(output, text.constData() + done, size_t(text.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += wrote;
    }
}

}  // namespace quorvane::storagetest

#pragma once

#include "storage/SQLiteDatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quorvane::storagetest {

// Every row of every user table, as text, in a stable order: two equal dumps mean the
// database content is the same.
QStringList dumpDatabase(SQLiteDatabase& db);

// Number of rows a query returns (first column of the first row of "SELECT COUNT(*) ...").
qint64 count(SQLiteDatabase& db, const QString& sql);

// Pages of the file that the system holds but has not written to the disk yet, with or
// without those on their way; none when it cannot say (an old kernel, or a memory file
// system, which writes nothing to a disk).
std::optional<quint64> unwrittenPages(const QString& path, bool countingThoseOnTheirWay = true);

// How a child process ended, and what it reported on its own output.
struct ChildOutcome {
    bool exited = false;  // by itself, with `exitCode`; else ended by `signal`
    int exitCode = -1;
    int signal = 0;
    QByteArray output;
};
// Runs `body` in a forked child of this process, given the descriptor of its output (see
// report); the child ends when `body` returns. Waits for it to end.
ChildOutcome runInChild(const std::function<void(int output)>& body);
void report(int output, const QByteArray& text);

}  // namespace quorvane::storagetest

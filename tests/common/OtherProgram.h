#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace quorvane::test {

// Another program holding the database, as the sqlite3 shell, a database browser or a backup
// tool would: this test executable started again, which opens the file on a connection of its
// own, runs `sql` ("BEGIN; SELECT count(*) FROM projects;" holds a read, "BEGIN EXCLUSIVE;"
// keeps everyone out) and keeps what it took until told to let go, then runs `release` (its
// transaction rolled back, or "COMMIT;" to store what it wrote). Each step is awaited on the
// child's own report.
class DatabaseHolder {
public:
    DatabaseHolder(const QString& databasePath, const QString& sql, const QString& release = QStringLiteral("ROLLBACK;"));
    ~DatabaseHolder();
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

    // The child reported that it holds the database.
    bool holds() const { return m_holds; }
    // What the child reported when it could not take the database.
    const QByteArray& failure() const { return m_failure; }
    // Tells the child to let go; true once it reports that it has and has ended.
    bool letGo();

private:
    QByteArray nextLine();

    QProcess m_process;
    bool m_holds = false;
    bool m_released = false;
    QByteArray m_failure;
};

// Called first by the test main: runs the child's part and gives its exit code when this
// process was started as a DatabaseHolder; -1 otherwise.
int runDatabaseHolderIfAsked();

}  // namespace quorvane::test

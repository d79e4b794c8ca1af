/*
 * Gives storage tests a real SQLite repository in a throwaway folder, with short helpers that look
 * behind its interface. The helpers pass plain SQL through onQueue and use the repository's own
 * connection, not a second one. Calling reopen puts a new repository on the same path, so a test
 * can check what outlived the first.
 */
#pragma once

#include "StorageTestSupport.h"

#include "storage/SQLiteSnapshotRepository.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace quorvane::storagetest {

inline Instant at(qint64 secondsSince1970)
{
    return Instant::fromSecondsSince1970(double(secondsSince1970));
}

// A repository on a real database file in a temporary folder, with a media folder beside it.
struct RepositoryFixture {
    QTemporaryDir dir;
    QString mediaDir;
    std::shared_ptr<SQLiteSnapshotRepository> repo;

    RepositoryFixture()
    {
        mediaDir = dir.filePath(QStringLiteral("media"));
        QDir().mkpath(mediaDir);
        reopen();
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("quorvane.sqlite")); }

    void reopen()
    {
        // The old repository is let go before the new one opens the same file. A test that holds
        // its own copy of repo would keep the old one alive.
        repo.reset();
        repo = std::make_shared<SQLiteSnapshotRepository>(std::make_shared<SQLiteDatabase>(databasePath()), mediaDir);
    }

    QString writeMedia(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(mediaDir).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }

    void exec(const QString& sql)
    {
        repo->onQueue([&] { repo->database().exec(sql); });
    }
    qint64 count(const QString& sql)
    {
        return repo->onQueue([&] { return storagetest::count(repo->database(), sql); });
    }
    QString text(const QString& sql)
    {
        return repo->onQueue([&] {
            SQLiteStatement row = repo->database().prepare(sql);
            // A missing row, a NULL and an empty text give three different results, so a test can
            // tell them apart.
            if (!row.next())
                return QStringLiteral("<none>");
            return row.isNull(0) ? QStringLiteral("NULL") : row.text(0);
        });
    }
    QStringList dump()
    {
        return repo->onQueue([&] { return dumpDatabase(repo->database()); });
    }
};

}  // namespace quorvane::storagetest

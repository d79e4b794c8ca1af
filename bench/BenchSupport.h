#pragma once

// What several benchmarks share: a store on a folder of its own, and the process's
// memory and input/output figures from /proc.

#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace quorvane::bench {

// A field of /proc/self/status or /proc/self/io, in the file's unit (kB, bytes).
inline qint64 procField(const char* file, const char* key)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// Starts a new peak-memory count from the current resident size.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A store with its database, media folder and defaults in `work`.
struct StoreSite {
    explicit StoreSite(const QString& work)
    {
        QDir().mkpath(work);
        defaults = std::make_unique<UserDefaults>(QDir(work).filePath(QStringLiteral("defaults.ini")));
        media = std::make_shared<FilesMediaStore>(QDir(work).filePath(QStringLiteral("media")));
        repository = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(QDir(work).filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
        store = std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults);
    }
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FilesMediaStore> media;
    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::unique_ptr<AppStore> store;
};

// The same on a temporary folder of its own.
struct TemporarySite {
    QTemporaryDir dir;
    StoreSite site{dir.path()};
    AppStore* store = site.store.get();
    const std::shared_ptr<FilesMediaStore>& media = site.media;
    const std::shared_ptr<SQLiteSnapshotRepository>& repository = site.repository;
};

// Runs the event loop until `done`, at most `timeoutMs`.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 600'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Incompressible bytes.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

}  // namespace quorvane::bench

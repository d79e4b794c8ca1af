// A write of many images while another program keeps a read transaction open (the sqlite3
// shell, a backup tool): how long the write takes to give up as busy. A small page cache
// makes every image spill pages, which needs the exclusive lock.
// Arguments: images, the connection's busy timeout in milliseconds.

#include "common/OtherProgram.h"
#include "storage/SQLiteSnapshotRepository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

void BM_WriteBesideAReadTransaction(benchmark::State& state)
{
    const int images = int(state.range(0));
    const int limitMs = int(state.range(1));
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("quorvane.sqlite"));
    const QString mediaDir = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(mediaDir);
    auto database = std::make_shared<SQLiteDatabase>(databasePath);
    database->exec(QStringLiteral("PRAGMA cache_size = 64;"));
    SQLiteSnapshotRepository repo(database, mediaDir);
    Project project;
    project.id = QStringLiteral("p1");
    project.projectName = QStringLiteral("p1");
    project.locale = QStringLiteral("en");
    StudioSnapshot snapshot;
    QByteArray bytes(512 * 1024, Qt::Uninitialized);
    for (int i = 0; i < images; ++i) {
        QRandomGenerator(quint32(i)).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        Artwork a;
        a.id = QStringLiteral("a%1").arg(i);
        a.mimeType = QStringLiteral("image/jpeg");
        QFile image(QDir(mediaDir).filePath(a.id + QStringLiteral("_orig.jpg")));
        if (!image.open(QIODevice::WriteOnly) || image.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write an image");
            return;
        }
        a.imagePath = image.fileName();
        snapshot.artworks.images.append(a);
    }
    repo.limitWaitForOtherPrograms(limitMs);
    test::DatabaseHolder reader(databasePath, QStringLiteral("BEGIN; SELECT count(*) FROM projects;"));
    if (!reader.holds()) {
        state.SkipWithError("the reader could not hold the database");
        return;
    }
    const int waitsBefore = database->lockWaits();
    for (auto _ : state) {
        try {
            repo.importProject(project, snapshot, {});
            state.SkipWithError("the write went through beside the reader");
        } catch (const StorageError&) {
        }
    }
    state.counters["lockWaits"] = database->lockWaits() - waitsBefore;
    reader.letGo();
}

}  // namespace

BENCHMARK(BM_WriteBesideAReadTransaction)
    ->Args({8, 200})
    ->Args({30, 200})
    ->Args({8, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Saves and loads of a 200-artwork catalogue whose images are real files in the media folder.
// Image size per artwork: QUORVANE_BENCH_IMAGE_KB (default 1024); artworks: QUORVANE_BENCH_ARTWORKS (default 200).

#include "storage/SQLiteSnapshotRepository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace quorvane;

namespace {

// Measures how long saving and loading a catalogue takes and how many bytes a save writes. The
// Catalogue object creates the image files and saves the project once, and the benchmarks share
// it, so they work on one database and see what earlier ones stored. Byte figures come from
// running totals, read before and after the timed loop and divided by the number of iterations.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Owns the temporary folder that holds both the database and the images, so those files last as
// long as this object.
struct Catalogue {
    QTemporaryDir dir;
    QString mediaDir;
    std::shared_ptr<SQLiteSnapshotRepository> repo;
    Project project;
    StudioSnapshot snapshot;
    qint64 imageBytes = 0;

    Catalogue()
    {
        mediaDir = dir.filePath(QStringLiteral("media"));
        QDir().mkpath(mediaDir);
        repo = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), mediaDir);

        project.id = QStringLiteral("bench");
        project.kind = ProjectKind::catalogue;
        project.catalogueKind = CatalogueKind::price;
        project.projectName = QStringLiteral("Bench");
        project.projectTitle = QStringLiteral("Bench");
        project.locale = QStringLiteral("en");

        const int artworks = envInt("QUORVANE_BENCH_ARTWORKS", 200);
        const int imageKb = envInt("QUORVANE_BENCH_IMAGE_KB", 1024);
        // The size is a multiple of four, so filling it as 32-bit words leaves no byte unset: 1024
        // KB is 1,048,576 bytes or 262,144 words.
        QByteArray bytes(imageKb * 1024, Qt::Uninitialized);
        for (int i = 0; i < artworks; ++i) {
            // Refilled for each artwork, so the images differ from one another.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            Artwork a;
            // Padded to four digits, for example artwork-0007.
            a.id = QStringLiteral("artwork-%1").arg(i, 4, 10, QLatin1Char('0'));
            a.title = QStringLiteral("Untitled %1").arg(i);
            a.medium = QStringLiteral("Oil on canvas");
            a.year = QStringLiteral("2024");
            a.sortIndex = i;
            a.imagePath = QDir(mediaDir).filePath(a.id + QStringLiteral("_orig.jpg"));
            // Closed at the end of each pass, so the bytes are on file before the save below.
            QFile file(*a.imagePath);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            a.imageByteSize = bytes.size();
            imageBytes += bytes.size();
            snapshot.artworks.images.append(a);
        }
        snapshot.biography = QStringLiteral("A biography.");
        // This first save puts the project and its images into the database, so the timed saves
        // run against existing records.
        repo->save(project, snapshot);
    }
};

// Bytes of database pages written to the file so far (pages times page size).
qint64 databaseBytesWritten(SQLiteSnapshotRepository& repo)
{
    // Runs on the repository's queue, where its connection is used, and hands the result back.
    return repo.onQueue([&] {
        int current = 0;
        int highwater = 0;
        // The last argument, 0, leaves SQLite's counter running. The total therefore covers the
        // life of the connection, and callers need to subtract an earlier reading.
        sqlite3_db_status(repo.database().handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highwater, 0);
        SQLiteStatement pageSize = repo.database().prepare(QStringLiteral("PRAGMA page_size"));
        pageSize.next();
        // For example, 10 pages of 4096 bytes give 40,960.
        return qint64(current) * pageSize.int64(0);
    });
}

Catalogue& catalogue()
{
    static Catalogue instance;
    return instance;
}

void BM_SectionSaveOneTitleChanged(benchmark::State& state)
{
    Catalogue& c = catalogue();
    // A copy, so that the title changes do not reach the snapshot the other benchmarks start from.
    StudioSnapshot snapshot = c.snapshot;
    // With 0 the artworks still carry the file paths set by Catalogue; with 1 they carry whatever
    // load returns.
    if (state.range(0) == 1) {
        // As after a load: images referenced in the media table.
        snapshot = c.repo->load(c.project.id).second;
    }
    const qint64 before = c.repo->mediaBytesWritten();
    const qint64 pagesBefore = databaseBytesWritten(*c.repo);
    int n = 0;
    for (auto _ : state) {
        // The number grows with each pass, so consecutive saves differ in one title. Index 0
        // exists because envInt accepts only positive counts.
        snapshot.artworks.images[0].title = QStringLiteral("Title %1").arg(++n);
        c.repo->saveSection(SaveSection::artworks, c.project, snapshot);
    }
    // The average per save: 409,600 bytes over 100 saves would show as 4,096.
    state.counters["media_bytes_written_per_save"] =
        benchmark::Counter(double(c.repo->mediaBytesWritten() - before) / double(state.iterations()));
    state.counters["db_bytes_written_per_save"] =
        benchmark::Counter(double(databaseBytesWritten(*c.repo) - pagesBefore) / double(state.iterations()));
    state.counters["catalogue_image_bytes"] = benchmark::Counter(double(c.imageBytes));
}
BENCHMARK(BM_SectionSaveOneTitleChanged)->Arg(0)->Arg(1)->ArgNames({"stored_refs"})->Unit(benchmark::kMillisecond);

void BM_WholeProjectSave(benchmark::State& state)
{
    Catalogue& c = catalogue();
    StudioSnapshot snapshot = c.snapshot;
    const qint64 before = c.repo->mediaBytesWritten();
    int n = 0;
    for (auto _ : state) {
        // Only the biography changes, so the image bytes counted below show what a whole save
        // writes for unchanged pictures.
        snapshot.biography = QStringLiteral("Biography %1").arg(++n);
        c.repo->save(c.project, snapshot);
    }
    state.counters["media_bytes_written_per_save"] =
        benchmark::Counter(double(c.repo->mediaBytesWritten() - before) / double(state.iterations()));
}
BENCHMARK(BM_WholeProjectSave)->Unit(benchmark::kMillisecond);

void BM_WholeProjectSaveFirstOfSession(benchmark::State& state)
{
    // A fresh repository on the same file: nothing remembered, so every image is read and
    // compared with its stored bytes (but not rewritten).
    Catalogue& c = catalogue();
    qint64 written = 0;
    for (auto _ : state) {
        // Opening the database is left out of the time; the save alone is measured.
        state.PauseTiming();
        auto repo = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(c.dir.filePath(QStringLiteral("quorvane.sqlite"))), c.mediaDir);
        state.ResumeTiming();
        repo->save(c.project, c.snapshot);
        // Each pass has a new repository with its own count, so the counts are summed instead of
        // subtracted.
        written += repo->mediaBytesWritten();
        // Closing the repository is kept out of the time as well.
        state.PauseTiming();
        repo.reset();
        state.ResumeTiming();
    }
    state.counters["media_bytes_written_per_save"] = benchmark::Counter(double(written) / double(state.iterations()));
}
BENCHMARK(BM_WholeProjectSaveFirstOfSession)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load(benchmark::State& state)
{
    Catalogue& c = catalogue();
    for (auto _ : state) {
        // Loads the state that the last save left, which depends on which benchmarks ran before.
        auto loaded = c.repo->load(c.project.id);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

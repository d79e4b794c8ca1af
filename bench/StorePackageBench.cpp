// Export and import of a 200-artwork catalogue through the store: the package bytes of the
// current project, and the whole import road (read, prepare, place the originals, one
// database transaction) into an empty store. QUORVANE_BENCH_IMAGE_EDGE sets the long edge
// of the JPEG images (default 640).

#include "platform/ProcessInfo.h"
#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace quorvane;

namespace {

// Builds one catalogue of noise JPEGs in a temporary folder and times two roads over it. Whichever
// benchmark first calls catalogue() pays for the build, before its timing loop starts, and the
// same object then serves the rest of the process. The export benchmark packs that open project
// again and again, while the import benchmark feeds the package bytes kept from the build to a
// new, empty store in each iteration. Import finishes through the event loop, so main creates the
// QCoreApplication before it runs any benchmark.
constexpr int kArtworks = 200;

// Falls back to 640 when the variable is unset, is not a number, or is 16 or less; 17 is the
// smallest edge taken from it.
int imageEdge()
{
    bool ok = false;
    const int edge = qEnvironmentVariableIntValue("QUORVANE_BENCH_IMAGE_EDGE", &ok);
    return ok && edge > 16 ? edge : 640;
}

// The seed shifts only the mean brightness, 60 + seed % 120, so it stays between 60 and 179: seed
// 130 gives 70, and seeds 0 and 120 share a mean. Noise compresses badly, which keeps the files
// from shrinking to almost nothing as a flat colour would.
QByteArray jpeg(int width, int height, int seed)
{
    ensureImageLibrary();
    const vips::VImage noise =
        vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 40.0)->set("mean", double(60 + seed % 120)))
            .cast(VIPS_FORMAT_UCHAR);
    // The one noise band is used three times, so the picture is grey but has the three bands of an
    // sRGB image; copy() changes the interpretation tag, not the pixels.
    const vips::VImage image =
        noise.bandjoin({noise, noise}).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    size_t length = 0;
    image.write_to_buffer(".jpg", &buffer, &length, vips::VImage::option()->set("Q", 85));
    // QByteArray makes its own copy here, so the buffer that libvips allocated can be released
    // with g_free on the next line.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

// One store on its own temporary folder.
struct StoreSite {
    // The media store comes before the repository, which is given its directory. The one
    // repository object fills the first two parameters of the store.
    StoreSite()
    {
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        media = std::make_shared<FilesMediaStore>(dir.filePath(QStringLiteral("media")));
        repository = std::make_shared<SQLiteSnapshotRepository>(
            std::make_shared<SQLiteDatabase>(dir.filePath(QStringLiteral("quorvane.sqlite"))), media->directory());
        store = std::make_unique<AppStore>(repository, repository, media, QStringLiteral("en"), *defaults);
    }
    // Declared first so that it is destroyed last: the store goes first, then the repository,
    // media and defaults, and only then is the folder removed.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<FilesMediaStore> media;
    std::shared_ptr<SQLiteSnapshotRepository> repository;
    std::unique_ptr<AppStore> store;
};

// The catalogue: 200 artworks whose originals are in the media folder, saved and open.
struct Catalogue {
    Catalogue()
    {
        const int edge = imageEdge();
        Project project;
        project.id = QStringLiteral("bench-catalogue");
        project.kind = ProjectKind::catalogue;
        project.catalogueKind = CatalogueKind::raisonne;
        project.projectName = QStringLiteral("Catalogue raisonné");
        project.projectTitle = QStringLiteral("Works 1990-2025");
        project.projectYear = QStringLiteral("2025");
        project.locale = QStringLiteral("en");
        project.createdAt = Instant::now();
        project.updatedAt = project.createdAt;
        StudioSnapshot snapshot;
        snapshot.details.firstName = QStringLiteral("Ada");
        snapshot.details.lastName = QStringLiteral("Lovelace");
        snapshot.biography = QStringLiteral("Born in London.");
        for (int i = 0; i < kArtworks; ++i) {
            // Integer arithmetic: an edge of 640 gives 640 x 480. An edge not divisible by 4
            // rounds the height down (17 gives 12), while the aspect below stays at 4:3.
            const QByteArray image = jpeg(edge, edge * 3 / 4, i);
            imageBytes += image.size();
            Artwork a;
            // Padded to three digits, so artwork 7 is "artwork-007" and its file
            // "artwork-007_orig.jpg".
            a.id = QStringLiteral("artwork-%1").arg(i, 3, 10, QLatin1Char('0'));
            a.title = QStringLiteral("Untitled %1").arg(i);
            a.medium = QStringLiteral("Oil on canvas");
            a.year = QStringLiteral("2001");
            a.artworkWidth = QStringLiteral("100");
            a.artworkHeight = QStringLiteral("75");
            a.sortIndex = i;
            const QString path = site.media->directory() + QLatin1Char('/') + a.id + QStringLiteral("_orig.jpg");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot write an original");
            file.write(image);
            file.close();
            a.imagePath = path;
            a.mimeType = QStringLiteral("image/jpeg");
            a.width = edge;
            a.height = edge * 3 / 4;
            a.aspect = 4.0 / 3.0;
            a.imageByteSize = image.size();
            a.originalByteSize = image.size();
            snapshot.artworks.images.append(a);
        }
        // This save goes straight to the repository, past the store, so the store's project
        // summaries are refreshed before the project is opened by its id.
        site.repository->save(project, snapshot);
        site.store->refreshProjectSummaries(true);
        if (!site.store->openProject(project.id))
            throw std::runtime_error("cannot open the catalogue");
        // Exported once during the build: these bytes are the input of every import iteration. A
        // failure throws, and nothing in this program catches it, so no benchmark runs on half a
        // catalogue.
        const std::optional<QByteArray> bytes = site.store->exports().exportProjectPackage();
        if (!bytes)
            throw std::runtime_error("the catalogue does not export");
        package = *bytes;
    }
    StoreSite site;
    qint64 imageBytes = 0;
    QByteArray package;
};

Catalogue& catalogue()
{
    // Built on the first call and kept for the whole process, because the library may call a
    // benchmark function several times while it settles the iteration count.
    static Catalogue* instance = new Catalogue;
    return *instance;
}

void BM_ExportCatalogueThroughStore(benchmark::State& state)
{
    Catalogue& c = catalogue();
    qint64 size = 0;
    for (auto _ : state) {
        const std::optional<QByteArray> bytes = c.site.store->exports().exportProjectPackage();
        if (!bytes) {
            state.SkipWithError("export failed");
            return;
        }
        size = bytes->size();
        benchmark::DoNotOptimize(bytes->constData());
    }
    // Uses the size of the last export for all iterations, which holds as long as the project is
    // not changed between them.
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * kArtworks);
    state.counters["package_MiB"] = double(size) / (1024.0 * 1024.0);
    state.counters["image_MiB"] = double(c.imageBytes) / (1024.0 * 1024.0);
}

void BM_ImportCatalogueThroughStore(benchmark::State& state)
{
    // Fetched before the state is set to inactive, so a first build here still runs under the
    // state the process had.
    Catalogue& c = catalogue();
    // The web derivatives are background work after the road; keep them out of the timing.
    AppLifecycle::shared().setState(AppLifecycle::State::inactive);
    for (auto _ : state) {
        state.PauseTiming();
        auto site = std::make_unique<StoreSite>();
        // Handles events already queued by the new store's construction while the clock is
        // stopped, so they are not counted as import time.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const Task<bool> road = site->store->imports().importProjectPackage(c.package);
        // The wait has to run the event loop for the road to move on; WaitForMoreEvents sleeps
        // between events instead of spinning.
        while (!road.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);  // blocks until the next event
        if (!*road.result()) {
            state.SkipWithError("import failed");
            return;
        }
        state.PauseTiming();
        // Closing the store and deleting its folder with the imported originals happens off the
        // clock.
        site.reset();
        state.ResumeTiming();
    }
    AppLifecycle::shared().setState(AppLifecycle::State::active);
    state.SetBytesProcessed(state.iterations() * c.package.size());
    state.SetItemsProcessed(state.iterations() * kArtworks);
}

BENCHMARK(BM_ExportCatalogueThroughStore)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time also counts the stretches where this thread sleeps waiting for events, which its
// processor time would miss. The count is fixed at 5, as each iteration also needs an untimed new
// store.
BENCHMARK(BM_ImportCatalogueThroughStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    // Set before anything asks for a standard path, so those paths lead to Qt's test locations and
    // not to the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // Initialize removes the flags it knows from argv; whatever is left over is reported and ends
    // the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The project's side of bench/compare-anchors.sh: each command does the work of one row
// once, times it from the inside (setup excluded) and prints key=value lines. The script
// runs each command under /usr/bin/time for its peak memory, next to the tool a user would
// otherwise use on the same files.
//
//   inputs DIR                     photo-like JPEGs: DIR/photos (15, 6000x4000), DIR/catalogue (200, 3600x2400)
//   print-export DIR WORK OUT.pdf  first print-quality portfolio export (no print derivative exists yet)
//   web-rerender DIR WORK WEBDIR   web-quality portfolio render after a text-only edit
//   catalogue DIR WORK COUNT       a saved catalogue of COUNT artworks (setup of the rows below)
//   export WORK OUT.quorvane       backup of that catalogue, streamed to a file off the main thread
//   import PACKAGE WORK            File > Import Project until the project shows
//   import-derive PACKAGE WORK     the same, then the background web derivatives
//   title-edit WORK                one title edit of that catalogue, saved
//   derive DIR OUT                 web and print derivatives of the photos, one after another

#include "BenchSupport.h"
#include "StallMeter.h"
#include "common/SnapshotEdits.h"
#include "platform/ProcessInfo.h"
#include "rendering/ImageOptimizer.h"
#include "storage/FilesMediaStore.h"
#include "storage/SQLiteDatabase.h"
#include "storage/SQLiteSnapshotRepository.h"
#include "store/AppStore.h"
#include "store/PackageExports.h"
#include "store/PackageImports.h"
#include "store/RenderService.h"
#include "store/SaveScheduler.h"
#include "store/Thumbnails.h"
#include "common/ServiceProbes.h"

#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

using namespace quorvane;

namespace {

using bench::procField;
using bench::resetPeakMemory;
using bench::StallMeter;

constexpr int kPhotos = 15;
const QString kProjectID = QStringLiteral("bench-catalogue");

[[noreturn]] void fail(const char* message)
{
    std::fprintf(stderr, "anchor rows: %s\n", message);
    std::exit(1);
}

void say(const char* key, double value)
{
    std::printf("%s=%.4f\n", key, value);
    std::fflush(stdout);
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Photo-like content: soft colour fields and mid-scale texture under fine grain, which
// costs a JPEG about what a photograph does (about 2.8 MB at 6000x4000, quality 75).
void writePhoto(const QString& path, int width, int height, int seed)
{
    const auto noise = [seed](int w, int h, double sigma, double mean, int salt) {
        return vips::VImage::gaussnoise(
            w, h, vips::VImage::option()->set("sigma", sigma)->set("mean", mean)->set("seed", seed * 7 + salt));
    };
    const auto upTo = [&](vips::VImage image, double factor) {
        return image.resize(factor, vips::VImage::option()->set("kernel", VIPS_KERNEL_CUBIC))
            .crop(0, 0, width, height);
    };
    const vips::VImage fields = upTo(noise(width / 16 + 1, height / 16 + 1, 50, 128, 1), 16);
    const vips::VImage texture = upTo(noise(width / 4 + 1, height / 4 + 1, 8, 0, 2), 4);
    const vips::VImage grain = noise(width, height, 1.0, 0, 3);
    const vips::VImage base = fields + texture + grain;
    const vips::VImage rgb = base.cast(VIPS_FORMAT_UCHAR)
                                 .bandjoin((base * 0.8 + 20).cast(VIPS_FORMAT_UCHAR))
                                 .bandjoin((base * 0.6 + 40).cast(VIPS_FORMAT_UCHAR))
                                 .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    rgb.jpegsave(QFile::encodeName(path).constData(), vips::VImage::option()->set("Q", 75));
}

QStringList jpegsIn(const QString& dir)
{
    QStringList paths;
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        paths << QDir(dir).filePath(name);
    return paths;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read an input");
    return file.readAll();
}

int makeInputs(const QString& dir)
{
    ensureImageLibrary();
    const auto make = [](const QString& folder, int count, int width, int height) {
        QDir().mkpath(folder);
        runConcurrently(count, derivativeWorkerCount(), [&](qsizetype i) {
            const QString path = QDir(folder).filePath(QStringLiteral("img_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (!QFileInfo::exists(path))
                writePhoto(path, width, height, int(i));
        });
    };
    make(QDir(dir).filePath(QStringLiteral("photos")), kPhotos, 6000, 4000);
    make(QDir(dir).filePath(QStringLiteral("catalogue")), 200, 3600, 2400);
    return 0;
}

// One store on the folder `work`.
using Site = bench::StoreSite;

Artwork artworkFor(int i, const QString& imagePath, const QByteArray& bytes)
{
    const auto size = ImageOptimizer().imageMetadata(bytes);
    Artwork a;
    a.id = QStringLiteral("artwork-%1").arg(i, 3, 10, QLatin1Char('0'));
    a.title = QStringLiteral("Untitled %1").arg(i);
    a.medium = QStringLiteral("Oil on canvas");
    a.year = QStringLiteral("2001");
    a.artworkWidth = QStringLiteral("100");
    a.artworkHeight = QStringLiteral("75");
    a.artworkText = QStringLiteral("Painted over two summers; shown in Basel and Vienna.");
    a.sortIndex = i;
    a.imagePath = imagePath;
    a.mimeType = QStringLiteral("image/jpeg");
    a.width = size ? size->first : 0;
    a.height = size ? size->second : 0;
    a.aspect = size ? double(size->first) / double(size->second) : 1;
    a.imageByteSize = bytes.size();
    a.originalByteSize = bytes.size();
    return a;
}

// A portfolio of the 15 photos whose artworks show `imageFor(i)`; every artwork on the document.
void fillPortfolio(Site& site, const std::function<QString(int, const QByteArray&)>& imageFor)
{
    site.store->createProject(QStringLiteral("Bench"));
    StudioSnapshot snapshot = site.store->snapshot();
    snapshot.details.firstName = QStringLiteral("Ada");
    snapshot.details.lastName = QStringLiteral("Lovelace");
    snapshot.details.email = QStringLiteral("ada@example.org");
    snapshot.biography = QStringLiteral("Born in London. Lives and works in Berlin.");
    snapshot.statement = QStringLiteral("The paintings start from walks along the river.");
    snapshot.documentArtworkLinks.clear();
    const QStringList photos = jpegsIn(QDir(qEnvironmentVariable("QUORVANE_BENCH_INPUTS")).filePath(QStringLiteral("photos")));
    if (photos.size() < kPhotos)
        fail("run the inputs command first");
    for (int i = 0; i < kPhotos; ++i) {
        const QByteArray bytes = readAll(photos[i]);
        Artwork artwork = artworkFor(i, QString(), bytes);
        artwork.imagePath = imageFor(i, bytes);
        snapshot.artworks.images.append(artwork);
        snapshot.documentArtworkLinks.append(
            {QStringLiteral("link-%1").arg(i), snapshot.documents.constFirst().id, artwork.id, qint64(i)});
    }
    test::openStoredSnapshot(*site.store, *site.repository, [&](StudioSnapshot& stored) { stored = snapshot; });
}

PdfRenderResult render(AppStore& store, ExportImageQuality quality)
{
    ExportOptions options;
    options.imageQuality = quality;
    const Task<PdfRenderResult> task = store.renders().renderPortfolioPDF(options, true, QStringLiteral("bench"));
    waitUntil([&] { return task.isFinished(); });
    if (task.result()->data.isEmpty())
        fail("the render gave no PDF");
    return *task.result();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write an output");
}

int printExport(const QString& work, const QString& out)
{
    Site site(work);
    fillPortfolio(site, [&](int i, const QByteArray& bytes) {
        const QString path = site.media->directory() + QStringLiteral("/artwork-%1_orig.jpg").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(path, bytes);
        return path;
    });
    QElapsedTimer timer;
    timer.start();
    const PdfRenderResult result = render(*site.store, ExportImageQuality::printQuality);
    say("seconds", timer.nsecsElapsed() / 1e9);
    writeFile(out, result.data);
    return 0;
}

int webRerender(const QString& work, const QString& webDir)
{
    Site site(work);
    QDir().mkpath(webDir);
    fillPortfolio(site, [&](int i, const QByteArray& bytes) {
        const DerivedImageResult web = ImageOptimizer().derive(bytes, ImageDerivativePreset::web());
        const QString name = QStringLiteral("artwork-%1_web_v1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(QDir(webDir).filePath(name), web.data);
        writeFile(site.media->directory() + QLatin1Char('/') + name, web.data);
        return site.media->directory() + QLatin1Char('/') + name;
    });
    QElapsedTimer timer;
    timer.start();
    render(*site.store, ExportImageQuality::webOptimized);
    say("first_render_seconds", timer.nsecsElapsed() / 1e9);
    site.store->setBiography(site.store->snapshot().biography + QStringLiteral(" Edited."));
    timer.restart();
    render(*site.store, ExportImageQuality::webOptimized);
    say("seconds", timer.nsecsElapsed() / 1e9);
    return 0;
}

int makeCatalogue(const QString& inputs, const QString& work, int count)
{
    Site site(work);
    const QStringList images = jpegsIn(QDir(inputs).filePath(QStringLiteral("catalogue")));
    if (images.isEmpty())
        fail("run the inputs command first");
    Project project;
    project.id = kProjectID;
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
    for (int i = 0; i < count; ++i) {
        const QByteArray bytes = readAll(images[i % images.size()]);
        const QString path = site.media->directory() + QStringLiteral("/artwork-%1_orig.jpg").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(path, bytes);
        snapshot.artworks.images.append(artworkFor(i, path, bytes));
    }
    site.repository->save(project, snapshot);
    return 0;
}

// The saved catalogue, open.
std::unique_ptr<Site> openCatalogue(const QString& work)
{
    auto site = std::make_unique<Site>(work);
    site->store->refreshProjectSummaries(true);
    if (!site->store->openProject(kProjectID))
        fail("cannot open the catalogue; run the catalogue command first");
    QCoreApplication::processEvents();
    return site;
}

int exportPackage(const QString& work, const QString& out)
{
    const std::unique_ptr<Site> site = openCatalogue(work);
    QFile::remove(out);
    const qint64 baselineKiB = procField("/proc/self/status", "VmRSS");
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    // The backup road: streamed by a worker while the main thread keeps its loop.
    StallMeter meter;
    meter.start();
    const Task<PackageWriteOutcome> write = site->store->exports().exportProjectPackageToFile(out, [](double) {});
    waitUntil([&] { return write.isFinished(); });
    meter.stop();
    if (*write.result() != PackageWriteOutcome::written)
        fail("the export failed");
    say("seconds", timer.nsecsElapsed() / 1e9);
    say("longest_stall_ms", meter.longestMs());
    say("baseline_MiB", baselineKiB / 1024.0);
    say("above_baseline_MiB", (procField("/proc/self/status", "VmHWM") - baselineKiB) / 1024.0);
    say("package_MiB", QFileInfo(out).size() / (1024.0 * 1024.0));
    return 0;
}

// File > Import Project: the store call the menu makes, on the chosen file, until the
// imported project is the current one and its first screen of cards has asked for its
// thumbnails. With `derive`, then the background web derivatives until saved. The script
// times the whole process; the figures printed here are inside it.
int importPackage(const QString& package, const QString& work, bool derive)
{
    Site site(work);
    QCoreApplication::processEvents();
    const qint64 baselineKiB = procField("/proc/self/status", "VmRSS");
    const qint64 writtenBefore = procField("/proc/self/io", "write_bytes");
    // The longest stretch the main thread spends away from its event loop during the import:
    // as wall time between two beats of a 5 ms timer, and as the main thread's own processor
    // time in that stretch (which a busy machine does not inflate by scheduling it late).
    QElapsedTimer beat;
    qint64 longestGapNs = 0;
    qint64 longestBusyNs = 0;
    qint64 cpuAtBeat = 0;
    const auto threadCpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, beat.nsecsElapsed());
        longestBusyNs = std::max(longestBusyNs, threadCpuNs() - cpuAtBeat);
        beat.restart();
        cpuAtBeat = threadCpuNs();
    });

    QElapsedTimer timer;
    timer.start();
    beat.start();
    cpuAtBeat = threadCpuNs();
    heartbeat.start();
    const QString before = site.store->project().id;
    const Task<bool> road = site.store->imports().importProjectPackageFile(package);
    waitUntil([&] { return road.isFinished(); });
    if (!*road.result() || site.store->project().id == before)
        fail("the import failed");
    constexpr int kFirstScreenCards = 24;
    const QList<Artwork> artworks = site.store->snapshot().artworks.images;
    for (qsizetype i = 0; i < std::min<qsizetype>(kFirstScreenCards, artworks.size()); ++i)
        site.store->thumbnails().loadArtworkThumbnailData(artworks[i]);
    QCoreApplication::processEvents();
    const double importSeconds = timer.nsecsElapsed() / 1e9;
    longestGapNs = std::max(longestGapNs, beat.nsecsElapsed());
    longestBusyNs = std::max(longestBusyNs, threadCpuNs() - cpuAtBeat);
    say("seconds", importSeconds);
    say("longest_block_ms", longestGapNs / 1e6);
    say("longest_busy_ms", longestBusyNs / 1e6);
    say("baseline_MiB", baselineKiB / 1024.0);
    say("above_baseline_MiB", (procField("/proc/self/status", "VmHWM") - baselineKiB) / 1024.0);
    say("written_MiB", (procField("/proc/self/io", "write_bytes") - writtenBefore) / (1024.0 * 1024.0));
    if (derive) {
        timer.restart();
        waitUntil([&] { return !site.store->importFinalizationStatus().has_value(); });
        site.store->flushPendingSaves(true);
        waitUntil([&] { return probe(site.store->saves()).activeSaveOperations() == 0; });
        say("finalize_seconds", timer.nsecsElapsed() / 1e9);
    }
    heartbeat.stop();
    // Like the anchor, the process ends once its work is done: the thumbnails asked for
    // and the rest of the session are no part of the row.
    std::fflush(stdout);
    std::_Exit(0);
}

int titleEdit(const QString& work)
{
    const std::unique_ptr<Site> site = openCatalogue(work);
    AppStore& store = *site->store;
    const QString db = QDir(work).filePath(QStringLiteral("quorvane.sqlite"));
    // Warm: the first save of a session compares the stored images once.
    const auto editAndSave = [&](const QString& title) {
        const QString id = store.snapshot().artworks.images[7].id;
        store.updateArtwork(id, [&](Artwork& a) { a.title = title; });
        if (auto item = probe(store.saves()).saveWorkItems().value(SaveSection::artworks))
            item->perform();  // skip the debounce
        waitUntil([&] { return probe(store.saves()).activeSaveOperations() == 0; });
    };
    editAndSave(QStringLiteral("Warm-up"));
    const qint64 writtenBefore = procField("/proc/self/io", "wchar");
    const qint64 diskWrittenBefore = procField("/proc/self/io", "write_bytes");
    const qint64 readBefore = procField("/proc/self/io", "rchar");
    QElapsedTimer timer;
    timer.start();
    editAndSave(QStringLiteral("Edited title"));
    say("seconds", timer.nsecsElapsed() / 1e9);
    say("written_KiB", (procField("/proc/self/io", "wchar") - writtenBefore) / 1024.0);
    say("disk_written_KiB", (procField("/proc/self/io", "write_bytes") - diskWrittenBefore) / 1024.0);
    say("read_MiB", (procField("/proc/self/io", "rchar") - readBefore) / (1024.0 * 1024.0));
    say("database_MiB", QFileInfo(db).size() / (1024.0 * 1024.0));
    return store.errorToast() ? 1 : 0;
}

int deriveAll(const QString& inputs, const QString& out)
{
    QDir().mkpath(out);
    const QStringList photos = jpegsIn(QDir(inputs).filePath(QStringLiteral("photos")));
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : photos) {
        const QByteArray bytes = readAll(path);
        const QString base = QDir(out).filePath(QFileInfo(path).completeBaseName());
        writeFile(base + QStringLiteral("_web.jpg"), ImageOptimizer().derive(bytes, ImageDerivativePreset::web()).data);
        writeFile(base + QStringLiteral("_print.jpg"), ImageOptimizer().derive(bytes, ImageDerivativePreset::print()).data);
    }
    say("seconds", timer.nsecsElapsed() / 1e9);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const auto arg = [&](int i) {
        if (i >= args.size())
            fail("missing argument (see the top of bench/AnchorRows.cpp)");
        return args[i];
    };
    if (command == QLatin1String("inputs"))
        return makeInputs(arg(1));
    if (command == QLatin1String("print-export") || command == QLatin1String("web-rerender")) {
        qputenv("QUORVANE_BENCH_INPUTS", arg(1).toUtf8());
        return command == QLatin1String("print-export") ? printExport(arg(2), arg(3)) : webRerender(arg(2), arg(3));
    }
    if (command == QLatin1String("catalogue"))
        return makeCatalogue(arg(1), arg(2), arg(3).toInt());
    if (command == QLatin1String("export"))
        return exportPackage(arg(1), arg(2));
    if (command == QLatin1String("import") || command == QLatin1String("import-derive"))
        return importPackage(arg(1), arg(2), command == QLatin1String("import-derive"));
    if (command == QLatin1String("title-edit"))
        return titleEdit(arg(1));
    if (command == QLatin1String("derive"))
        return deriveAll(arg(1), arg(2));
    fail("unknown command (see the top of bench/AnchorRows.cpp)");
}

// The backup of a 30-artwork project of about 320 MiB, streamed to a file: the longest
// gap between two ticks of a 1 ms timer on the main thread while it runs ("stall_ms",
// goal: under 50), the most processor time that thread spent between two ticks
// ("stall_cpu_ms"), and the peak resident memory above the idle process ("above_idle_MiB",
// goal: under 50). Run on an idle machine; a busy one inflates the first and the last.

#include "BenchSupport.h"
#include "store/PackageExports.h"
#include "StallMeter.h"
#include "rendering/ImageOptimizer.h"

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace quorvane;

namespace {

using bench::randomBytes;
using bench::waitUntil;
using bench::StallFigures;
using bench::StallMeter;

// A small real JPEG followed by incompressible bytes: a photo's size at little cost.
QByteArray photoOfSize(qsizetype size, int seed)
{
    ensureImageLibrary();
    const vips::VImage noise =
        vips::VImage::gaussnoise(64, 48, vips::VImage::option()->set("sigma", 40.0)->set("mean", 100.0 + seed))
            .cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    noise.bandjoin({noise, noise})
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_buffer(".jpg", &buffer, &length);
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes + randomBytes(size - bytes.size(), quint32(seed));
}

// 30 artworks of about 10.7 MiB each, saved and open.
bench::TemporarySite& backupSite()
{
    static bench::TemporarySite* site = [] {
        auto* s = new bench::TemporarySite;
        Project project;
        project.id = QStringLiteral("bench-backup");
        project.kind = ProjectKind::catalogue;
        project.catalogueKind = CatalogueKind::raisonne;
        project.projectName = QStringLiteral("Backup");
        project.locale = QStringLiteral("en");
        project.createdAt = Instant::now();
        project.updatedAt = project.createdAt;
        StudioSnapshot snapshot;
        for (int i = 0; i < 30; ++i) {
            const QByteArray image = photoOfSize(qsizetype(10.7 * 1024 * 1024), i);
            Artwork a;
            a.id = QStringLiteral("artwork-%1").arg(i, 2, 10, QLatin1Char('0'));
            a.title = QStringLiteral("Untitled %1").arg(i);
            a.sortIndex = i;
            const QString path = s->media->directory() + QLatin1Char('/') + a.id + QStringLiteral("_orig.jpg");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
                throw std::runtime_error("cannot write an original");
            a.imagePath = path;
            a.mimeType = QStringLiteral("image/jpeg");
            a.width = 64;
            a.height = 48;
            a.aspect = 4.0 / 3.0;
            a.imageByteSize = image.size();
            a.originalByteSize = image.size();
            snapshot.artworks.images.append(a);
        }
        s->repository->save(project, snapshot);
        s->store->refreshProjectSummaries(true);
        if (!s->store->openProject(project.id))
            throw std::runtime_error("cannot open the project");
        return s;
    }();
    return *site;
}

void BM_BackUpStall(benchmark::State& state)
{
    bench::TemporarySite& site = backupSite();
    const QString out = site.dir.filePath(QStringLiteral("backup.quorvane"));
    StallMeter meter;
    StallFigures stall;
    double aboveIdle = 0;
    for (auto _ : state) {
        QFile::remove(out);
        QCoreApplication::processEvents();
        const qint64 idle = bench::procField("/proc/self/status", "VmRSS");
        bench::resetPeakMemory();
        meter.start();
        const Task<PackageWriteOutcome> write = site.store->exports().exportProjectPackageToFile(out, [](double) {});
        if (!waitUntil([&] { return write.isFinished(); }) || *write.result() != PackageWriteOutcome::written) {
            state.SkipWithError("the backup failed");
            return;
        }
        meter.stop();
        stall.add(meter);
        aboveIdle = std::max(aboveIdle, (bench::procField("/proc/self/status", "VmHWM") - idle) / 1024.0);
    }
    state.counters["stall_ms"] = stall.wallMs;
    state.counters["stall_cpu_ms"] = stall.cpuMs;
    state.counters["above_idle_MiB"] = aboveIdle;
    state.counters["package_MiB"] = QFileInfo(out).size() / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_BackUpStall)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ensureImageLibrary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Writing and reading a 200-artwork package with real JPEG images, next to `zip -0` of
// the same files. QUORVANE_BENCH_IMAGE_EDGE sets the images' long edge (default 800).

#include "rendering/ImageOptimizer.h"
#include "transfer/PackageReader.h"
#include "transfer/PackageWriter.h"

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace quorvane;

namespace {

// Times three ways of handling the same 200 images: packing them with exportProject, unpacking the
// result with importProject, and storing them as plain files with the zip tool. All three
// benchmarks take their input from fixture(), which builds the project, the image bytes and a
// finished package on its first call and returns the same object afterwards. They report
// throughput against the same total of image bytes, so their rates can be compared directly.
constexpr int kArtworks = 200;

struct Fixture {
    Project project;
    StudioSnapshot snapshot;
    // Keyed by artwork id; the media callbacks look the bytes up here.
    QHash<QString, QByteArray> images;
    // Counts a shared image once per artwork that uses it, because the package is asked to carry
    // it that often.
    qint64 imageBytes = 0;
    QByteArray package;
};

QByteArray noiseJpeg(int width, int height, int seed)
{
    // Noise compresses poorly, so the JPEGs stay large. Seeds 1 to 20 give means of 129 to 148 and
    // a different pattern per seed.
    const vips::VImage noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("mean", 128.0 + seed % 40)
                                                                           ->set("sigma", 40.0)
                                                                           ->set("seed", seed));
    // The cast clips values outside 0 to 255, which a sigma of 40 does produce.
    const vips::VImage rgb = noise.bandjoin(noise.rot90()).bandjoin(noise).cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    size_t length = 0;
    rgb.write_to_buffer(".jpg", &buffer, &length, vips::VImage::option()->set("Q", 85));
    // QByteArray copies the encoded bytes, so the buffer that libvips allocated can be released
    // with g_free right after.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

// Made once per run: the images are the costly part to create.
const Fixture& fixture()
{
    // The benchmark library may call a benchmark function several times to settle its iteration
    // count; the static keeps those calls from building the images again.
    static const Fixture made = [] {
        ensureImageLibrary();
        // An unset, non-numeric, zero or negative value falls back to 800.
        const int edge = qEnvironmentVariableIntValue("QUORVANE_BENCH_IMAGE_EDGE") > 0
            ? qEnvironmentVariableIntValue("QUORVANE_BENCH_IMAGE_EDGE")
            : 800;
        Fixture f;
        f.project.id = QStringLiteral("bench-project");
        f.project.kind = ProjectKind::catalogue;
        f.project.projectName = QStringLiteral("Bench");
        f.project.locale = QStringLiteral("en");
        // A few distinct images, shared by several artworks, keep the set-up short.
        QList<QByteArray> distinct;
        for (int i = 0; i < 20; ++i)
            distinct.append(noiseJpeg(edge, edge * 3 / 4, i + 1));
        for (int i = 0; i < kArtworks; ++i) {
            Artwork artwork;
            artwork.id = QStringLiteral("artwork-%1").arg(i);
            artwork.title = QStringLiteral("Work %1").arg(i);
            // This is not a real path; the image bytes come from the callback given to
            // exportProject.
            artwork.imagePath = QStringLiteral("stored");
            artwork.sortIndex = i;
            f.snapshot.artworks.images.append(artwork);
            // With 20 distinct images, artworks 0, 20, 40 and so on share one, ten artworks to an
            // image.
            f.images.insert(artwork.id, distinct[i % distinct.size()]);
            f.imageBytes += distinct[i % distinct.size()].size();
        }
        // BM_ReadPackage reads this package, so it does not depend on BM_WritePackage having run.
        f.package = QuorvaneTransferService{}.exportProject(
            f.project, f.snapshot, {}, {}, {}, {},
            [&f](const Artwork& a) -> std::optional<QByteArray> { return f.images.value(a.id); });
        return f;
    }();
    return made;
}

void BM_WritePackage(benchmark::State& state)
{
    const Fixture& f = fixture();
    const OriginalMediaSource source = [&f](const Artwork& a) -> std::optional<QByteArray> { return f.images.value(a.id); };
    for (auto _ : state) {
        QByteArray bytes = QuorvaneTransferService{}.exportProject(f.project, f.snapshot, {}, {}, {}, {}, source);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.SetBytesProcessed(state.iterations() * f.imageBytes);
    state.counters["package_MB"] = double(f.package.size()) / 1e6;
}
// Real time also matters for the comparison: the zip tool works in a child process, whose
// processor time would not be counted here.
BENCHMARK(BM_WritePackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPackage(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        ImportedProjectPackage read = QuorvaneTransferService{}.importProject(f.package);
        benchmark::DoNotOptimize(read.mediaByArtworkId.size());
    }
    state.SetBytesProcessed(state.iterations() * f.imageBytes);
}
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same images as plain files, stored by the zip tool: the floor for a stored archive.
void BM_ZipStoreTool(benchmark::State& state)
{
    const Fixture& f = fixture();
    QTemporaryDir dir;
    const QString folder = dir.filePath("package");
    QDir().mkpath(folder + "/media/original");
    for (auto it = f.images.cbegin(); it != f.images.cend(); ++it) {
        QFile file(folder + "/media/original/" + it.key() + ".jpg");
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size()) {
            state.SkipWithError("cannot write the image files");
            return;
        }
    }
    for (auto _ : state) {
        // zip updates an archive that already exists, so the old one has to go for each iteration
        // to write a full archive.
        QFile::remove(dir.filePath("out.zip"));
        QProcess zip;
        zip.setWorkingDirectory(folder);
        // -0 stores without compression, and running inside the folder with "." keeps the
        // temporary path out of the entry names.
        zip.start("zip", {"-0", "-q", "-r", dir.filePath("out.zip"), "."});
        // This also fails when zip cannot be started or takes longer than two minutes.
        if (!zip.waitForFinished(120000) || zip.exitCode() != 0) {
            state.SkipWithError("zip -0 failed (is zip installed?)");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * f.imageBytes);
}
BENCHMARK(BM_ZipStoreTool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

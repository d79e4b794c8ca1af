// Web and print derivatives of twenty 24-megapixel JPEGs, against the same work done by
// libvips' own vipsthumbnail; and the thumbnail rasterizer on an A4 page, on the artwork
// page the thumbnail pipeline renders and on page 1 of a long CV.
#include "pdf/PdfRenders.h"
#include "rendering/ImageOptimizer.h"
#include "rendering/ThumbnailRasterizer.h"

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>

using namespace quorvane;

namespace {

// Files per run. It drives the generation loop and is also reported as the "images" counter, so a
// change here shows up in the results.
constexpr int kImageCount = 20;
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Twenty photo-like JPEGs made once per run: smooth gradients with noise, so that the
// encoder has real work to do.
struct SourceImages {
    // Owns the JPEG files on disk. They are deleted together with this object, so the entries in
    // paths are valid only while it lives.
    QTemporaryDir dir;
    QStringList paths;

    SourceImages()
    {
        // Has to come before the VImage calls below, since libvips must be started before its
        // operations are used.
        ensureImageLibrary();
        for (int i = 0; i < kImageCount; ++i) {
            // A two-band image holding each pixel's own coordinates: band 0 is x, band 1 is y. The
            // gradients below are arithmetic on these bands.
            vips::VImage x = vips::VImage::xyz(kWidth, kHeight);
            vips::VImage r = x[0] * (255.0 / kWidth);
            vips::VImage g = x[1] * (255.0 / kHeight);
            // The diagonal ramp wraps every 256 steps, and i * 300 shifts it so that the images
            // differ: the top left pixel starts at 0 for i = 0, at 44 for i = 1 and at 88 for i =
            // 2, before noise.
            vips::VImage b = (x[0] + x[1] + i * 300) % 256;
            vips::VImage noise = vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 12.0));
            // The single noise band is added to all three colour bands. The cast clips to 0..255,
            // so noise at the dark and bright ends saturates instead of wrapping round. The copy
            // changes no pixels; it only tags the bands as sRGB.
            vips::VImage rgb = (r.bandjoin(g).bandjoin(b) + noise).cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
            const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            // libvips evaluates lazily, so the pixels are computed here, while the file is being
            // encoded.
            rgb.jpegsave(path.toUtf8().constData(), vips::VImage::option()->set("Q", 90));
            paths << path;
        }
    }
};

// The images are generated on the first call and shared by the benchmarks after that. Call it once
// before timing anything, otherwise the first measurement includes making the files.
SourceImages& sources()
{
    static SourceImages images;
    return images;
}

// Returns the wall-clock seconds for both derivatives of every source, or -1 if a file cannot be
// opened. Reading from disk is inside the measured time, as it is for vipsthumbnail, which opens
// the files itself.
double deriveAll()
{
    const auto start = std::chrono::steady_clock::now();
    const ImageOptimizer optimizer;
    for (const QString& path : sources().paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        // One read serves both presets. The derivatives stay in memory and are not written out,
        // whereas vipsthumbnail writes its results to files.
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(optimizer.derive(bytes, ImageDerivativePreset::web()));
        benchmark::DoNotOptimize(optimizer.derive(bytes, ImageDerivativePreset::print()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// vipsthumbnail over the same files: one run per preset, shrinking only, metadata stripped.
double vipsthumbnailAll(const QString& program)
{
    // Created before the clock starts and removed only after the return value has been computed,
    // so neither step is timed.
    QTemporaryDir out;
    const auto start = std::chrono::steady_clock::now();
    const struct {
        const char* size;
        const char* suffix;
    } presets[] = {{"2000x2000>", "_web.jpg[Q=82,strip]"}, {"3000x3000>", "_print.jpg[Q=88,strip]"}};
    for (const auto& preset : presets) {
        // The arguments go to the program without a shell, so ">" and the brackets arrive
        // literally. vipsthumbnail replaces %s with the input's base name: photo_00.jpg becomes
        // photo_00_web.jpg in the output directory.
        QStringList args{QStringLiteral("-s"), QString::fromLatin1(preset.size), QStringLiteral("-o"),
                         out.filePath(QStringLiteral("%s") + QString::fromLatin1(preset.suffix))};
        args << sources().paths;
        if (QProcess::execute(program, args) != 0)
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DeriveWebAndPrint_Twenty24MP(benchmark::State& state)
{
    // Generates the files ahead of the loop, because deriveAll() starts its clock before it asks
    // for them.
    sources();
    for (auto _ : state) {
        const double seconds = deriveAll();
        if (seconds < 0) {
            // SkipWithError only marks the benchmark as failed; the loop has to be left
            // explicitly, hence the return.
            state.SkipWithError("a source could not be read");
            return;
        }
        // With UseManualTime this value is what gets reported, so each iteration has to set it.
        state.SetIterationTime(seconds);
    }
    state.counters["images"] = kImageCount;
}
BENCHMARK(BM_DeriveWebAndPrint_Twenty24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Vipsthumbnail_Twenty24MP(benchmark::State& state)
{
    // Empty when the program is not on the PATH. Checking first avoids generating images for a
    // benchmark that will be skipped.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (program.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed (package libvips-tools)");
        return;
    }
    sources();
    for (auto _ : state) {
        const double seconds = vipsthumbnailAll(program);
        if (seconds < 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_Vipsthumbnail_Twenty24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in one iteration, so the ratio compares runs made under the same machine load.
void BM_DeriveVersusVipsthumbnail_Ratio(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (program.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed (package libvips-tools)");
        return;
    }
    sources();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double a = deriveAll();
        const double b = vipsthumbnailAll(program);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        ours += a;
        theirs += b;
        // Only our own time becomes the reported iteration time; the other side appears in the
        // counters below.
        state.SetIterationTime(a);
    }
    state.counters["ours_s"] = ours / double(state.iterations());
    state.counters["vipsthumbnail_s"] = theirs / double(state.iterations());
    // A ratio of the totals, not a mean of the per-iteration ratios. Totals of 12 s and 10 s would
    // give 1.2; below 1 means deriveAll() was faster.
    state.counters["ratio_ours_to_vipsthumbnail"] = ours / theirs;
}
BENCHMARK(BM_DeriveVersusVipsthumbnail_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Cairo's write callback. It may be called many times for one document, so each chunk is appended
// to the QByteArray passed as closure.
cairo_status_t appendToByteArray(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// An A4 page like an artwork page: a large embedded photograph, a caption block and rules.
QByteArray a4Page()
{
    QByteArray pdf;
    // A4 in points: 210 mm / 25.4 * 72 = 595.28, and 297 mm gives 841.89. The surface keeps the
    // address of pdf, which must therefore outlive it.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToByteArray, &pdf, 595.28, 841.89);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_t* photo = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1600, 1200);
    unsigned char* data = cairo_image_surface_get_data(photo);
    const int stride = cairo_image_surface_get_stride(photo);
    for (int y = 0; y < 1200; ++y) {
        // The stride is in bytes and chosen by cairo, so the row is located on the byte pointer
        // before the cast to 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // Red follows x, green follows y, and blue is a fine XOR pattern. At x = 800, y = 600 the
        // values are 127, 127 and 376 & 0xFF = 120, giving 0x7F7F78.
        for (int x = 0; x < 1600; ++x)
            row[x] = (uint32_t(x * 255 / 1600) << 16) | (uint32_t(y * 255 / 1200) << 8) | uint32_t((x ^ y) & 0xFF);
    }
    // Cairo must be told that pixels were written behind its back before the surface is used as a
    // source.
    cairo_surface_mark_dirty(photo);
    cairo_save(cr);
    cairo_translate(cr, 60, 60);
    // 475.28 is the page width less two margins of 60. The photo becomes 356.46 points high and
    // ends at about 416, clear of the text at 460. The surrounding save and restore keep this
    // scale away from the text.
    cairo_scale(cr, 475.28 / 1600, 475.28 / 1600);
    cairo_set_source_surface(cr, photo, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(photo);
    cairo_select_font_face(cr, "Inter", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    for (int line = 0; line < 20; ++line) {
        cairo_move_to(cr, 60, 460 + line * 14);
        cairo_show_text(cr, "Untitled (study in blue), 2024, oil on canvas, 120 x 90 cm");
    }
    cairo_rectangle(cr, 60, 780, 475.28, 0.5);
    cairo_fill(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the document through the callback, so pdf is complete only
    // after this and must not be returned earlier.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

void BM_RasterizeA4Thumbnail(benchmark::State& state)
{
    const QByteArray pdf = a4Page();
    qint64 bytes = 0;
    for (auto _ : state) {
        std::optional<PdfThumbRasterizedResult> result = encodeThumbnailImage(pdf, 600, 0.72);
        if (!result) {
            state.SkipWithError("rasterization failed");
            return;
        }
        // Overwritten on each pass, so the counter shows the size from the last iteration.
        bytes = result->encodedData.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["thumbnail_bytes"] = double(bytes);
}
BENCHMARK(BM_RasterizeA4Thumbnail)->Unit(benchmark::kMillisecond);

// Shared loop for the renderer-made documents. The caller builds the PDF as an argument, so that
// work is finished before timing begins. The encoding arguments match those of
// BM_RasterizeA4Thumbnail, which keeps the results comparable.
void rasterize(benchmark::State& state, const QByteArray& pdf)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        std::optional<PdfThumbRasterizedResult> result = encodeThumbnailImage(pdf, 600, 0.72);
        if (!result) {
            state.SkipWithError("rasterization failed");
            return;
        }
        bytes = result->encodedData.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pdf_KB"] = double(pdf.size()) / 1e3;
    state.counters["thumbnail_bytes"] = double(bytes);
}

// The artwork page as the artwork thumbnail renders it: A4, the artwork alone with its
// caption and text, its 1600-pixel web image embedded.
QByteArray portfolioArtworkPage()
{
    // The coordinate bands scaled by 0.12 peak near 192 and 144, so they fit in a byte; the
    // constant 160 is joined as the third band.
    const vips::VImage field = (vips::VImage::xyz(1600, 1200) * 0.12).bandjoin(160).cast(VIPS_FORMAT_UCHAR);
    const QByteArray jpeg = [&] {
        void* buffer = nullptr;
        size_t size = 0;
        field.write_to_buffer(".jpg", &buffer, &size, vips::VImage::option()->set("Q", 85));
        // The buffer is allocated by libvips and owned by the caller, so it is copied before being
        // freed with g_free.
        QByteArray out(static_cast<const char*>(buffer), qsizetype(size));
        g_free(buffer);
        return out;
    }();
    Artwork artwork;
    artwork.id = QStringLiteral("ART-01");
    artwork.title = QStringLiteral("Tideline, winter study");
    artwork.medium = QStringLiteral("Oil and cold wax on linen");
    artwork.year = QStringLiteral("2023");
    artwork.artworkWidth = QStringLiteral("120");
    artwork.artworkHeight = QStringLiteral("90");
    artwork.artworkText = QStringLiteral("Painted over two winters from drawings made on the flats at low tide.");
    artwork.imagePath = QStringLiteral("sqlite-media://ART-01");
    // Pixel size of the JPEG generated above; keep the two in step.
    artwork.width = 1600;
    artwork.height = 1200;
    ArtworksData artworks;
    artworks.layoutMode = ArtworkLayoutMode::artworkText;
    artworks.images = {artwork};
    PortfolioPdfRenderer renderer;
    renderer.labels.locale = QStringLiteral("en");
    renderer.labels.scope = QStringLiteral("portfolio");
    renderer.imagePreparationPolicy =
        PortfolioPdfRenderer::ImagePreparationPolicy::forQuality(ExportImageQuality::webOptimized);
    // Hands back the same JPEG whichever artwork is asked for. The lambda holds its own copy of
    // the byte array.
    renderer.imageDataForArtwork = [jpeg](const Artwork&) -> std::optional<QByteArray> { return jpeg; };
    ExportOptions options;
    // Switches the four text sections off, leaving the artwork.
    options.includeCV = options.includeBiography = options.includeStatement = options.includeProjectStatement = false;
    ArtistDetails details;
    details.firstName = QStringLiteral("Maren");
    details.lastName = QStringLiteral("Ostergaard");
    return renderPortfolioPdf(renderer, false, PortfolioContent{details, std::nullopt, options, {}, CVData{}, artworks})
        .data;
}

// A CV of some sixty entries over several pages; the thumbnail shows page 1.
QByteArray cvDocument()
{
    ArtistDetails details;
    details.firstName = QStringLiteral("Maren");
    details.lastName = QStringLiteral("Ostergaard");
    details.currentCity = QStringLiteral("Paris");
    details.email = QStringLiteral("studio@example.org");
    details.website = QStringLiteral("www.example.org");
    CVData cv;
    // Years run from 2024 down to 2005 with three entries each, 60 in all; the education entry
    // below makes 61.
    for (int i = 0; i < 20; ++i) {
        const QString year = QString::number(2024 - i);
        cv.soloExhibitions.append(CVEntry{{QStringLiteral("year"), year},
                                          {QStringLiteral("title"), QStringLiteral("Tidelines %1").arg(i + 1)},
                                          {QStringLiteral("venue"), QStringLiteral("Galerie du Nord")},
                                          {QStringLiteral("place"), QStringLiteral("Copenhagen")}});
        cv.groupExhibitions.append(CVEntry{{QStringLiteral("year"), year},
                                           {QStringLiteral("title"), QStringLiteral("Salt and Light %1").arg(i + 1)},
                                           {QStringLiteral("venue"), QStringLiteral("Kunsthal Aarhus")},
                                           {QStringLiteral("place"), QStringLiteral("Aarhus")}});
        cv.press.append(CVEntry{{QStringLiteral("year"), year},
                                {QStringLiteral("title"), QStringLiteral("Review of the season, part %1").arg(i + 1)},
                                {QStringLiteral("publication"), QStringLiteral("Kunstavisen")}});
    }
    cv.education.append(CVEntry{{QStringLiteral("year"), QStringLiteral("2013")},
                                {QStringLiteral("majorDegree"), QStringLiteral("DNSAP, with honours")},
                                {QStringLiteral("institution"), QStringLiteral("Beaux-Arts de Paris")},
                                {QStringLiteral("place"), QStringLiteral("Paris")}});
    CvPdfRenderer renderer;
    renderer.labels.locale = QStringLiteral("en");
    return renderCvPdf(renderer, PdfFormat::a4, details, cv).data;
}

void BM_RasterizeA4PortfolioArtworkPage(benchmark::State& state)
{
    rasterize(state, portfolioArtworkPage());
}
BENCHMARK(BM_RasterizeA4PortfolioArtworkPage)->Unit(benchmark::kMillisecond);

void BM_RasterizeCvFirstPage(benchmark::State& state)
{
    rasterize(state, cvDocument());
}
BENCHMARK(BM_RasterizeCvFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Created first, so that the Qt application object exists while the benchmarks use Qt classes
    // such as QProcess.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

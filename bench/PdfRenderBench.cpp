// Portfolio of 15 artworks from 24-megapixel JPEGs, in web and in print quality, and a
// three-page CV. The pictures are made once per process with libvips.
#include "SampleProject.h"

#include "pdf/PdfRenders.h"

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// Times PDF rendering of one sample project: the whole portfolio at two image qualities, and a
// lengthened CV. All benchmarks share the project built on the first call here, so that cost falls
// before a timed loop, even when the CV benchmark runs alone. The two portfolio benchmarks differ
// only in the quality they pass to renderPortfolio.
const test::SampleProject& project()
{
    // 6000 x 4000 = 24 megapixels on the long edge of every picture.
    static const test::SampleProject p = test::makeSampleProject(15, 6000, 90);
    return p;
}

void renderPortfolio(benchmark::State& state, ExportImageQuality quality)
{
    const test::SampleProject& p = project();
    PortfolioPdfRenderer renderer;
    renderer.labels.locale = QStringLiteral("en");
    renderer.labels.scope = QStringLiteral("portfolio");
    // The quality goes in twice, here for preparing the pictures and below in the export options;
    // both must agree.
    renderer.imagePreparationPolicy = PortfolioPdfRenderer::ImagePreparationPolicy::forQuality(quality);
    renderer.imageDataForArtwork = [&p](const Artwork& a) -> std::optional<QByteArray> { return p.images.value(a.id); };
    ExportOptions options;
    options.includeProjectStatement = true;
    options.includeTableOfContents = true;
    options.imageQuality = quality;
    // Declared outside the loop so that the size of the last render can be reported after it.
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PdfRenderResult r = renderPortfolioPdf(
            renderer, true,
            PortfolioContent{p.details, p.title, options,
                             {{SaveSection::projectStatement, p.projectStatement}, {SaveSection::statement, p.statement}, {SaveSection::bio, p.biography}}, p.cv, p.artworks});
        bytes = r.data.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_MB"] = double(bytes) / 1e6;
}

void BM_PortfolioWeb(benchmark::State& state)
{
    renderPortfolio(state, ExportImageQuality::webOptimized);
}
void BM_PortfolioPrint(benchmark::State& state)
{
    renderPortfolio(state, ExportImageQuality::printQuality);
}

void BM_CvThreePages(benchmark::State& state)
{
    const test::SampleProject& p = project();
    // A copy, because the shared project must stay unchanged for the other benchmarks.
    CVData cv = p.cv;
    cv.groupExhibitions += p.cv.groupExhibitions;  // runs to a third page
    // The list is now three times its original length: 10 entries would become 20, then 30.
    cv.groupExhibitions += p.cv.groupExhibitions;
    CvPdfRenderer renderer;
    renderer.labels.locale = QStringLiteral("en");
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PdfRenderResult r = renderCvPdf(renderer, PdfFormat::a4, p.details, cv);
        bytes = r.data.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_KB"] = double(bytes) / 1e3;
}

}  // namespace

// A fixed count keeps these slow renders from being repeated until the library's minimum time is
// reached.
BENCHMARK(BM_PortfolioWeb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PortfolioPrint)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CvThreePages)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// A biography of 10,000 to 40,000 characters in Japanese, Chinese, Persian and English,
// rendered as its PDF: the time grows with the length of the text, not its square. And a
// portfolio with three texts of 20,000 characters, laid out twice for its contents.
#include "pdf/PdfRenders.h"

#include <benchmark/benchmark.h>

#include <array>

using namespace quorvane;

namespace {

// Renders long generated texts as PDFs in four scripts and times the rendering. Both benchmarks
// take a script number as their first argument, have textOf build the text before the timed loop,
// and then render the same text in each iteration. The enumerators serve as array indexes for the
// text units and for the result labels, so the three lists must keep the same order.
enum Script { japanese, chinese, persian, english };

QString textOf(Script script, int characters)
{
    // Indexed by Script. The units mix Latin words or names into the other scripts.
    static const QString units[] = {
        QStringLiteral("二〇一九年、彼女はデュッセルドルフのKunstvereinで個展を開き、作品はMuseumに収蔵された。"),
        QStringLiteral("她于2021年在柏林的Kunsthalle举办个展，作品被多家美术馆收藏，并获得Stipendium奖学金。"),
        QStringLiteral("هنرمند در تهران و Berlin زندگی می‌کند و از سال ۱۳۹۸ آثارش را در Kunsthalle Basel نمایش داده است. "),
        QStringLiteral("The artist lives in Berlin and has shown her work at the Kunsthalle Basel since 2019. ")};
    QString text;
    // Whole units are appended until the text is long enough, then the surplus is cut. The English
    // unit has 86 characters, so 10,000 need 117 copies (10,062) and lose the last 62.
    while (text.size() < characters)
        text += units[script];
    text.truncate(characters);
    return text;
}

void BM_LongBiography(benchmark::State& state)
{
    const QString text = textOf(Script(state.range(0)), int(state.range(1)));
    const PdfStrings labels{QStringLiteral("en"), QStringLiteral("bio"), {}};
    for (auto _ : state) {
        const PdfRenderResult r = renderBiographyPdf(PDFStyle{}, labels, PdfFormat::a4, text);
        benchmark::DoNotOptimize(r.data.size());
    }
    state.SetLabel(std::array{"japanese", "chinese", "persian", "english"}[state.range(0)]);
}

void BM_PortfolioOfThreeLongTexts(benchmark::State& state)
{
    const QString text = textOf(Script(state.range(0)), 20000);
    PortfolioPdfRenderer renderer;
    renderer.labels = PdfStrings{QStringLiteral("en"), QStringLiteral("portfolio"), {}};
    ExportOptions options;
    // With no CV and an empty artwork list, the three long texts make up the bulk of the work.
    options.includeCV = false;
    options.includeProjectStatement = true;
    options.includeTableOfContents = true;
    const PortfolioContent content{{}, {}, options,
                                   {{SaveSection::projectStatement, text}, {SaveSection::statement, text},
                                    {SaveSection::bio, text}},
                                   {}, {}};
    for (auto _ : state) {
        const PdfRenderResult r = renderPortfolioPdf(renderer, true, content);
        benchmark::DoNotOptimize(r.data.size());
    }
    state.SetLabel(std::array{"japanese", "chinese", "persian", "english"}[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_LongBiography)
    ->ArgsProduct({{japanese, chinese, persian, english}, {10000, 20000, 40000}})
    ->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so this runs 0 to 3, one run per script.
BENCHMARK(BM_PortfolioOfThreeLongTexts)->DenseRange(japanese, english)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

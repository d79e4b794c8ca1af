// Cleaning what the artist types and pastes, on the interface thread: the markup clean of a
// long paste full of script, style, comment or declaration openings without their end or of
// other adversarial markup, the web CV's clean of the same, and a paste far beyond the limit.
// All should grow linearly with the length.

#include "store/StoreEditing.h"
#include "store/StoreTypes.h"
#include "webcv/WebCVTextNormalization.h"

#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

void stripUnclosedOpenings(benchmark::State& state, const QString& piece)
{
    const QString text = piece.repeated(state.range(0) / piece.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(stripHTML(text));
    state.SetComplexityN(state.range(0));
}

// Repeated pieces and one ">" at the end, so that every "<" before it is read as markup.
QString adversarial(const QString& piece, qsizetype length)
{
    return piece.repeated(length / piece.size()) + QLatin1Char('>');
}

void stripAdversarial(benchmark::State& state, const QString& piece)
{
    const QString text = adversarial(piece, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(stripHTML(text));
    state.SetComplexityN(state.range(0));
}

void webCVAdversarial(benchmark::State& state, const QString& piece)
{
    const QString text = adversarial(piece, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(webCVPlainText(text, true));
    state.SetComplexityN(state.range(0));
}

// A paste of `length` characters of markup into a biography: the editor cleans the pasted
// stretch, the store cuts the text to its limit.
void pasteBeyondTheLimit(benchmark::State& state)
{
    const QString stored = QStringLiteral("Born by the sea.");
    const QString shown = stored + QStringLiteral("<b>x</b>").repeated(state.range(0) / 8);
    for (auto _ : state) {
        const TypedStretchClean clean =
            typedStretchClean(shown, stored.size(), shown.size(), true, [](qsizetype) { return true; });
        benchmark::DoNotOptimize(longTextAsStored(shown.left(clean.begin) + clean.cleaned));
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK_CAPTURE(stripUnclosedOpenings, scripts, QStringLiteral("<script>a"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, styles, QStringLiteral("<style x"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, comments, QStringLiteral("<!--a"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, declarations, QStringLiteral("<!a "))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
// From 20,000 characters to a million (1 MB of ASCII).
#define QUORVANE_ADVERSARIAL(function, name, piece) \
    BENCHMARK_CAPTURE(function, name, QStringLiteral(piece)) \
        ->Arg(20'000)->Arg(100'000)->Arg(500'000)->Arg(1'000'000) \
        ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond)
QUORVANE_ADVERSARIAL(stripAdversarial, closedTags, "<b>x</b>");
QUORVANE_ADVERSARIAL(stripAdversarial, attributes, "<a href=\"u\" title='t' x=y>");
QUORVANE_ADVERSARIAL(stripAdversarial, unclosedQuotes, "<a x=\"");
QUORVANE_ADVERSARIAL(stripAdversarial, alternatingQuotes, "<a x=\"<b y='");
QUORVANE_ADVERSARIAL(stripAdversarial, loneLessThan, "<");
QUORVANE_ADVERSARIAL(stripAdversarial, loneGreaterThan, "a > b ");
QUORVANE_ADVERSARIAL(stripAdversarial, unclosedEndTags, "</a </b ");
QUORVANE_ADVERSARIAL(stripAdversarial, guillemets, "\u2039");
QUORVANE_ADVERSARIAL(webCVAdversarial, closedTags, "<b>x</b>");
QUORVANE_ADVERSARIAL(webCVAdversarial, loneLessThan, "<");
QUORVANE_ADVERSARIAL(webCVAdversarial, unclosedEndTags, "</a </b ");
BENCHMARK(pasteBeyondTheLimit)
    ->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

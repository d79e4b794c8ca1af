// Cleaning what the artist types and pastes, on the interface thread: the markup clean of a
// long paste full of script, style, comment or declaration openings without their end, and
// the clean of an edit that changed several stretches of a long text. Both should grow
// linearly with the length.

#include "store/StoreEditing.h"
#include "store/StoreTypes.h"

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

// A text of `length` characters with entities that a second clean would decode, edited at
// both ends and in the middle in one commit.
void cleanSeveralStretches(benchmark::State& state)
{
    const QString stored = QStringLiteral("Tom &amp; Jerry ").repeated(state.range(0) / 16);
    QString typed = stored;
    typed.insert(typed.size() / 2, QStringLiteral("<i>middle</i>"));
    typed.prepend(QStringLiteral("<b>The</b> "));
    typed.append(QStringLiteral(" 2"));
    for (auto _ : state)
        benchmark::DoNotOptimize(cleanLongTextEdit(stored, typed));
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
BENCHMARK(cleanSeveralStretches)
    ->RangeMultiplier(4)->Range(1'000, 64'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Cleaning what the artist types and pastes, on the interface thread: the markup clean of a
// long paste full of script, style, comment or declaration openings without their end. It
// should grow linearly with the length.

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

}  // namespace

BENCHMARK_CAPTURE(stripUnclosedOpenings, scripts, QStringLiteral("<script>a"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, styles, QStringLiteral("<style x"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, comments, QStringLiteral("<!--a"))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stripUnclosedOpenings, declarations, QStringLiteral("<!a "))
    ->RangeMultiplier(4)->Range(100'000, 1'600'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

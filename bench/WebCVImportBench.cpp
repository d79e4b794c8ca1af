// Planning web CV files up to the 10 MiB limit, the hostile ones included: each should
// take about a second at most. The "peakRSS_MB" counter is the process's peak resident
// size so far: run one benchmark per process (--benchmark_filter) to read it per file.

#include "WebCVTestFiles.h"
#include "webcv/WebCVImportPlanning.h"
#include "webcv/WebCVReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace quorvane;

namespace {

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void plan(benchmark::State& state, const QByteArray& file)
{
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(makeWebCVImportPlan(file, ArtistDetails{}, CVData{}, 2025));
        } catch (const WebCVImportError&) {
            // Refused files count too: refusing must be as quick.
        }
    }
    state.SetBytesProcessed(state.iterations() * file.size());
    state.counters["peakRSS_MB"] = peakResidentMegabytes();
}

// A realistic CV at the entry bound: every section filled with entries of ordinary text.
QByteArray entriesAtTheBound()
{
    QStringList entries;
    for (int i = 0; i < kWebCVMaximumEntries; ++i) {
        entries.append(QStringLiteral(R"({"year":"%1","title":"Exhibition <b>number</b> %2 &amp; more",)"
                                      R"("venue":"Kunsthalle","place":"Basel","country":"Switzerland"})")
                           .arg(1990 + i % 30)
                           .arg(i));
    }
    return test::webCVFile(QStringLiteral("{}"),
                           test::webCVObject({{"groupExhibitions", "[" + entries.join(",") + "]"}}));
}

// The most unknown keys the bound lets through in one entry, and metadata filling the rest.
QByteArray keysAtTheBound()
{
    QStringList keys;
    for (int i = 0; i < kWebCVMaximumKeptValues - 100; ++i)
        keys.append(QStringLiteral(R"("k%1":"x")").arg(i));
    QByteArray file = test::webCVFile(QStringLiteral("{}"),
                                      test::webCVObject({{"press", "[{" + keys.join(",") + "}]"}}),
                                      {{"metadata", R"({"m":"@"})"}});
    return file.replace("@", QByteArray(kWebCVMaximumFileSize - file.size() - 1, 'x'));
}

// One multi-line field of nothing but the given JSON text repeated up to the limit.
QByteArray fieldOf(const QByteArray& piece)
{
    QByteArray file = test::webCVFile(QStringLiteral("{\"address\":\"@\"}"));
    return file.replace("@", piece.repeated((kWebCVMaximumFileSize - file.size()) / piece.size()));
}

}  // namespace

BENCHMARK_CAPTURE(plan, lineBreaks10MiB, fieldOf("\\n"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, tagOpenings10MiB, fieldOf("<br <p"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, emptyEntries10MiB, test::webCVEmptyEntriesFile(kWebCVMaximumFileSize))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, styleTags2MB, test::webCVStyleTagsFile(2'000'000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, styleTags10MiB, test::webCVStyleTagsFile(kWebCVMaximumFileSize))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, entriesAtTheBound, entriesAtTheBound())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan, unknownKeysAtTheBound, keysAtTheBound())->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

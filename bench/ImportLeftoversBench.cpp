// The start's clean-up after a kill during a large import: every artwork of the import left
// its original, its web image and its mark, and no record names any of them.

#include "storage/FilesMediaStore.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace quorvane;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
}

void BM_RemoveImportLeftovers(benchmark::State& state)
{
    const int marks = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<QTemporaryDir> dir(std::in_place);
        const FilesMediaStore media(dir->filePath(QStringLiteral("media")));
        for (int i = 0; i < marks; ++i) {
            const QString id = QStringLiteral("artwork-%1").arg(i, 5, 10, QLatin1Char('0'));
            media.markPlacedOriginal(id);
            touch(media.directory() + QLatin1Char('/') + id + QStringLiteral("_orig.jpg"));
            touch(media.directory() + QLatin1Char('/') + id + QStringLiteral("_web_v1.jpg"));
        }
        state.ResumeTiming();
        media.removeImportLeftovers([](const QString&) { return false; });
        state.PauseTiming();
        const qsizetype left = QDir(media.directory()).entryList(QDir::Files | QDir::Hidden).size();
        if (left != 0)
            state.SkipWithError("files were left");
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["marks"] = marks;
}

}  // namespace

BENCHMARK(BM_RemoveImportLeftovers)->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

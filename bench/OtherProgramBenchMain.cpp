// The main of the benchmarks that run beside another program holding the database: that
// program is the benchmark's own executable started again.

#include "common/OtherProgram.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    if (const int code = quorvane::test::runDatabaseHolderIfAsked(); code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

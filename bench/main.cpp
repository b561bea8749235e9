// The benchmark program: Google Benchmark's own main, which then fails when a
// real-data benchmark measured less than the real DATA folder holds.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "real_data.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (zelvane::bench::real_data_failed()) {
        std::fprintf(stderr, "zelvane_bench: a real-data benchmark measured too small a patch\n");
        return 1;
    }
    return 0;
}

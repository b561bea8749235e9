// Reading and writing a full liveset of 250 patches laid out like the unit's
// own: every block of the liveset block table at its full length. The
// figures that matter are per patch.

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "files/tsl.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

constexpr int PATCHES = 250;

std::vector<files::tsl::LivesetRow> liveset_rows() {
    std::vector<files::tsl::LivesetRow> rows(PATCHES);
    for (int p = 0; p < PATCHES; ++p) {
        files::tsl::ParamSet ps = files::tsl::full_param_set(nullptr);
        int k = p;
        for (auto& [name, values] : ps)
            for (auto& v : values) v = files::tsl::hex_byte((k += 13) & 0x7F);
        files::tsl::set_patch_name(ps, "Patch " + std::to_string(p + 1));
        rows[p].param_set = std::move(ps);
        rows[p].memo = p % 10 ? "" : "memo do patch " + std::to_string(p);
    }
    return rows;
}

const fs::path& liveset_file() {
    static const fs::path file = [] {
        const fs::path f = fs::temp_directory_path() / "zelvane-bench-liveset.tsl";
        files::tsl::write_liveset(f, "Bench", liveset_rows());
        return f;
    }();
    return file;
}

// Microseconds per patch (the counter is an inverted rate over patches / 1e6).
void per_patch(benchmark::State& state) {
    state.counters["us_per_patch"] =
        benchmark::Counter(double(PATCHES) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_kB"] = double(fs::file_size(liveset_file())) / 1024.0;
}

// The library's read: checks, then every row completed to the block table.
void BM_LivesetReadFull(benchmark::State& state) {
    const fs::path file = liveset_file();
    for (auto _ : state) {
        auto liveset = files::tsl::read_liveset_full(file);
        benchmark::DoNotOptimize(liveset);
    }
    per_patch(state);
}
BENCHMARK(BM_LivesetReadFull)->Unit(benchmark::kMillisecond);

// The document half of the patch-level read: checks only.
void BM_LivesetReadRows(benchmark::State& state) {
    const fs::path file = liveset_file();
    for (auto _ : state) {
        auto liveset = files::tsl::_read_rows_for_patches(file);
        benchmark::DoNotOptimize(liveset);
    }
    per_patch(state);
}
BENCHMARK(BM_LivesetReadRows)->Unit(benchmark::kMillisecond);

// Text, temporary file, sync and rename.
void BM_LivesetWrite(benchmark::State& state) {
    const auto rows = liveset_rows();
    const fs::path out = fs::temp_directory_path() / "zelvane-bench-liveset-out.tsl";
    for (auto _ : state) files::tsl::write_liveset(out, "Bench", rows);
    per_patch(state);
}
BENCHMARK(BM_LivesetWrite)->Unit(benchmark::kMillisecond);

}  // namespace

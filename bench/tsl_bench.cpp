// Reading and writing a full liveset of 250 patches, each laid out like the
// unit's own (every block of the liveset block table at its full length).
// The figures that matter are per patch.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "tsl.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

constexpr int PATCHES = 250;

// Block sizes of a GT-1000 patch, roughly: a few large blocks and many small.
std::vector<std::pair<std::string, int>> patch_layout() {
    std::vector<std::pair<std::string, int>> layout = {{"User_patch%common", 96},
                                                       {"User_patch%efct", 124},
                                                       {"User_patch%efctB", 40},
                                                       {"User_patch%mstDelay", 48},
                                                       {"User_patch%stompBox", 104}};
    for (int i = 0; i < 60; ++i) layout.emplace_back("User_patch2%block" + std::to_string(i), 44);
    for (int i = 0; i < 16; ++i)
        layout.emplace_back("User_patch%assign" + std::to_string(i + 1), 64);
    return layout;
}

std::vector<tsl::LivesetRow> liveset_rows() {
    std::vector<tsl::LivesetRow> rows(PATCHES);
    char buf[4];
    for (int p = 0; p < PATCHES; ++p) {
        rows[p].memo = p % 10 ? "" : "memo do patch " + std::to_string(p);
        for (const auto& [name, size] : patch_layout()) {
            std::vector<std::string> values;
            for (int i = 0; i < size; ++i) {
                std::snprintf(buf, sizeof buf, "%02X", (p * 7 + i * 13) & 0x7F);
                values.emplace_back(buf);
            }
            rows[p].param_set.insert_or_assign(name, std::move(values));
        }
    }
    return rows;
}

const fs::path& liveset_file() {
    static const fs::path file = [] {
        const fs::path f = fs::temp_directory_path() / "zelvane-bench-liveset.tsl";
        tsl::write_liveset(f, "Bench", liveset_rows());
        return f;
    }();
    return file;
}

void per_patch(benchmark::State& state) {
    state.counters["us_per_patch"] =
        benchmark::Counter(double(PATCHES) * double(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["file_kB"] = double(fs::file_size(liveset_file())) / 1024.0;
}

void BM_LivesetRead(benchmark::State& state) {
    const fs::path file = liveset_file();
    for (auto _ : state) {
        auto liveset = tsl::_read_rows_for_patches(file);
        benchmark::DoNotOptimize(liveset);
    }
    per_patch(state);
}
BENCHMARK(BM_LivesetRead)->Unit(benchmark::kMillisecond);

void BM_LivesetWrite(benchmark::State& state) {
    const auto rows = liveset_rows();
    const fs::path out = fs::temp_directory_path() / "zelvane-bench-liveset-out.tsl";
    for (auto _ : state) tsl::write_liveset(out, "Bench", rows);
    per_patch(state);
}
BENCHMARK(BM_LivesetWrite)->Unit(benchmark::kMillisecond);

}  // namespace

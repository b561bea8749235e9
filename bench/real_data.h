#pragma once

// Benchmarks that measure the real DATA folder: they take it through the one
// guard (every table built afresh from it, whatever ran before), and check
// that what they measured has the real folder's size. A benchmark that sees a
// smaller patch measures the wrong thing; it fails loudly, and the benchmark
// program then exits with an error.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

#include "params/spec.h"
#include "support/data_guard.h"

namespace zelvane::bench {

// The blocks of a whole patch of the real DATA folder, at the least, and the
// blocks of its parameter database (the test fixtures hold a few dozen).
inline constexpr std::size_t REAL_PATCH_BLOCKS = 180;
inline constexpr std::size_t REAL_DATABASE_BLOCKS = 60;

// Set when a real-data check failed; the program's main reads it.
inline std::atomic<bool>& real_data_failed() {
    static std::atomic<bool> failed{false};
    return failed;
}

class RealData {
public:
    // Builds the parameter database at once: some tables (the instance
    // counts) are complete only once it exists.
    RealData() : data_(std::filesystem::path(ZELVANE_SOURCE_DIR) / "data") {
        params::spec::load_spec();
    }

private:
    testsupport::ScopedData data_;
};

inline void fail_real_data(benchmark::State& state, const std::string& why) {
    real_data_failed() = true;
    state.SkipWithError(why.c_str());
}

// Fails the benchmark (and the program) unless the parameter database in use
// is the real folder's.
inline void check_real_database(benchmark::State& state) {
    const std::size_t blocks = params::spec::load_spec().size();
    state.counters["database_blocks"] = double(blocks);
    if (blocks < REAL_DATABASE_BLOCKS)
        fail_real_data(state, "a real-data benchmark ran on a database of " +
                                  std::to_string(blocks) + " blocks");
}

// Reports the blocks measured and fails the benchmark (and the program) when
// there are fewer than a real patch has.
inline void check_real_patch(benchmark::State& state, std::size_t blocks) {
    state.counters["blocks"] = double(blocks);
    if (blocks >= REAL_PATCH_BLOCKS) return;
    fail_real_data(state, "a real-data benchmark read " + std::to_string(blocks) +
                              " blocks, fewer than the real patch's " +
                              std::to_string(REAL_PATCH_BLOCKS));
}

}  // namespace zelvane::bench

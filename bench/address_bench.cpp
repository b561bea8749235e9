// The address lookups that run for every block of every patch read or written
// and for every parameter write, over the tests' address fixture.

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "util/paths.h"

namespace {

namespace address = zelvane::params::address;
namespace models = zelvane::params::models;

void use_fixture() {
    static const bool done = [] {
        zelvane::util::paths::set_data_dir_for_tests(std::filesystem::path(ZELVANE_SOURCE_DIR) /
                                                     "tests/fixtures/data_address");
        zelvane::params::spec::testing::reset_database();
        address::testing::reset();
        models::testing::reset();
        return true;
    }();
    (void)done;
}

// has_address + block_address for every located block instance, in a user slot.
void BM_BlockAddress(benchmark::State& state) {
    use_fixture();
    std::vector<address::BlockInstance> keys;
    for (const auto& [key, loc] : address::block_locations()) keys.push_back(key);
    for (auto _ : state)
        for (const auto& k : keys)
            if (address::has_address(k.block, k.inst))
                benchmark::DoNotOptimize(address::block_address(k.block, k.inst, 125));
    state.counters["ns_per_block"] =
        benchmark::Counter(double(keys.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlockAddress);

// Everything a single parameter write needs: its address and its value bytes.
void BM_ParamWrite(benchmark::State& state) {
    use_fixture();
    const auto& time = zelvane::params::spec::load_spec().at("PatchMstDelay").at("TIME");
    std::int64_t raw = 0;
    for (auto _ : state) {
        const address::Address at =
            address::block_address("PatchMstDelay") + address::param_offset(time);
        benchmark::DoNotOptimize(at);
        benchmark::DoNotOptimize(address::encode(time, raw++ & 0xFFF));
    }
    state.counters["ns_per_write"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParamWrite);

// The simulated unit tests each written byte against the GT-1000-only set.
void BM_Gt1000OnlyLookup(benchmark::State& state) {
    use_fixture();
    const auto& set = models::gt1000_only_addresses();
    const address::Address base = address::block_address("PatchFx", 1);
    for (auto _ : state)
        for (address::Address a = base; a < base + 1024; ++a)
            benchmark::DoNotOptimize(set.contains(a));
    state.counters["ns_per_byte"] =
        benchmark::Counter(1024.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Gt1000OnlyLookup);

}  // namespace

// The address lookups that run for every block of every patch read or written
// and for every parameter write, over the tests' address fixture.

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "params/address.h"
#include "params/models.h"
#include "params/spec.h"
#include "support/data_guard.h"

namespace {

namespace address = zelvane::params::address;
namespace models = zelvane::params::models;

// The DATA folder of the tests' address fixture, for one benchmark run; its
// tables are built before the timed loop by the first lookup.
class AddressFixture {
public:
    AddressFixture()
        : data_(std::filesystem::path(ZELVANE_SOURCE_DIR) / "tests/fixtures/data_address") {}

private:
    zelvane::testsupport::ScopedData data_;
};

// has_address + block_address for every located block instance, in a user slot.
void BM_BlockAddress(benchmark::State& state) {
    const AddressFixture fixture;
    std::vector<address::BlockInstance> keys;
    for (const auto& [key, loc] : address::block_locations()) keys.push_back(key);
    for (const auto& k : keys)
        if (address::has_address(k.block, k.inst)) address::block_address(k.block, k.inst, 125);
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
    const AddressFixture fixture;
    const auto& time = zelvane::params::spec::load_spec().at("PatchMstDelay").at("TIME");
    address::block_address("PatchMstDelay");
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
    const AddressFixture fixture;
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

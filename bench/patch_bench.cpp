// Whole-patch reads through the session against the simulated unit holding
// the INIT patch, on the real DATA folder: the CPU time of one read_patch
// (requests, replies, decoding of every block into display values), with the
// requests and bytes each read puts on the link.
//   full:  one request at a time, every FX type sub-block (USB, simulator)
//   light: pipelined, only the sub-blocks the FX types use (Bluetooth LE)

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "counting_link.h"
#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "files/tsl.h"
#include "real_data.h"

namespace {

using namespace zelvane::device;

using zelvane::bench::CountingLink;

void read_patches(benchmark::State& state, bool light, int pipeline) {
    const zelvane::bench::RealData data;
    auto sim = std::make_shared<GT1000Simulator>();
    zelvane::files::tsl::_init_memory(*sim);
    auto link = std::make_shared<CountingLink>(sim);
    GT1000 session(link, 0.5);
    session.pipeline = pipeline;
    // The first read builds the tables kept for the program's life.
    std::size_t blocks = 0, values = 0;
    const Patch first = session.read_patch("temp", light);
    for (const auto& [key, block] : first.blocks) values += block.size();
    link->reset();
    for (auto _ : state) {
        const Patch p = session.read_patch("temp", light);
        blocks = p.blocks.size();
        benchmark::DoNotOptimize(blocks);
    }
    const double n = double(state.iterations());
    // A light read leaves the unused FX sub-blocks out by design.
    if (light) {
        state.counters["blocks"] = double(blocks);
        zelvane::bench::check_real_database(state);
    } else {
        zelvane::bench::check_real_patch(state, blocks);
    }
    state.counters["values"] = double(values);
    state.counters["requests_per_patch"] = double(link->requests) / n;
    state.counters["sent_bytes_per_patch"] = double(link->sent_bytes) / n;
    state.counters["received_bytes_per_patch"] = double(link->received_bytes) / n;
    state.SetItemsProcessed(state.iterations());
}

void BM_ReadPatchFull(benchmark::State& state) {
    read_patches(state, false, 0);
}
BENCHMARK(BM_ReadPatchFull)->Unit(benchmark::kMicrosecond);

void BM_ReadPatchLightPipelined(benchmark::State& state) {
    read_patches(state, true, 8);
}
BENCHMARK(BM_ReadPatchLightPipelined)->Unit(benchmark::kMicrosecond);

// The full read pipelined, to set the light read's savings apart from the
// pipelining's.
void BM_ReadPatchFullPipelined(benchmark::State& state) {
    read_patches(state, false, 8);
}
BENCHMARK(BM_ReadPatchFullPipelined)->Unit(benchmark::kMicrosecond);

}  // namespace

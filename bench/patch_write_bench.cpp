// A whole-patch write of the INIT patch into the temporary patch of the
// simulated unit: the CPU time per patch, and what the write puts on the
// link (messages and bytes, both ways). With a cold assign cache every
// assign block is read before it is rewritten; with a warm one (as after a
// patch read) it is not.

#include <benchmark/benchmark.h>

#include <memory>

#include "counting_link.h"
#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "params/spec.h"
#include "real_data.h"
#include "support/gt1000_peer.h"
#include "support/init_patch.h"
#include "ui/logic/initpatch.h"

namespace {

using namespace zelvane;
using namespace zelvane::device;
using zelvane::bench::CountingLink;

using testsupport::init_patch;

void BM_WriteInitPatchThroughSimulator(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    const bench::RealData data;
    const Patch patch = init_patch();
    auto sim = std::make_shared<GT1000Simulator>();
    auto link = std::make_shared<CountingLink>(sim);
    GT1000 session(link, 0.5);
    session.write_patch(patch);  // fills the assign cache and the value tables
    link->reset();
    int count = 0;
    for (auto _ : state) {
        if (!warm) peer(session)._assign_blocks().clear();
        count = session.write_patch(patch);
        benchmark::DoNotOptimize(count);
    }
    const double patches = double(state.iterations());
    // The INIT patch names the blocks it sets, not every block of a patch.
    state.counters["blocks"] = double(patch.blocks.size());
    bench::check_real_database(state);
    state.counters["params_per_patch"] = double(count);
    state.counters["messages_sent_per_patch"] = double(link->requests) / patches;
    state.counters["bytes_sent_per_patch"] = double(link->sent_bytes) / patches;
    state.counters["messages_received_per_patch"] = double(link->replies) / patches;
    state.counters["bytes_received_per_patch"] = double(link->received_bytes) / patches;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteInitPatchThroughSimulator)
    ->ArgName("warm_assigns")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

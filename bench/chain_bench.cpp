// A drag preview of the chain view: while a block is dragged, every node of
// the chain is asked whether the block may be dropped after it (can_move).
// One iteration is one whole preview over the 44 nodes of the default chain;
// the budget is well under a millisecond per preview.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ui/logic/chain_topology.h"

namespace {

namespace chain = zelvane::ui::chain;

// The dragged node: a single block, a divider with both paths, an output
// with its path.
const char* const SOURCES[] = {"CMP", "DIV1", "MLR2"};

void BM_DragPreview(benchmark::State& state) {
    const std::string src = SOURCES[state.range(0)];
    const chain::ChainOrder order(chain::INITIAL_ORDER.begin(), chain::INITIAL_ORDER.end());
    const chain::ChainIds nodes = chain::ids(order);
    int allowed = 0;
    for (auto _ : state) {
        allowed = 0;
        for (const chain::NodeId& dst : nodes) allowed += chain::can_move(order, src, dst);
        benchmark::DoNotOptimize(allowed);
    }
    state.SetLabel(src);
    state.counters["nodes"] = double(nodes.size());
    state.counters["allowed"] = allowed;
    state.counters["per_call"] =
        benchmark::Counter(double(nodes.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DragPreview)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

// Building the value list of a MASTER DELAY TIME target: one position per
// millisecond of its range, built again whenever the assign editor's TARGET
// MIN/MAX knobs are set up.

#include <benchmark/benchmark.h>

#include "real_data.h"
#include "ui/logic/assign_model.h"

namespace {

using namespace zelvane;

void BM_MasterDelayTimeTargetAdapter(benchmark::State& state) {
    bench::RealData data;
    bench::check_real_database(state);
    const ui::ctl_exp::AssignTargetCatalogue& cat = ui::ctl_exp::assign_data();
    const ui::ctl_exp::AssignTarget* mdly = nullptr;
    for (const ui::ctl_exp::AssignTarget& t : cat.targets)
        if (t.variants && !t.variants->empty()) mdly = &t;
    if (mdly == nullptr) {
        state.SkipWithError("no MASTER DELAY TIME target");
        return;
    }
    for (auto _ : state) {
        const params::Adapter ad = ui::ctl_exp::target_adapter(*mdly, cat.vof);
        benchmark::DoNotOptimize(ad.index_of(ad.value_at(ad.count - 1)));
    }
}
BENCHMARK(BM_MasterDelayTimeTargetAdapter)->Unit(benchmark::kMicrosecond);

}  // namespace

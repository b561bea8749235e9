// The screen layouts' two costs the user feels: shaping the master delay's
// TIME knob (4000-odd positions, each converted once) when its panel opens,
// and choosing and applying the screen case of a panel each time it is
// built. Budgets: under 2 ms for the knob, under 0.5 ms for the panel.
//
// The real DATA folder's screens.json is still empty, so the panel runs on a
// copy of the folder whose screens.json gives the master delay a base case,
// one case per type and combination cases for SDE-3000 with TIMEx2, built
// from the knob tables of the effect types.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>

#include "params/address.h"
#include "params/mdly_time.h"
#include "params/spec.h"
#include "params/value_adapter.h"
#include "support/data_guard.h"
#include "ui/logic/screen_layout.h"
#include "ui/logic/typemap.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;
namespace screen = ui::screen_layout;

std::int64_t address(const std::string& block, const std::string& name) {
    return params::address::block_address(block) +
           params::address::param_offset(params::spec::load_spec().at(block).at(name));
}

Json item(const std::string& knob, int row) {
    std::string block = "PatchMstDelay", name = knob;
    if (const auto s = ui::typemap::special_item(knob)) {
        block = std::string(s->block);
        name = std::string(s->name);
    }
    return Json::array({address(block, name), name, "knob", nullptr, nullptr, row});
}

Json knobs(const ui::typemap::KnobList& list) {
    Json items = Json::array({Json::array({address("PatchMstDelay", "TYPE"), "TYPE", "list"})});
    int i = 0;
    for (const std::string& k : list) items.push_back(item(k, 1 + i++ / 6));
    return items;
}

// A copy of the DATA folder with the master delay's screen cases.
const fs::path& screen_copy() {
    static const fs::path copy = [] {
        const fs::path from = util::paths::data_dir();
        const fs::path to = fs::temp_directory_path() / "zelvane-bench-screens";
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
        const std::string type = std::to_string(address("PatchMstDelay", "TYPE"));
        const std::string timex2 = std::to_string(address("PatchMstDelay2", "TIMEx2"));
        const params::spec::ParamEntry& types =
            params::spec::load_spec().at("PatchMstDelay").at("TYPE");
        Json cases = Json::array();
        cases.push_back(Json{{"state", Json::object()},
                             {"items", knobs(*ui::typemap::knobs_for("PatchMstDelay", "MONO"))}});
        for (const auto& [label, list] : ui::typemap::MASTER_DELAY()) {
            Json state = Json::object();
            state[type] = types.values.at(label);
            cases.push_back(Json{{"state", state}, {"items", knobs(*list)}});
        }
        Json sde = knobs(*ui::typemap::knobs_for("PatchMstDelay", "SDE-3000"));
        sde.erase(sde.size() - 1);
        for (int x2 : {0, 1}) {
            Json state = Json::object();
            state[type] = types.values.at("SDE-3000");
            state[timex2] = x2;
            state[std::to_string(address("PatchMstDelay2", "FILTER"))] = 1;
            cases.push_back(Json{{"state", state}, {"items", sde}});
        }
        std::ofstream(to / "screens.json") << Json{{"MDLY", cases}}.dump();
        return to;
    }();
    return copy;
}

std::map<std::tuple<std::string, int, std::string>, Json>& patch() {
    static std::map<std::tuple<std::string, int, std::string>, Json> values = {
        {{"PatchMstDelay", 1, "SW"}, "ON"},
        {{"PatchMstDelay", 1, "TYPE"}, "SDE-3000"},
        {{"PatchMstDelay2", 1, "TIMEx2"}, "ON"},
        {{"PatchMstDelay2", 1, "FILTER"}, "OFF"},
    };
    return values;
}

Json value_of(const std::string& block, int inst, const std::string& name) {
    const auto it = patch().find({block, inst, name});
    return it == patch().end() ? Json(0) : it->second;
}

void BM_AdapterForMasterDelayTime(benchmark::State& state) {
    const params::spec::ParamEntry& time = params::spec::load_spec().at("PatchMstDelay").at("TIME");
    int count = 0;
    for (auto _ : state) {
        params::Adapter ad = params::model::adapter_for(time);
        count = ad.count;
        benchmark::DoNotOptimize(ad);
    }
    state.counters["positions"] = count;
}
BENCHMARK(BM_AdapterForMasterDelayTime)->Unit(benchmark::kMicrosecond);

// What the editor does for the knob once the adapter is built: shape it with
// the predicate of the current type (SDE-3000 without TIMEx2). The fresh
// adapter is built outside the timing; BM_AdapterForMasterDelayTime is its
// cost.
void BM_TsAdapterMasterDelayTime(benchmark::State& state) {
    const params::spec::ParamEntry& time = params::spec::load_spec().at("PatchMstDelay").at("TIME");
    const auto [lo, hi] = params::mdly_time::limits("SDE-3000", false);
    const screen::RawFilter keep = [lo, hi](std::int64_t raw) {
        return (lo <= raw && raw <= hi) || raw > params::mdly_time::NOTE_BASE;
    };
    (void)screen::_texts();
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        params::Adapter fresh = params::model::adapter_for(time);
        state.ResumeTiming();
        params::Adapter ad = screen::ts_adapter(std::move(fresh), time, "PatchMstDelay", 1, "TIME",
                                                std::nullopt, keep);
        count = ad.count;
        benchmark::DoNotOptimize(ad);
    }
    state.counters["positions"] = count;
    state.counters["per_position"] =
        benchmark::Counter(4019.0 * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TsAdapterMasterDelayTime)->Unit(benchmark::kMicrosecond);

void BM_CaseFor(benchmark::State& state) {
    const testsupport::ScopedData data(screen_copy());
    std::size_t items = 0;
    for (auto _ : state) {
        const auto layout = screen::case_for("MDLY", value_of);
        items = layout ? layout->items.size() : 0;
        benchmark::DoNotOptimize(layout);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_CaseFor)->Unit(benchmark::kMicrosecond);

// One panel build's share: the case chosen and applied to a fresh panel.
void BM_ApplyPanel(benchmark::State& state) {
    const testsupport::ScopedData data(screen_copy());
    std::size_t knobs = 0;
    for (auto _ : state) {
        ui::Panel panel("MASTER DELAY", "#606367", "#f5faff");
        panel.power = ui::ParamLoc{"PatchMstDelay", 1, "SW"};
        screen::apply("MDLY", panel, value_of);
        knobs = panel.knobs.size();
        benchmark::DoNotOptimize(panel);
    }
    state.counters["knobs"] = double(knobs);
}
BENCHMARK(BM_ApplyPanel)->Unit(benchmark::kMicrosecond);

}  // namespace

// Checking a whole patch (validate_patch) and converting single display values
// (to_raw), with the value plans and screen texts already built. Uses the
// repository's DATA folder when it holds the unit's spec files, otherwise a
// generated database of the same size (80 blocks of 40 parameters).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "params/display.h"
#include "params/spec.h"
#include "params/validate.h"
#include "support/data_guard.h"
#include "ui/logic/initpatch.h"
#include "util/numtext.h"

namespace {

namespace fs = std::filesystem;
using zelvane::Json;
namespace spec = zelvane::params::spec;

fs::path generated_values_data() {
    fs::path d = fs::temp_directory_path() / "zelvane-bench-values";
    fs::remove_all(d);
    fs::create_directories(d / "specs");
    for (int b = 0; b < 80; ++b) {
        Json block = Json::object();
        for (int p = 0; p < 40; ++p) {
            Json e = {{"offset", {p / 128, p % 128}}};
            switch (p % 5) {
                case 0:
                    e["value_range"] = {0, 1};
                    e["values"] = {{"OFF", 0}, {"ON", 1}};
                    break;
                case 1:
                    e["value_range"] = {0, 100};
                    e["values"] = {{"0-100", 0}};
                    break;
                case 2:
                    e["value_range"] = {0, 99};
                    e["values"] = {{"0.1s-10.0s", 0}};
                    break;
                case 3:
                    e["value_range"] = {0, 6};
                    e["values"] = {{"100Hz", 0},   {"200Hz", 1},   {"400Hz", 2},  {"800Hz", 3},
                                   {"1.60kHz", 4}, {"3.20kHz", 5}, {"4.00kHz", 6}};
                    break;
                default: {
                    e["value_range"] = {0, 23};
                    Json labels = Json::object();
                    for (int k = 0; k < 24; ++k) labels["TYPE " + std::to_string(k)] = k;
                    e["values"] = labels;
                }
            }
            block["PARAM " + std::to_string(p)] = e;
        }
        std::ofstream(d / "specs" / ("PatchBlock" + std::to_string(b) + ".json")) << block.dump();
    }
    std::ofstream(d / "overrides.json") << "{}";
    return d;
}

fs::path bench_data() {
    const fs::path real = fs::path(ZELVANE_SOURCE_DIR) / "data";
    if (fs::exists(real / "specs" / "Patch.json")) return real;
    return generated_values_data();
}

// A display value for the parameter: its INIT value when known, else a label
// or a number written the way a patch would write it.
Json sample_value(const std::string& block, const std::string& name, const spec::ParamEntry& e) {
    if (auto v = zelvane::ui::initpatch::init_value(block, name)) return *v;
    const auto& plan = zelvane::params::display::_plan(e);
    if (!plan.ranges.empty()) {
        const auto& r = plan.ranges.front();
        const double mid = r.a + double((r.r1 - r.r0) / 2) * r.step;
        return Json(zelvane::util::numtext::shortest(mid / r.k) + r.unit_text);
    }
    if (!plan.single_labels.empty()) return plan.single_labels[plan.single_labels.size() / 2];
    if (!e.values.empty()) return e.values.nth(e.values.size() / 2).first;
    return e.value_range->lo;
}

struct Workload {
    Json patch = {{"blocks", Json::object()}};
    std::vector<std::pair<const spec::ParamEntry*, Json>> values;
};

// Built from the database of the folder in place, before the timed loop.
Workload make_workload() {
    zelvane::params::display::set_screen_log_hook(nullptr);
    Workload out;
    const auto& db = spec::load_spec();
    for (const auto& [block_name, block] : db) {
        if (block_name.rfind("Sys", 0) == 0) continue;
        const int* listed = spec::INSTANCES().get(block_name);
        const int count = listed ? *listed : 1;
        for (int inst = 1; inst <= count; ++inst) {
            Json params = Json::object();
            for (const auto& [name, e] : block) {
                if (!e.value_range) continue;  // section tables
                Json v = sample_value(block_name, name, e);
                try {
                    zelvane::params::validate::to_raw(e, v);
                } catch (const std::exception&) {
                    continue;  // keep the patch clean so the check measures the good path
                }
                params[name] = v;
                if (inst == 1) out.values.emplace_back(&e, v);
            }
            if (params.empty()) continue;
            const std::string key =
                count > 1 ? block_name + "[" + std::to_string(inst) + "]" : block_name;
            out.patch["blocks"][key] = std::move(params);
        }
    }
    return out;
}

// The folder the benchmarks read, found or made once; each run points the
// DATA folder at it with every table built afresh.
const fs::path& bench_folder() {
    static const fs::path folder = bench_data();
    return folder;
}

void BM_ValidateFullPatch(benchmark::State& state) {
    const zelvane::testsupport::ScopedData data(bench_folder());
    const Workload w = make_workload();
    std::size_t params = 0;
    for (const auto& [key, p] : w.patch["blocks"].items()) params += p.size();
    std::size_t issues = 0;
    for (auto _ : state) {
        auto found = zelvane::params::validate::validate_patch(w.patch);
        issues = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["blocks"] = double(w.patch["blocks"].size());
    state.counters["params"] = double(params);
    state.counters["issues"] = double(issues);
    state.counters["ns_per_param"] =
        benchmark::Counter(double(params) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ValidateFullPatch)->Unit(benchmark::kMicrosecond);

void BM_ToRawPerValue(benchmark::State& state) {
    const zelvane::testsupport::ScopedData data(bench_folder());
    const Workload w = make_workload();
    for (auto _ : state)
        for (const auto& [entry, value] : w.values)
            benchmark::DoNotOptimize(zelvane::params::validate::to_raw(*entry, value));
    state.counters["values"] = double(w.values.size());
    state.counters["ns_per_value"] =
        benchmark::Counter(double(w.values.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToRawPerValue)->Unit(benchmark::kMicrosecond);

}  // namespace

// Cold load of a parameter database of realistic size (60 blocks, 3000
// parameters with labels, ranges and overrides) written to a temporary folder.

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "params/spec.h"
#include "util/json.h"

namespace {

namespace fs = std::filesystem;
using zelvane::Json;

fs::path generated_data() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "zelvane-bench-data";
        fs::remove_all(d);
        fs::create_directories(d / "specs");
        Json overrides = Json::object();
        for (int b = 0; b < 60; ++b) {
            Json block = Json::object();
            for (int p = 0; p < 50; ++p) {
                Json e = {{"offset", {p / 128, p % 128}}};
                switch (p % 4) {
                    case 0:
                        e["value_range"] = {0, 1};
                        e["values"] = {{"OFF", 0}, {"ON", 1}};
                        break;
                    case 1:
                        e["value_range"] = {0, 100};
                        e["values"] = {{"0-100", 0}};
                        break;
                    case 2:
                        e["value_range"] = {0, 2001};
                        e["bytes"] = 4;
                        e["values"] = {{"0ms-2000ms", 0}, {"1/32", 1900}};
                        break;
                    default:
                        e["value_range"] = {0, 9};
                        Json labels = Json::object();
                        for (int k = 0; k < 10; ++k) labels["TYPE " + std::to_string(k)] = k;
                        e["values"] = labels;
                }
                block["PARAM " + std::to_string(p)] = e;
            }
            const std::string name = "PatchBlock" + std::to_string(b);
            std::ofstream(d / "specs" / (name + ".json")) << block.dump();
            if (b % 6 == 0)
                overrides[name] = {
                    {"PARAM 0", {{"values", {{"AUTO", 2}}}, {"value_range", {0, 2}}}}};
        }
        std::ofstream(d / "overrides.json") << overrides.dump();
        return d;
    }();
    return dir;
}

void BM_LoadSpecCold(benchmark::State& state) {
    const fs::path data = generated_data();
    std::size_t params = 0;
    for (auto _ : state) {
        auto db = zelvane::params::spec::build_database(data);
        params = 0;
        for (const auto& [name, block] : *db) params += block.size();
        benchmark::DoNotOptimize(db);
        // The program keeps its database until exit: freeing it is not load time.
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    std::unique_ptr<zelvane::params::spec::ParamDatabase> kept;
    const std::size_t bytes =
        zelvane::bench::bytes_kept_by([&] { kept = zelvane::params::spec::build_database(data); });
    state.counters["params"] = double(params);
    state.counters["ns_per_param"] =
        benchmark::Counter(double(params) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_param"] = double(bytes) / double(params);
}
BENCHMARK(BM_LoadSpecCold)->Unit(benchmark::kMillisecond);

}  // namespace

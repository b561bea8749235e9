// A whole-unit ALL DATA backup through the session and the simulated unit:
// the CPU time of reading one and of writing one back, with the frames and
// bytes each puts on the link, and of saving and loading its .alb file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "counting_link.h"
#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "files/backup.h"
#include "params/models.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;
namespace backup = files::backup;

struct Rig {
    Rig() {
        params::models::set_current(params::models::GT1000);
        std::mt19937 random(7);
        for (int slot = 1; slot <= params::address::USER_SLOTS; ++slot)
            for (const backup::BackupTableEntry& e : backup::user_table(slot)) {
                std::vector<std::uint8_t> bytes(std::size_t(e.size));
                for (auto& b : bytes) b = std::uint8_t(random() % 128);
                sim->write(e.addr, bytes);
            }
    }
    std::shared_ptr<device::GT1000Simulator> sim = std::make_shared<device::GT1000Simulator>();
    std::shared_ptr<bench::CountingLink> link = std::make_shared<bench::CountingLink>(sim);
    device::GT1000 session{link, 0.5};
};

void per_backup(benchmark::State& state, const bench::CountingLink& link) {
    const double n = double(state.iterations());
    state.counters["requests"] = double(link.requests) / n;
    state.counters["replies"] = double(link.replies) / n;
    state.counters["bytes_sent"] = double(link.sent_bytes) / n;
    state.counters["bytes_received"] = double(link.received_bytes) / n;
}

void BM_ReadAllData(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(backup::read_all_data(rig.session));
    per_backup(state, *rig.link);
}
BENCHMARK(BM_ReadAllData)->Unit(benchmark::kMillisecond);

void BM_WriteAllData(benchmark::State& state) {
    Rig rig;
    const Json doc = backup::read_all_data(rig.session);
    rig.link->reset();
    for (auto _ : state) backup::write_all_data(rig.session, doc);
    per_backup(state, *rig.link);
}
BENCHMARK(BM_WriteAllData)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadAlb(benchmark::State& state) {
    Rig rig;
    const Json doc = backup::read_all_data(rig.session);
    const fs::path dir = fs::temp_directory_path() / "zelvane-backup-bench";
    fs::create_directories(dir);
    for (auto _ : state) {
        backup::save_alb(dir / "all.alb", doc);
        benchmark::DoNotOptimize(backup::load_alb(dir / "all.alb"));
    }
    state.counters["file_bytes"] = double(fs::file_size(dir / "all.alb"));
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveAndLoadAlb)->Unit(benchmark::kMillisecond);

}  // namespace

// Raw slot images and name lists through the session and the simulated unit:
// the CPU time of a slot read, of a slot backup to a file and of its restore,
// and of the user name list by the names area against slot by slot, with the
// messages each puts on the link.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "real_data.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane::device;

class CountingLink : public SimTransport {
public:
    using SimTransport::SimTransport;
    void send(const SysexMessage& msg) override {
        ++messages;
        SimTransport::send(msg);
    }
    std::size_t messages = 0;
};

struct Rig {
    const zelvane::bench::RealData data;  // first: the tables below are built from it
    std::shared_ptr<CountingLink> link =
        std::make_shared<CountingLink>(std::make_shared<GT1000Simulator>());
    GT1000 session{link, 0.5};
};

void per_op(benchmark::State& state, const CountingLink& link) {
    zelvane::bench::check_real_database(state);
    state.counters["messages_per_op"] = double(link.messages) / double(state.iterations());
}

void BM_ReadSlotRaw(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.session.read_slot_raw(100));
    per_op(state, *rig.link);
}
BENCHMARK(BM_ReadSlotRaw)->Unit(benchmark::kMillisecond);

void BM_BackupSlot(benchmark::State& state) {
    Rig rig;
    const fs::path dir = fs::temp_directory_path() / "zelvane-memory-bench";
    for (auto _ : state) {
        const fs::path p = rig.session.backup_slot(100, dir);
        state.PauseTiming();
        fs::remove(p);
        state.ResumeTiming();
    }
    fs::remove_all(dir);
    per_op(state, *rig.link);
}
BENCHMARK(BM_BackupSlot)->Unit(benchmark::kMillisecond);

void BM_RestoreSlot(benchmark::State& state) {
    Rig rig;
    const fs::path dir = fs::temp_directory_path() / "zelvane-memory-bench-restore";
    const fs::path p = rig.session.backup_slot(100, dir);
    rig.link->messages = 0;
    for (auto _ : state) benchmark::DoNotOptimize(rig.session.restore(p));
    fs::remove_all(dir);
    per_op(state, *rig.link);
}
BENCHMARK(BM_RestoreSlot)->Unit(benchmark::kMillisecond);

void BM_UserNamesByArea(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.session.read_names());
    per_op(state, *rig.link);
}
BENCHMARK(BM_UserNamesByArea)->Unit(benchmark::kMillisecond);

void BM_UserNamesSlotBySlot(benchmark::State& state) {
    Rig rig;
    std::vector<int> down;
    for (int n = 250; n >= 1; --n) down.push_back(n);
    for (auto _ : state) benchmark::DoNotOptimize(rig.session.read_names(down));
    per_op(state, *rig.link);
}
BENCHMARK(BM_UserNamesSlotBySlot)->Unit(benchmark::kMillisecond);

}  // namespace

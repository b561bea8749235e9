// A whole patch read over the two real links: Bluetooth LE MIDI through the
// loopback radio with the simulated unit behind it (pipelined, light and
// full), and USB MIDI through RtMidi on a JACK server with the simulated unit
// on virtual ports (tools/simpeer), with and without the link's pacing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "device/link/ble.h"
#include "device/link/midi_ports.h"
#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"
#include "files/tsl.h"
#include "real_data.h"
#include "support/ble_loopback.h"
#include "support/child_process.h"
#include "support/gt1000_peer.h"
#include "support/in_flight.h"

namespace {

using namespace zelvane;
namespace ble = device::ble;

// Bluetooth LE MIDI: one 20-byte packet per 12 ms pause on the way out; the
// unit's notifications come back at about the same rate; about 30 ms of
// round trip, paid once per window of requests in flight.
constexpr double BLE_PACKET = 0.012, BLE_ROUND_TRIP = 0.030;

using CountingBle = testsupport::InFlightCounting<device::BleTransport>;
using CountingMidi = testsupport::InFlightCounting<device::MidiTransport>;

void BM_BleReadPatch(benchmark::State& state) {
    const bool light = state.range(0) != 0;
    auto sim = std::make_shared<device::GT1000Simulator>();
    const bench::RealData data;
    files::tsl::_init_memory(*sim);
    std::size_t notified = 0;
    auto central = std::make_shared<testsupport::LoopbackCentral>();
    ble::set_central_factory([c = central] { return c; });
    central->set_peer([sim, &notified](const device::SysexMessage& f) {
        auto replies = sim->handle(f);
        for (const auto& r : replies) notified += ble::pack_sysex(r).size();
        return replies;
    });
    device::BleTimings fast;
    fast.after_unpair = 0.0;
    fast.before_ready = 0.0;
    // No pause between packets: the figure is the CPU cost; the link's time
    // is modelled from the packet counts below.
    auto link =
        std::make_shared<CountingBle>("LB:00:00:00:00:01", std::nullopt, nullptr, 0.0, fast);
    device::GT1000 session(link, 2.0);
    session.via = "bluetooth";
    session.pipeline = 8;

    std::size_t written_before = central->writes().size();
    std::size_t written = 0, requests = 0, blocks = 0;
    for (auto _ : state) {
        link->asked.clear();
        const auto patch = session.read_patch("temp", light);
        blocks = patch.blocks.size();
        benchmark::DoNotOptimize(patch);
        const std::size_t now = central->writes().size();
        written += now - written_before;
        written_before = now;
        for (const auto& [piece, times] : link->asked) requests += std::size_t(times);
    }
    const double n = double(state.iterations());
    const double out_packets = double(written) / n, in_packets = double(notified) / n;
    if (light) {
        state.counters["blocks"] = double(blocks);
        bench::check_real_database(state);
    } else
        bench::check_real_patch(state, blocks);
    state.counters["packets_out"] = out_packets;
    state.counters["packets_in"] = in_packets;
    state.counters["requests"] = double(requests) / n;
    state.counters["most_in_flight"] = double(link->most);
    state.counters["stalls"] = double(link->repeats());
    // Time to the first display: the packets both ways at the link's pace,
    // and a round trip for every two requests (two 128-byte pieces fit the
    // 256-byte window).
    state.counters["modelled_s"] =
        (out_packets + in_packets) * BLE_PACKET + double(requests) / n / 2.0 * BLE_ROUND_TRIP;
    session.t()->close();
    ble::set_central_factory(nullptr);
}
BENCHMARK(BM_BleReadPatch)->Arg(1)->Arg(0)->ArgName("light")->Unit(benchmark::kMillisecond);

// The least time one request can take on the unit's USB MIDI link: the
// 10 ms pause after each message, or the request and its reply at MIDI's
// 3125 bytes per second when that is longer.
double pacing_floor(const device::Piece& piece) {
    const auto [address, size] = piece;
    const double bytes = double(
        device::sysex::rq1(16, address, size).size() +
        device::sysex::dt1(16, address, std::vector<std::uint8_t>(std::size_t(size))).size());
    return std::max(0.010, bytes / 3125.0);
}

void BM_UsbMidiReadPatch(benchmark::State& state) {
    const double pace = state.range(0) != 0 ? 0.01 : 0.0;
    testsupport::MidiSystemLock lock;
    std::unique_ptr<testsupport::Child> jackd;
    std::string why;
    // The dummy driver delivers MIDI once per period; 512 frames (10.7 ms)
    // lost no frame in long runs and halves the read time of the default.
    const bench::RealData data;
    if (testsupport::start_midi_system(jackd, why, std::chrono::seconds(60), 512) !=
        testsupport::MidiSystem::ready) {
        state.SkipWithError(("no MIDI system: " + why).c_str());
        return;
    }
    testsupport::Child peer({std::string(ZELVANE_BINARY_DIR) + "/tools/simpeer"});
    if (peer.read_line(60.0).rfind("ready ", 0) != 0) {
        state.SkipWithError("simpeer did not start");
        return;
    }
    // The MIDI library started here goes before the peer and the server.
    const device::transport::ScopedMidiBackend midi(nullptr);
    std::optional<device::transport::PortPair> pair;
    for (int i = 0; i < 300 && !pair; ++i) {
        pair = device::transport::find_gt1000_ports();
        if (!pair) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!pair) {
        state.SkipWithError("simpeer ports not found");
        return;
    }
    // A failure must not end the program: the server and the peer would be
    // left running.
    try {
        auto link = std::make_shared<CountingMidi>(pair->in_name, pair->out_name, pace);
        device::GT1000 session(link, 2.0);
        std::size_t requests = 0, blocks = 0;
        double floor_s = 0, elapsed_s = 0;
        for (auto _ : state) {
            link->asked.clear();
            const auto start = std::chrono::steady_clock::now();
            const auto patch = session.read_patch();
            elapsed_s +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            blocks = patch.blocks.size();
            benchmark::DoNotOptimize(patch);
            for (const auto& [piece, times] : link->asked) {
                requests += std::size_t(times);
                floor_s += double(times) * pacing_floor(piece);
            }
        }
        const double n = double(state.iterations());
        bench::check_real_patch(state, blocks);
        state.counters["requests"] = double(requests) / n;
        // How far the read is from what the unit's pace allows at best.
        state.counters["floor_s"] = floor_s / n;
        state.counters["ratio_to_floor"] = floor_s > 0 ? elapsed_s / floor_s : 0.0;
        link->close();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_UsbMidiReadPatch)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("paced")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

// A full read of the temporary patch (its three sections) through the
// session and the simulated unit: the CPU time per patch, and, from the
// counters of the same run, the time the read would take on the real links:
// USB MIDI one request at a time, Bluetooth with eight requests in flight.

#include <benchmark/benchmark.h>

#include <memory>

#include "counting_link.h"
#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "params/address.h"
#include "support/gt1000_peer.h"

namespace {

using namespace zelvane::device;

// Model of the links, per message: the USB MIDI link pauses 10 ms after each
// frame it sends and the unit answers in about 2 ms (the transfer itself is
// negligible at USB speed); Bluetooth LE MIDI carries 20-byte packets (about
// 17 bytes of a frame each), one per 12 ms pause, with about 30 ms of round
// trip.
constexpr double USB_PACE = 0.010, USB_ROUND_TRIP = 0.002;
constexpr double BLE_PACKET = 0.012, BLE_ROUND_TRIP = 0.030, BLE_PACKET_BYTES = 17;

using zelvane::bench::CountingLink;

std::vector<Piece> temp_patch_pieces() {
    std::vector<Piece> out;
    for (std::string_view section : zelvane::params::address::SECTIONS) {
        const auto base =
            zelvane::params::address::area_base(section, zelvane::params::address::Area::temp());
        for (const Piece& p :
             GT1000TestPeer::_pieces(base, zelvane::params::address::section_size(section)))
            out.push_back(p);
    }
    return out;
}

void BM_ReadTempPatchThroughSimulator(benchmark::State& state) {
    auto sim = std::make_shared<GT1000Simulator>();
    auto link = std::make_shared<CountingLink>(sim);
    GT1000 session(link, 0.5);
    const auto pieces = temp_patch_pieces();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& [a, n] : pieces) bytes += session.request(a, n).size();
        benchmark::DoNotOptimize(bytes);
    }
    const double patches = double(state.iterations());
    const double requests = double(link->requests) / patches;
    const double sent = double(link->sent_bytes) / patches;
    const double received = double(link->received_bytes) / patches;
    state.counters["bytes_per_patch"] = double(bytes);
    state.counters["requests_per_patch"] = requests;
    // USB: each request waits for its reply before the next goes out.
    state.counters["usb_s_per_patch"] = requests * (USB_PACE + USB_ROUND_TRIP);
    // Bluetooth, pipelined: the packets of all frames follow each other at the
    // link's pace, and the round trip is paid once per window of requests in
    // flight (two 128-byte pieces within the 256-byte bound).
    const double packets = (sent + received) / BLE_PACKET_BYTES;
    state.counters["ble_s_per_patch"] = packets * BLE_PACKET + (requests / 2.0) * BLE_ROUND_TRIP;
    state.counters["ble_unpipelined_s_per_patch"] =
        packets * BLE_PACKET + requests * BLE_ROUND_TRIP;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadTempPatchThroughSimulator)->Unit(benchmark::kMicrosecond);

// The same read pipelined into the prefetch cache, as on Bluetooth.
void BM_PrefetchTempPatchThroughSimulator(benchmark::State& state) {
    auto sim = std::make_shared<GT1000Simulator>();
    auto link = std::make_shared<CountingLink>(sim);
    GT1000 session(link, 0.5);
    session.pipeline = 8;
    const auto pieces = temp_patch_pieces();
    for (auto _ : state) {
        peer(session)._prefetch(pieces);
        std::size_t bytes = 0;
        for (const auto& [a, n] : pieces) bytes += session.request(a, n).size();
        peer(session)._cache().reset();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["requests_per_patch"] = double(link->requests) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefetchTempPatchThroughSimulator)->Unit(benchmark::kMicrosecond);

}  // namespace

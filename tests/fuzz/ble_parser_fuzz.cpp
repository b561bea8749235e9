// Feeds arbitrary notifications to the BLE-MIDI parser: the input is cut into
// packets whose lengths come from the input itself. Every frame that comes out
// must be a well-formed SysEx frame of bounded length, and a frame packed by
// pack_sysex must come back whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/link/ble.h"

namespace ble = zelvane::device::ble;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ble::Parser parser;
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const std::size_t n = std::min<std::size_t>(rest.size(), 1 + rest[0] % 40);
        for (const auto& frame : parser.feed(rest.subspan(0, n))) {
            if (frame.size() < 2 || frame.front() != 0xF0 || frame.back() != 0xF7) std::abort();
            if (frame.size() > ble::MAX_FRAME + 1) std::abort();
            for (std::size_t i = 1; i + 1 < frame.size(); ++i)
                if (frame[i] >= 0x80) std::abort();
        }
        rest = rest.subspan(n);
    }

    // Round trip: the input's low seven bits as the body of a frame.
    ble::Bytes msg{0xF0};
    for (std::size_t i = 0; i < size && i < 4096; ++i) msg.push_back(data[i] & 0x7F);
    msg.push_back(0xF7);
    ble::Parser again;
    std::vector<ble::Bytes> got;
    for (const auto& p : ble::pack_sysex(msg, size ? data[0] * 37 : 0)) {
        if (p.size() > ble::PACKET) std::abort();
        for (auto& f : again.feed(p)) got.push_back(std::move(f));
    }
    if (got.size() != 1 || got[0] != msg) std::abort();
    return 0;
}

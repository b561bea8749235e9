// Random bytes as a received frame: parse never fails, and every DT1 or RQ1
// it recognises is rebuilt to the same fields.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/protocol/sysex.h"

using namespace zelvane::device;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> frame(data, size);
    const auto p = sysex::parse(frame);
    if (!p) return 0;
    bool seven_bit = p->dev < 128;
    for (std::uint8_t b : p->data) seven_bit = seven_bit && b < 128;
    if (!seven_bit) return 0;  // the builders refuse such bytes
    if (p->kind == sysex::Kind::dt1) {
        const auto again = sysex::parse(sysex::dt1(p->dev, p->address, p->data));
        if (!again || again->address != p->address || again->data != p->data) std::abort();
    } else if (p->kind == sysex::Kind::rq1) {
        const auto again = sysex::parse(sysex::rq1(p->dev, p->address, p->size));
        if (!again || again->address != p->address || again->size != p->size) std::abort();
    }
    return 0;
}

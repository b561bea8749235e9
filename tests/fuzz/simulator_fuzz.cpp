// Random frames to the simulated unit: it answers or keeps silent, and the
// only failures it may raise are its own (a malformed patch write). Every
// reply it gives is a frame the parser reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "device/link/simulator.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"
#include "util/paths.h"

using namespace zelvane::device;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The fuzz binaries live in <source>/build-fuzz/fuzz/; the small device
    // fixture has every table the simulator reads.
    namespace fs = std::filesystem;
    const fs::path data = zelvane::util::paths::executable_path().parent_path() / ".." / ".." /
                          "tests" / "fixtures" / "data_device";
    // For the life of the process.
    static const zelvane::util::paths::ScopedDataDir folder(fs::weakly_canonical(data));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Two control bytes pick the unit and whether checksums are mended (so
    // that most frames get past the parser); the rest is split at F7 into
    // frames, so one input can enter editor mode and then write.
    const std::uint8_t how = data[0];
    GT1000Simulator sim(16, 1 + data[1] % 128, how & 0x80, how & 1 ? "core" : "GT-1000");
    std::size_t start = 2;
    for (std::size_t i = 2; i < size; ++i) {
        if (data[i] != 0xF7 && i + 1 != size) continue;
        SysexMessage frame(data + start, data + i + 1);
        start = i + 1;
        if ((how & 0x40) && frame.size() >= 14) {
            const auto body = std::span(frame).subspan(8, frame.size() - 10);
            frame[frame.size() - 2] = std::uint8_t(sysex::checksum(body));
        }
        try {
            for (const SysexMessage& reply : sim.handle(frame))
                if (!sysex::parse(reply)) std::abort();
        } catch (const DeviceError&) {
        }
    }
    return 0;
}

// Backup files come from disk, where anything can stand in them. Restoring
// one into the simulated unit must either write every slot it names, in
// ascending order within 1..250, or fail with a value, key or file error
// before a single message leaves the session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "util/errors.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;
using namespace zelvane::device;

// The simulated unit behind a link that counts what the session sends.
class CountingLink : public Abortable {
public:
    void send(const SysexMessage& msg) override {
        ++sent;
        for (SysexMessage& reply : sim.handle(msg)) _put(std::move(reply));
    }
    void close() override {}

    GT1000Simulator sim;
    std::size_t sent = 0;
};

const fs::path& scratch() {
    static const fs::path file = [] {
        fs::path d = fs::temp_directory_path() / ("restore-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d / "backup.json";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The fuzz binaries live in <source>/build-fuzz/fuzz/; the small device
    // fixture has a short liveset block table, which keeps each run quick.
    const fs::path data = util::paths::executable_path().parent_path() / ".." / ".." / "tests" /
                          "fixtures" / "data_device";
    // For the life of the process.
    static const util::paths::ScopedDataDir folder(fs::weakly_canonical(data));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto link = std::make_shared<CountingLink>();
    GT1000 session(link, 0.01);
    try {
        const std::vector<int> slots = session.restore(scratch());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] < 1 || slots[i] > 250) std::abort();
            if (i > 0 && slots[i - 1] > slots[i]) std::abort();
        }
    } catch (const ValueError&) {
        if (link->sent != 0) std::abort();
    } catch (const KeyError&) {
        if (link->sent != 0) std::abort();
    }
    return 0;
}

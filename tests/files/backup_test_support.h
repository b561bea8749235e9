#pragma once

// What the backup tests share: a session over the simulated unit's own link,
// which records every memory write the session sends, on the real DATA folder;
// the current model set and cleared around each test; and a unit filled with
// known bytes at every place a backup reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"
#include "files/backup.h"
#include "params/models.h"
#include "support/memory_support.h"
#include "support/test_support.h"

namespace zelvane::files::backup::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A memory write as the unit received it.
struct Sent {
    Address addr;
    Bytes data;
};

// The simulated unit's link, keeping every DT1 the session sends; `before_send`
// runs ahead of each frame (a test may cancel or cut the link there).
class RecordingLink : public device::SimTransport {
public:
    using SimTransport::SimTransport;
    void send(const device::SysexMessage& msg) override {
        if (before_send) before_send(msg);
        SimTransport::send(msg);
        ++frames;
        last_frame = msg;
        if (auto p = device::sysex::parse(msg); p && p->kind == device::sysex::Kind::dt1)
            writes.push_back({p->address, p->data});
    }
    std::function<void(const device::SysexMessage&)> before_send;
    // What reached the unit.
    std::size_t frames = 0;
    device::SysexMessage last_frame;
    std::vector<Sent> writes;
};

// Bytes 0..127 made from a seed and a place, the same for the same pair.
inline std::uint8_t seeded(int seed, Address addr) {
    std::uint64_t x = std::uint64_t(addr) * 0x9E3779B97F4A7C15ull + std::uint64_t(seed) * 977u;
    x ^= x >> 29;
    return std::uint8_t((x * 0xBF58476D1CE4E5B9ull) >> 57);
}

inline Bytes seeded_block(int seed, const BackupTableEntry& e) {
    Bytes out(std::size_t(e.size));
    for (int i = 0; i < e.size; ++i) out[std::size_t(i)] = seeded(seed, e.addr + i);
    return out;
}

// Every table of an ALL DATA backup (the PEDALBOARD's too), each row once.
inline std::vector<BackupTable> every_table() {
    std::vector<BackupTable> out = {system_table(), pedalboard_table()};
    for (int slot = 1; slot <= params::address::USER_SLOTS; ++slot) out.push_back(user_table(slot));
    for (int r = 0; r < STOMPBOX_ROWS; ++r) {
        out.push_back(stompbox_table(r));
        out.push_back(names_table(r));
    }
    return out;
}

class BackupTest : public ::testing::Test {
protected:
    const testsupport::ScopedData data_{testsupport::real_data()};

    void SetUp() override { params::models::set_current(std::nullopt); }
    void TearDown() override { params::models::set_current(std::nullopt); }

    // A session over the recording link to a fresh simulated unit of `model`;
    // `model` also becomes the program's current model.
    std::unique_ptr<device::GT1000> open(const std::string& model = "GT-1000") {
        params::models::set_current(model);
        sim = std::make_shared<device::GT1000Simulator>(16, 256, false, model);
        link = std::make_shared<RecordingLink>(sim);
        return std::make_unique<device::GT1000>(link, 0.3);
    }

    // Fills every place a backup reads with seeded bytes.
    void fill(device::GT1000Simulator& unit, int seed) const {
        for (const BackupTable& table : every_table())
            for (const BackupTableEntry& e : table) unit.write(e.addr, seeded_block(seed, e));
    }

    fs::path write_text(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        testsupport::write_file(p, text);
        return p;
    }

    std::shared_ptr<device::GT1000Simulator> sim;
    std::shared_ptr<RecordingLink> link;
    testsupport::TempDir dir;
};

}  // namespace zelvane::files::backup::testing

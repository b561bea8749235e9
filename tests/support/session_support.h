#pragma once

// What the session tests share: the fixture database, a simulated unit behind
// the misbehaving test link, and a link that records what the session did.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/link/simulator.h"
#include "device/protocol/sysex.h"
#include "device/session/gt1000.h"
#include "params/patch.h"
#include "params/spec.h"
#include "support/data_guard.h"
#include "support/fake_unit.h"
#include "support/test_support.h"

namespace zelvane::device::sessiontest {

using testing::FakeUnitTransport;
using Area = GT1000::Area;

inline constexpr std::int64_t TEMP = gt1000::detail::addr(0x10, 0x00, 0x00, 0x00);

// The test link that also records how the session used it.
class RecordingFake : public FakeUnitTransport {
public:
    using FakeUnitTransport::FakeUnitTransport;

    std::optional<SysexMessage> receive(double timeout) override {
        {
            std::lock_guard lock(record_);
            waits.push_back(timeout);
        }
        return FakeUnitTransport::receive(timeout);
    }
    void close() override { closed = true; }

    // The (address, size) of every RQ1 sent, in order.
    std::vector<Piece> requests() const {
        std::vector<Piece> out;
        for (const auto& m : sent()) {
            auto p = sysex::parse(m);
            if (p && p->kind == sysex::Kind::rq1) out.emplace_back(p->address, int(p->size));
        }
        return out;
    }
    // The parsed DT1s sent, in order.
    std::vector<sysex::ParsedSysex> writes() const {
        std::vector<sysex::ParsedSysex> out;
        for (const auto& m : sent()) {
            auto p = sysex::parse(m);
            if (p && p->kind == sysex::Kind::dt1) out.push_back(*p);
        }
        return out;
    }

    std::mutex record_;
    std::vector<double> waits;
    std::atomic<bool> closed{false};
};

// The database entry of a parameter.
inline const params::spec::ParamEntry& entry(std::string_view block, std::string_view name) {
    return params::spec::load_spec().at(std::string(block)).at(std::string(name));
}

// A Patch record written the short way, as its JSON form.
inline Patch patch_of(const Json& json) {
    return params::patch::from_json(json);
}

inline SysexMessage frame(std::int64_t address, std::vector<std::uint8_t> data, int dev = 16) {
    return sysex::dt1(dev, address, data);
}

inline std::vector<std::uint8_t> counting(std::size_t n, int start = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((start + i) % 128);
    return v;
}

// How the traffic log writes a note: its bytes in hexadecimal.
inline std::string logged_note(std::string_view text) {
    std::string out = "##";
    char buf[4];
    for (unsigned char c : text) {
        std::snprintf(buf, sizeof buf, " %02X", c);
        out += buf;
    }
    return out;
}

// Sessions over the session fixture's database (or another folder a test
// base picks with use_data).
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { use_data(testsupport::fixture("data_session")); }

    // Points the DATA folder at `dir` for the rest of the test.
    void use_data(const testsupport::fs::path& dir) {
        data_.reset();
        data_.emplace(dir);
    }

    // A session over the test link to a simulated unit of `model`.
    std::unique_ptr<GT1000> open(std::string model = "GT-1000", double timeout = 0.3) {
        sim = std::make_shared<GT1000Simulator>(16, 256, false, model);
        link = std::make_shared<RecordingFake>(sim);
        return std::make_unique<GT1000>(link, timeout);
    }

    std::shared_ptr<GT1000Simulator> sim;
    std::shared_ptr<RecordingFake> link;

private:
    std::optional<testsupport::ScopedData> data_;
};

}  // namespace zelvane::device::sessiontest

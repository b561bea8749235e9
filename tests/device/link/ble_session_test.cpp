// A whole patch read over the Bluetooth LE link, with the simulated unit behind
// the loopback radio and the session pipelining its requests as it does over
// Bluetooth.

#include <gtest/gtest.h>

#include "device/link/ble.h"
#include "device/link/simulator.h"
#include "device/session/gt1000.h"
#include "files/tsl.h"
#include "support/ble_loopback.h"
#include "support/in_flight.h"

namespace zelvane {
namespace {

namespace ble = device::ble;
using CountingBle = testsupport::InFlightCounting<device::BleTransport>;

class BleSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        central = std::make_shared<testsupport::LoopbackCentral>();
        ble::set_central_factory([c = central] { return c; });
        central->set_peer([s = sim](const device::SysexMessage& f) { return s->handle(f); });
        device::BleTimings fast;
        fast.after_unpair = 0.01;
        fast.before_ready = 0.01;
        link =
            std::make_shared<CountingBle>("LB:00:00:00:00:01", std::nullopt, nullptr, 0.0005, fast);
        session = std::make_unique<device::GT1000>(link, 2.0);
        session->via = "bluetooth";
        session->pipeline = 8;
    }
    void TearDown() override {
        session.reset();
        ble::set_central_factory(nullptr);
    }

    std::shared_ptr<device::GT1000Simulator> sim = std::make_shared<device::GT1000Simulator>();
    std::shared_ptr<testsupport::LoopbackCentral> central;
    std::shared_ptr<CountingBle> link;
    std::unique_ptr<device::GT1000> session;
};

TEST_F(BleSessionTest, FullAndLightReadsStayInsideTheWindowWithoutStalls) {
    zelvane::files::tsl::_init_memory(*sim);
    const device::Patch full = session->read_patch("temp", false);
    EXPECT_LE(link->most, 8u);
    EXPECT_GT(link->most, 1u);  // it did pipeline
    EXPECT_EQ(link->repeats(), 0);
    EXPECT_FALSE(full.pending);

    link->asked.clear();
    link->most = 0;
    const device::Patch light = session->read_patch("temp", true);
    EXPECT_LE(link->most, 8u);
    EXPECT_EQ(link->repeats(), 0);
    ASSERT_TRUE(light.pending);
    EXPECT_FALSE(light.pending->empty());
    // What the light read shows is what the full read showed; the rest is
    // listed to be read later.
    for (const auto& [key, values] : light.blocks) EXPECT_EQ(full.blocks.at(key), values);
    const device::PatchBlocks filled = session->read_blocks(*light.pending);
    for (const auto& [key, values] : filled) EXPECT_EQ(full.blocks.at(key), values) << key;
    EXPECT_EQ(light.blocks.size() + filled.size(), full.blocks.size());
}

}  // namespace
}  // namespace zelvane

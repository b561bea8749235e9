#include "device/link/simulator.h"
#include "device/protocol/name_codes.h"

#include <gtest/gtest.h>

#include "device/link/transport.h"
#include "files/tsl.h"
#include "params/address.h"
#include "support/device_data.h"
#include "support/simulator_peer.h"
#include "util/errors.h"

namespace zelvane::device {
namespace {

using Bytes = std::vector<std::uint8_t>;
using params::address::Area;
using params::address::to_int;
namespace g = gt1000;

std::int64_t at(int b0, int b1, int b2, int b3) {
    return to_int({b0, b1, b2, b3});
}

class Simulator : public testsupport::DeviceData {
protected:
    GT1000Simulator sim;

    std::vector<SysexMessage> dt1(std::int64_t a, Bytes data, int dev = 16) {
        return sim.handle(sysex::dt1(dev, a, data));
    }
    std::vector<SysexMessage> rq1(std::int64_t a, std::int64_t size, int dev = 16) {
        return sim.handle(sysex::rq1(dev, a, size));
    }
    static std::vector<SysexMessage> one(std::int64_t a, Bytes data) {
        return {sysex::dt1(16, a, data)};
    }
    static std::vector<SysexMessage> none() { return {}; }
};

// ---------------------------------------------------------------- memory ----

TEST_F(Simulator, FreshMemoryReadsZero) {
    EXPECT_EQ(sim.read(0, 8), Bytes(8, 0));
    EXPECT_EQ(sim.read(g::PATCH_NAMES, 4000), Bytes(4000, 0));
    EXPECT_EQ(sim.read(g::PATCH_NAMES - 2, 4), Bytes(4, 0));
    EXPECT_EQ(peer(sim)._byte(at(0x7F, 0x7F, 0x7F, 0x7F)), 0);
}

TEST_F(Simulator, AddressArithmeticCarriesIntoTheNextByte) {
    sim.write(at(0x10, 0, 0, 0x7F), Bytes{1, 2});
    EXPECT_EQ(peer(sim)._byte(at(0x10, 0, 1, 0)), 2);
}

TEST_F(Simulator, TemplateFillsUnwrittenSlotBytes) {
    const std::int64_t temp = params::address::area_base("Patch", Area::temp());
    sim.write(temp, Bytes{9, 8, 7});
    const std::int64_t temp3 = params::address::area_base("Patch3", Area::temp());
    sim.write(temp3 + 36, Bytes{5});
    sim.use_temp_as_template();
    sim.write(temp, Bytes{1});  // the template is a copy
    for (int slot : {1, 250}) {
        EXPECT_EQ(sim.read(params::address::area_base("Patch", Area(slot)), 4), (Bytes{9, 8, 7, 0}))
            << slot;
        EXPECT_EQ(peer(sim)._byte(params::address::area_base("Patch3", Area(slot)) + 36), 5)
            << slot;
    }
    const std::int64_t slot2 = params::address::area_base("Patch", Area(2));
    sim.write(slot2 + 1, Bytes{42});
    EXPECT_EQ(sim.read(slot2, 3), (Bytes{9, 42, 7}));
    // Past the section's size inside a slot's stride: 0.
    const int size = params::address::section_size("Patch3");
    EXPECT_EQ(peer(sim)._byte(params::address::area_base("Patch3", Area(5)) + size), 0);
}

TEST_F(Simulator, NamesAreaShowsTheSlotNames) {
    const Bytes name = g::name_bytes("Slot Three");
    sim.write(params::address::area_base("Patch", Area(3)), name);
    EXPECT_EQ(sim.read(g::PATCH_NAMES + 32, 16), name);
    sim.write(g::PATCH_NAMES + 32, Bytes(16, 'x'));  // stored, never read
    EXPECT_EQ(sim.read(g::PATCH_NAMES + 32, 16), name);
    EXPECT_EQ(peer(sim).mem().at(g::PATCH_NAMES + 32), 'x');
    // With a template, unwritten slots show the template's name.
    sim.write(params::address::area_base("Patch", Area::temp()), g::name_bytes("INIT"));
    sim.use_temp_as_template();
    EXPECT_EQ(g::name_text(sim.read(g::PATCH_NAMES + 16 * 249, 16)), "INIT");
    EXPECT_EQ(g::name_text(sim.read(g::PATCH_NAMES + 32, 16)), "Slot Three");
}

TEST_F(Simulator, SelectLoadsAUserSlot) {
    for (std::string_view s : params::address::SECTIONS)
        sim.write(params::address::area_base(s, Area(250)), Bytes{3, 3});
    peer(sim)._select(249);
    EXPECT_EQ(sim.patch_number, 249);
    for (std::string_view s : params::address::SECTIONS)
        EXPECT_EQ(sim.read(params::address::area_base(s, Area::temp()), 3), (Bytes{3, 3, 0}));
    sim.write(params::address::area_base("Patch", Area::temp()), Bytes{7});
    peer(sim)._select(250);  // a preset: the temporary patch keeps its bytes
    EXPECT_EQ(sim.patch_number, 250);
    EXPECT_EQ(peer(sim)._byte(params::address::area_base("Patch", Area::temp())), 7);
    EXPECT_THROW(peer(sim)._select(-1), ValueError);
    EXPECT_EQ(sim.patch_number, -1);
}

TEST_F(Simulator, ModelFromTheConstructor) {
    EXPECT_TRUE(GT1000Simulator(16, 256, false, "core").is_core());
    EXPECT_TRUE(GT1000Simulator(GT1000Simulator::Options{.model = "ZI-1000VUVI"}).is_core());
    EXPECT_FALSE(GT1000Simulator(16, 256, false, "GT1000").is_core());
    EXPECT_EQ(GT1000Simulator(16, 256, false, "GT1000").model, "GT-1000");
    EXPECT_THROW(GT1000Simulator(16, 0), ValueError);
}

TEST_F(Simulator, WritesACoreUnitLacksAreRecorded) {
    GT1000Simulator core(16, 256, false, "core");
    const std::int64_t gt_only = params::address::area_base("Patch", Area::temp()) + 17;
    const std::pair<std::int64_t, Bytes> recorded[] = {
        {g::MODE_SWITCH, Bytes{2}},
        {g::MODE_SWITCH, Bytes{2, 0, 0, 0, 0}},
        {at(0x28, 0x00, 0x00, 0x00), Bytes(10, 1)},
        {gt_only, Bytes{1}},
    };
    const std::pair<std::int64_t, Bytes> ignored[] = {
        {g::MODE_SWITCH, Bytes{0}},
        {gt_only, Bytes{1, 0}},  // the next byte is not GT-1000 only
        {gt_only, Bytes(5, 0)},
        {at(0x28, 0x03, 0x00, 0x00), Bytes{1}},
    };
    for (const auto& [a, data] : recorded) core.handle(sysex::dt1(16, a, data));
    for (const auto& [a, data] : ignored) core.handle(sysex::dt1(16, a, data));
    ASSERT_EQ(peer(core).gt1000_only_writes().size(), std::size(recorded));
    for (std::size_t i = 0; i < std::size(recorded); ++i)
        EXPECT_EQ(peer(core).gt1000_only_writes()[i], recorded[i]);
    // The writes were stored all the same; a GT-1000 records nothing.
    EXPECT_EQ(peer(core)._byte(gt_only), 0);
    EXPECT_EQ(peer(core)._byte(at(0x28, 0x03, 0x00, 0x00)), 1);
    for (const auto& [a, data] : recorded) sim.handle(sysex::dt1(16, a, data));
    EXPECT_TRUE(peer(sim).gt1000_only_writes().empty());
}

// -------------------------------------------------------------- messages ----

TEST_F(Simulator, IdentityPerModelWhateverTheDeviceId) {
    const SysexMessage request(sysex::IDENTITY_REQUEST.begin(), sysex::IDENTITY_REQUEST.end());
    EXPECT_EQ(sim.handle(request),
              (std::vector<SysexMessage>{{0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x4F, 0x03, 0x00,
                                          0x00, 0x00, 0x04, 0x00, 0x00, 0xF7}}));
    GT1000Simulator core(0x11, 256, false, "CORE");
    EXPECT_EQ(core.handle(request),
              (std::vector<SysexMessage>{{0xF0, 0x7E, 0x11, 0x06, 0x02, 0x41, 0x4F, 0x03, 0x00,
                                          0x00, 0x02, 0x00, 0x00, 0x00, 0xF7}}));
}

TEST_F(Simulator, WhatItDoesNotUnderstandGetsNoReply) {
    const Bytes cases[] = {
        {},
        {0xF0, 0xF7},
        sysex::identity_reply(16),
        {0x90, 0x40, 0x7F},
        {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x12, 0x7F, 0x00, 0x07, 0x03, 0x01, 0x00, 0xF7},
        // A correct checksum over a byte no MIDI cable can carry.
        {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x12, 0x10, 0x00, 0x00, 0x00, 0xC0, 0x30, 0xF7},
    };
    for (const auto& c : cases) EXPECT_EQ(sim.handle(c), none());
    EXPECT_TRUE(peer(sim).mem().empty());
}

TEST_F(Simulator, DeviceFilter) {
    EXPECT_EQ(dt1(g::RUNNING_MODE, {1}, 0x11), none());
    EXPECT_EQ(rq1(g::EDITOR_LEVEL, 1, 0x11), none());
    EXPECT_EQ(dt1(at(0x10, 0, 0, 0), {5}, 0x11), none());
    EXPECT_TRUE(peer(sim).mem().empty());
    // Broadcast is served, and answered with the unit's own id.
    EXPECT_EQ(dt1(g::RUNNING_MODE, {1}, 0x7F), one(g::RUNNING_MODE, {1}));
    EXPECT_EQ(rq1(g::EDITOR_LEVEL, 1, 0x7F), one(g::EDITOR_LEVEL, {0x0A}));
}

TEST_F(Simulator, EditorModeSwitchesEchoes) {
    EXPECT_EQ(dt1(g::MODE_SWITCH, {2}), none());
    EXPECT_EQ(peer(sim)._byte(g::MODE_SWITCH), 2);
    EXPECT_EQ(dt1(g::EDITOR_MODE, {1}), none());
    EXPECT_TRUE(sim.editor_mode);
    EXPECT_FALSE(peer(sim).mem().contains(g::EDITOR_MODE));
    EXPECT_EQ(dt1(g::MODE_SWITCH, {0}), one(g::MODE_SWITCH, {0}));
    EXPECT_EQ(dt1(g::EDITOR_MODE, {}), none());
    EXPECT_FALSE(sim.editor_mode);
    EXPECT_EQ(dt1(g::MODE_SWITCH, {2}), none());
}

TEST_F(Simulator, StompboxNoticesAndCopies) {
    // Outside editor mode: stored, no notice.
    EXPECT_EQ(dt1(at(0x10, 0, 1, 5), {7}), none());
    EXPECT_EQ(dt1(simulator::STOMP_COPY[0], {1}), none());
    sim.editor_mode = true;
    struct Case {
        std::int64_t a;
        Bytes data;
        std::vector<SysexMessage> replies;
    };
    const Case cases[] = {
        {at(0x10, 0, 1, 5), {7}, one(at(0x7F, 2, 0, 0x12), {0, 7})},
        {at(0x10, 0, 1, 0x67), {1, 2, 3}, one(at(0x7F, 2, 0, 0x12), {2, 3})},
        {at(0x10, 1, 0, 0), {1, 2, 3, 4, 5}, one(at(0x7F, 2, 0, 0x34), {3, 4, 5})},
        {at(0x10, 2, 0, 0x24), {9}, one(at(0x7F, 2, 0, 0x34), {0, 0, 9})},
        {at(0x10, 0, 1, 0x68), {9}, none()},  // just past the first area
        {at(0x10, 2, 0, 0x25), {9}, none()},
        {simulator::STOMP_COPY[0], {4}, one(simulator::STOMP_COPY[0], {4})},
        {simulator::STOMP_COPY[1], {}, one(simulator::STOMP_COPY[1], {})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dt1(c.a, c.data), c.replies);
        EXPECT_EQ(sim.read(c.a, std::int64_t(c.data.size())), c.data);
    }
    GT1000Simulator quiet(16, 256, true);
    quiet.editor_mode = true;
    EXPECT_EQ(quiet.handle(sysex::dt1(16, at(0x10, 0, 1, 5), Bytes{7})), none());
    EXPECT_EQ(quiet.handle(sysex::dt1(16, simulator::STOMP_COPY[1], Bytes{1})), none());
    EXPECT_EQ(quiet.handle(sysex::dt1(16, g::MODE_SWITCH, Bytes{0})), one(g::MODE_SWITCH, {0}));
}

TEST_F(Simulator, CommandsAnsweredWhateverTheMode) {
    for (bool editor : {false, true}) {
        sim.editor_mode = editor;
        EXPECT_EQ(dt1(g::RUNNING_MODE, {3}), one(g::RUNNING_MODE, {3}));
        EXPECT_EQ(dt1(g::IS_RQ1_ACCEPT, {0}), one(g::IS_RQ1_ACCEPT, {1}));
        EXPECT_EQ(dt1(g::IS_RQ1_ACCEPT, {}), one(g::IS_RQ1_ACCEPT, {1}));
        EXPECT_EQ(dt1(g::LOOPER_CONTROL, {1}), one(g::LOOPER_CONTROL, {1}));
        EXPECT_EQ(sim.read(g::LOOPER_CONTROL, 4), (Bytes{1, 0, 0, 0}));
    }
    EXPECT_FALSE(peer(sim).mem().contains(g::RUNNING_MODE));
    EXPECT_FALSE(peer(sim).mem().contains(g::IS_RQ1_ACCEPT));
    // Other commands are stored and not answered.
    EXPECT_EQ(dt1(g::EDITOR_PAGE, {2}), none());
    EXPECT_EQ(dt1(g::TUNER_TYPE, {1}), none());
    EXPECT_EQ(peer(sim)._byte(g::EDITOR_PAGE), 2);
}

TEST_F(Simulator, ClearWritesTheInitialPatch) {
    sim.write(params::address::area_base("Patch", Area::temp()), Bytes(20, 0x33));
    EXPECT_EQ(dt1(g::PATCH_TEMP_CLEAR, {0}), one(g::PATCH_TEMP_CLEAR, {0}));
    for (const auto& [name, block] : files::tsl::blocks())
        EXPECT_EQ(sim.read(block.address, std::int64_t(block.init.size())), block.init) << name;
    EXPECT_FALSE(peer(sim).mem().contains(g::PATCH_TEMP_CLEAR));
}

TEST_F(Simulator, PatchWriteCopiesTheTemporaryPatch) {
    for (std::string_view s : params::address::SECTIONS) {
        const int size = params::address::section_size(s);
        Bytes bytes(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            bytes[std::size_t(i)] = std::uint8_t((i * 7 + s.size()) & 0x7F);
        sim.write(params::address::area_base(s, Area::temp()), bytes);
    }
    EXPECT_EQ(dt1(g::PATCH_WRITE, {1, 2}), one(g::PATCH_WRITE, {1, 2}));
    for (std::string_view s : params::address::SECTIONS) {
        const int size = params::address::section_size(s);
        EXPECT_EQ(sim.read(params::address::area_base(s, Area(131)), size),
                  sim.read(params::address::area_base(s, Area::temp()), size));
    }
    EXPECT_EQ(peer(sim)._byte(params::address::area_base("Patch", Area(132))), 0);
}

TEST_F(Simulator, MalformedPatchWriteIsACommunicationError) {
    const std::size_t before = peer(sim).mem().size();
    EXPECT_THROW(dt1(g::PATCH_WRITE, {1}), CommunicationError);
    EXPECT_THROW(dt1(g::PATCH_WRITE, {}), CommunicationError);
    try {
        dt1(g::PATCH_WRITE, {1, 122});  // slot 251
        FAIL();
    } catch (const CommunicationError& e) {
        EXPECT_STREQ(e.what(), "patch do usuario invalido: 251");
    }
    EXPECT_EQ(dt1(g::PATCH_WRITE, {1, 121}), one(g::PATCH_WRITE, {1, 121}));  // slot 250
    EXPECT_GT(peer(sim).mem().size(), before);
}

TEST_F(Simulator, WritingThePatchNumberSelects) {
    const std::int64_t slot131 = params::address::area_base("Patch", Area(131));
    sim.write(slot131, Bytes{0x21, 0x22});
    // 130 as four nibbles.
    EXPECT_EQ(dt1(params::address::SYSTEM_COMMON, {0, 0, 8, 2}), none());
    EXPECT_EQ(sim.patch_number, 130);
    EXPECT_EQ(sim.read(params::address::area_base("Patch", Area::temp()), 2), (Bytes{0x21, 0x22}));
    // Three bytes still select, with the fourth byte as it was.
    EXPECT_EQ(dt1(params::address::SYSTEM_COMMON, {0, 0, 0}), none());
    EXPECT_EQ(sim.patch_number, 2);
    EXPECT_EQ(dt1(params::address::SYSTEM_COMMON, {0, 1, 0, 0}), none());  // 256: a preset
    EXPECT_EQ(sim.patch_number, 256);
}

TEST_F(Simulator, Reads) {
    sim.level = 9;
    EXPECT_EQ(rq1(g::EDITOR_LEVEL, 100), one(g::EDITOR_LEVEL, {9}));
    EXPECT_EQ(rq1(g::EDITOR_LEVEL, 500), one(g::EDITOR_LEVEL, {9}));
    const std::int64_t a = at(0x10, 0, 0, 0);
    Bytes data(128);
    for (int i = 0; i < 128; ++i) data[std::size_t(i)] = std::uint8_t(i);
    sim.write(a, data);
    EXPECT_EQ(rq1(a, 129), none());
    EXPECT_EQ(rq1(a, 128), one(a, data));
    EXPECT_EQ(rq1(a, 0), none());
    sim.write(g::MODE_SWITCH, Bytes{2, 4, 6, 8});
    EXPECT_EQ(rq1(g::MODE_SWITCH, 10), one(g::MODE_SWITCH, {2, 4, 6}));
    // A command address reads as whatever memory holds there.
    EXPECT_EQ(rq1(g::RUNNING_MODE, 1), one(g::RUNNING_MODE, {0}));
}

TEST_F(Simulator, ChunkCutsReadReplies) {
    GT1000Simulator small(16, 50);
    const std::int64_t a = at(0x10, 0, 0, 0x70);
    Bytes data(128, 3);
    small.write(a, data);
    const auto replies = small.handle(sysex::rq1(16, a, 128));
    ASSERT_EQ(replies.size(), 3u);
    std::size_t total = 0;
    for (const auto& r : replies) {
        const auto p = sysex::parse(r);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->address, a + std::int64_t(total));
        total += p->data.size();
    }
    EXPECT_EQ(total, 128u);
}

// ------------------------------------------------------------------ link ----

TEST_F(Simulator, SimTransportCarriesFramesToTheSimulator) {
    auto unit = std::make_shared<GT1000Simulator>();
    SimTransport link(unit);
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{1}));
    link.send(sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{0}));
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::RUNNING_MODE, Bytes{1}));
    EXPECT_EQ(link.receive(0), sysex::dt1(16, g::IS_RQ1_ACCEPT, Bytes{1}));
    EXPECT_FALSE(link.receive(0.02));
    link.send(sysex::dt1(16, at(0x10, 0, 0, 0), Bytes{1}));  // no reply
    EXPECT_FALSE(link.receive(0));
    link.close();
    link.send(sysex::dt1(16, g::RUNNING_MODE, Bytes{2}));  // still works after close
    EXPECT_TRUE(link.receive(0));
    EXPECT_THROW(link.send(sysex::dt1(16, g::PATCH_WRITE, Bytes{1})), CommunicationError);
    EXPECT_FALSE(link.receive(0));
    link.abort();
    EXPECT_THROW(link.send(sysex::dt1(16, at(0x10, 0, 0, 5), Bytes{9})), PortLost);
    EXPECT_EQ(peer(*unit)._byte(at(0x10, 0, 0, 5)), 0);  // the simulator never saw it
    EXPECT_EQ(link.sim, unit);
}

}  // namespace
}  // namespace zelvane::device

// The initial bytes of the liveset block table, pinned independently of the
// generator: each expected byte below was worked out by hand from the INIT
// patch's display value and the block's layout (offset, width, value list),
// so a fault in the generator or in the INIT table it reads fails here.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "device/protocol/liveset_blocks.h"
#include "support/device_data.h"
#include "support/test_support.h"

namespace zelvane::device::tsl {
namespace {

class LivesetInitBytes : public testsupport::DeviceData {
protected:
    void SetUp() override { use(testsupport::real_data()); }
};

TEST_F(LivesetInitBytes, MatchHandDerivedValues) {
    struct Pin {
        const char* block;
        std::size_t offset;
        std::uint8_t byte;
        const char* why;
    };
    const Pin pins[] = {
        // PatchCommon: the name "INIT PATCH", blank-padded to 16 characters.
        {"User_patch%common", 0, 0x49, "name 'I'"},
        {"User_patch%common", 4, 0x20, "name blank after INIT"},
        {"User_patch%common", 15, 0x20, "name padding"},
        // PatchEfct: PATCH LEVEL 100 in two 4-bit digits (6, 4); BPM 120.0 is
        // raw 1200 = 0x4B0 in four digits (0, 4, B, 0); CARRYOVER "ON" = 1.
        {"User_patch%efct", 0, 0x06, "PATCH LEVEL high digit"},
        {"User_patch%efct", 1, 0x04, "PATCH LEVEL low digit"},
        {"User_patch%efct", 3, 0x04, "BPM second digit"},
        {"User_patch%efct", 4, 0x0B, "BPM third digit"},
        {"User_patch%efct", 9, 0x01, "CARRYOVER ON"},
        // PatchComp: TYPE "X-COMP" is the ninth type (8); TONE 0 on -50..+50
        // is raw 50; RATIO "INF:1" is the last of 18 ratios (17).
        {"User_patch%comp", 1, 0x08, "TYPE X-COMP"},
        {"User_patch%comp", 5, 0x32, "TONE 0"},
        {"User_patch%comp", 6, 0x11, "RATIO INF:1"},
        // PatchFx: TYPE "PHASER" is FX type 2; its sub-block: LOW DAMP -50 on
        // -100..0 is raw 50, HIGH CUT "FLAT" is the last of 15 (14), EFFECT
        // LEVEL 100.
        {"User_patch%fx1", 1, 0x02, "FX TYPE PHASER"},
        {"User_patch%fx1Phaser", 10, 0x32, "LOW DAMP -50"},
        {"User_patch%fx1Phaser", 13, 0x0E, "HIGH CUT FLAT"},
        {"User_patch%fx1Phaser", 14, 0x64, "EFFECT LEVEL 100"},
        // PatchAssign: SOURCE "CTL1" is source 8, MODE "TOGGLE" 1, TARGET 8 in
        // four digits (0, 0, 0, 8).
        {"User_patch%assign1", 1, 0x08, "SOURCE CTL1"},
        {"User_patch%assign1", 2, 0x01, "MODE TOGGLE"},
        {"User_patch%assign1", 6, 0x08, "TARGET low digit"},
        // MASTER DELAY: TIME 400 = 0x190 in four digits (0, 1, 9, 0),
        // FEEDBACK 30, HIGH CUT "FLAT" (14).
        {"User_patch%mstDelay", 3, 0x01, "TIME second digit"},
        {"User_patch%mstDelay", 4, 0x09, "TIME third digit"},
        {"User_patch%mstDelay", 6, 0x1E, "FEEDBACK 30"},
        {"User_patch%mstDelay", 7, 0x0E, "HIGH CUT FLAT"},
        // DELAY: the second tap of the DUAL types starts like the first: TIME
        // 400 at 13..16, FEEDBACK 30, HIGH CUT "FLAT", EFFECT LEVEL 50.
        {"User_patch%delay1", 15, 0x09, "D2 TIME third digit"},
        {"User_patch%delay1", 17, 0x1E, "D2 FEEDBACK 30"},
        {"User_patch%delay1", 18, 0x0E, "D2 HIGH CUT FLAT"},
        {"User_patch%delay1", 19, 0x32, "D2 EFFECT LEVEL 50"},
    };
    const LivesetBlockTable& table = blocks();
    for (const Pin& p : pins) {
        SCOPED_TRACE(std::string(p.block) + " " + p.why);
        const LivesetBlock* block = table.get(p.block);
        ASSERT_NE(block, nullptr);
        ASSERT_LT(p.offset, block->init.size());
        EXPECT_EQ(block->init[p.offset], p.byte);
    }
}

TEST_F(LivesetInitBytes, DelayBlocksHoldBothTaps) {
    for (const char* name :
         {"User_patch%delay1", "User_patch%delay2", "User_patch%delay3", "User_patch%delay4"}) {
        const LivesetBlock* block = blocks().get(name);
        ASSERT_NE(block, nullptr) << name;
        EXPECT_EQ(block->init.size(), 20u) << name;
    }
}

}  // namespace
}  // namespace zelvane::device::tsl

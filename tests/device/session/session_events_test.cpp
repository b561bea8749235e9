// What the unit says on its own, turned into device events by poll.

#include "device/session/gt1000_session_detail.h"
#include "support/gt1000_peer.h"
#include "support/session_support.h"

namespace zelvane::device::sessiontest {
namespace {

constexpr std::int64_t COMMON = TEMP;                                      // PatchCommon
constexpr std::int64_t MST_DELAY = gt1000::detail::addr(0x10, 0, 20, 0);   // PatchMstDelay
constexpr std::int64_t MST_DELAY2 = gt1000::detail::addr(0x10, 0, 21, 0);  // PatchMstDelay2

std::vector<std::string> kinds(const std::vector<DeviceEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.emplace_back(gt1000::kind_text(e.kind));
    return out;
}

TEST_F(SessionTest, PollTurnsEachKindOfMessageIntoItsEvent) {
    auto s = open();
    std::vector<std::uint8_t> tuner = {0x04, 0x01, 0x03, 0x08, 0x08, 0x01};
    link->inject(frame(gt1000::CHAIN, counting(49)));
    link->inject(frame(gt1000::TUNER_DATA, tuner));
    link->inject(frame(gt1000::RUNNING_MODE, {1}));
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 0, 0x55}));
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0x0F, 0x09}));
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0x0F, 0x0A}));
    link->inject(frame(gt1000::MODE_SWITCH, {2}));
    link->inject(frame(gt1000::FACTORY_RESET, {1}));
    for (std::int64_t a : gt1000::NAME_COMMANDS) link->inject(frame(a, {0, 1}));
    for (std::int64_t a : gt1000::STOMPBOX_LOADED) link->inject(frame(a, {0, 1}));
    link->inject(frame(gt1000::DEVICE_ID_CHANGE, {17}));
    link->inject(frame(gt1000::LOOPER_CONTROL, {1}));
    link->inject(frame(gt1000::LOOPER_CONTROL, {}));
    link->inject(frame(gt1000::TUNER_TYPE, {3}));
    link->inject(frame(0x00112233, {5}));  // an address nobody knows

    const auto events = s->poll();
    EXPECT_EQ(kinds(events),
              (std::vector<std::string>{"chain", "tuner", "running", "patch", "patch", "patch",
                                        "mode", "names", "factory_reset", "names", "names", "names",
                                        "names", "stompbox", "stompbox", "stompbox", "stompbox",
                                        "looper", "tuner_type"}));
    EXPECT_EQ(events[0].chain, counting(49));
    EXPECT_EQ(events[1].tuner[0], (TunerReading{"E", 0.0, true}));
    EXPECT_EQ(events[1].tuner[1], TunerReading{});
    EXPECT_EQ(events[2].value, 1);
    EXPECT_EQ(events[3].slot, 1);  // the bytes after the number are not parameters
    EXPECT_EQ(events[3].value, 0);
    EXPECT_EQ(events[4].slot, 250);
    EXPECT_EQ(events[4].value, 249);
    EXPECT_EQ(events[5].slot, "preset");
    EXPECT_EQ(events[5].value, 250);
    EXPECT_EQ(events[6].value, 2);
    EXPECT_EQ(events[17].value, 1);
    EXPECT_EQ(events[18].value, 3);
    EXPECT_EQ(s->dev(), 17);
    EXPECT_TRUE(peer(*s).unsolicited().empty());
    EXPECT_FALSE(peer(*s)._patch_seen());
    EXPECT_TRUE(s->poll().empty());
}

TEST_F(SessionTest, PollDecodesParameterChangesInAddressOrder) {
    auto s = open();
    // SW = ON and LEVEL (two nibbles) = 0x23; then SW alone, and a LEVEL cut short.
    link->inject(frame(COMMON + 16, {1, 2, 3}));
    link->inject(frame(COMMON + 16, {0}));
    link->inject(frame(COMMON + 17, {2}));
    link->inject(frame(gt1000::CHAIN, {7}));  // one element: a parameter, kept raw

    const auto events = s->poll();
    ASSERT_EQ(kinds(events), (std::vector<std::string>(4, "param")));
    EXPECT_EQ(events[0].param, (ParamChange{"PatchCommon", 1, "SW", "ON"}));
    EXPECT_EQ(events[1].param,
              (ParamChange{"PatchCommon", 1, "LEVEL",
                           gt1000::_from_raw(entry("PatchCommon", "LEVEL"), 0x23)}));
    EXPECT_EQ(events[2].param, (ParamChange{"PatchCommon", 1, "SW", "OFF"}));
    EXPECT_EQ(events[3].param, (ParamChange{"PatchEfct", 1, "CHAIN ELEMENT1", 7}));
    auto& temp = peer(*s).ctx()[Area::temp()];
    EXPECT_EQ(temp[GT1000::ParamKey("PatchCommon", "SW")], "OFF");
    EXPECT_EQ(temp[GT1000::ParamKey("PatchEfct", "CHAIN ELEMENT1")], 7);
}

TEST_F(SessionTest, PollMapsMasterDelayNotesForTheKnownType) {
    auto s = open();
    // The unit's TIME 2003 under STANDARD (up to 2000 ms) is the third note.
    link->inject(frame(MST_DELAY, {0}));
    link->inject(frame(MST_DELAY + 1, {0, 7, 0x0D, 3}));
    const auto events = s->poll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].param.value, "STANDARD");
    EXPECT_EQ(events[1].param.value, gt1000::_from_raw(entry("PatchMstDelay", "TIME"), 4003));

    peer(*s).ctx()[Area::temp()][GT1000::ParamKey("PatchMstDelay", "TYPE")] = "SDE-3000";
    link->inject(frame(MST_DELAY2, {1}));  // TIMEx2 ON: SDE-3000 reaches 4000 ms
    link->inject(frame(MST_DELAY + 1, {0, 0x0F, 0x0A, 2}));
    const auto more = s->poll();
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].param.value, gt1000::_from_raw(entry("PatchMstDelay", "TIME"), 4002));
    EXPECT_EQ(peer(*s)._mdly(Area::temp()), std::make_pair(std::optional<Json>("SDE-3000"), true));
    EXPECT_EQ(peer(*s)._mdly(Area(5)), std::make_pair(std::optional<Json>(), false));
}

TEST_F(SessionTest, PollSkipsTheEchoOfTheProgramsOwnSelection) {
    auto s = open();
    peer(*s)._sent_number() = {{{0, 0, 0, 4}, GT1000::Clock::now() + std::chrono::seconds(2)}};
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 4}));
    EXPECT_TRUE(s->poll().empty());
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 4}));
    const auto events = s->poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].slot, 5);
}

TEST_F(SessionTest, PollOnALostLinkKeepsWhatWasKept) {
    auto s = open();
    link->inject(frame(gt1000::MODE_SWITCH, {2}));
    peer(*s)._keep_unsolicited();
    link->abort();
    EXPECT_THROW(s->poll(), PortLost);
    EXPECT_EQ(peer(*s).unsolicited().size(), 1u);
}

TEST_F(SessionTest, AddressIndexPrefersTheOwnerOfASharedLocation) {
    const auto& index = gt1000::_by_address();
    EXPECT_EQ(index.at(COMMON + 16).name, "SW");
    EXPECT_FALSE(index.contains(COMMON));  // N/A fields are left out
    EXPECT_EQ(index.at(params::address::SYSTEM_COMMON).block, "SystemCommon");
    const auto& fx4 = index.at(gt1000::detail::addr(0x10, 0, 22, 96));
    EXPECT_EQ(fx4.block, "PatchFx");
    EXPECT_EQ(fx4.inst, 4);
    // The bass wah borrows the guitar wah's place: the owner keeps the address.
    const std::int64_t wah = gt1000::detail::addr(0x10, 0, 23, 0);
    EXPECT_EQ(index.at(wah).block, "PatchFxTWah");
    EXPECT_EQ(index.at(wah + 1).block, "PatchFxTWahBass");
}

}  // namespace
}  // namespace zelvane::device::sessiontest

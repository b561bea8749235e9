// Single settings and patch name lists against the simulated unit: looper,
// editor page, tuner type, INPUT SETTING names, CTL/EXP, and the names of
// all slots through the names area or slot by slot.

#include <atomic>

#include "support/gt1000_peer.h"
#include "support/memory_support.h"
#include "util/errors.h"

namespace zelvane::device::sessiontest {
namespace {

using params::address::to_int;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t INPUT_NAME = gt1000::detail::addr(0x7F, 0x02, 0x02, 0x20);
constexpr std::int64_t INPUT_NAME_COMMAND = gt1000::detail::addr(0x7F, 0x02, 0x02, 0x30);

class Settings : public RealDataSession {};

TEST_F(Settings, LooperReadsAnyNonZeroAsOnAndWritesOneOrZero) {
    auto s = open();
    for (auto [byte, on] : {std::pair{0, false}, {1, true}, {2, true}, {127, true}}) {
        sim->write(gt1000::LOOPER_CONTROL, Bytes{std::uint8_t(byte)});
        EXPECT_EQ(s->looper(), on) << byte;
    }
    s->set_looper(true);
    s->set_looper(false);
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, gt1000::LOOPER_CONTROL);
    EXPECT_EQ(w[0].data, Bytes{1});
    EXPECT_EQ(w[1].data, Bytes{0});
}

TEST_F(Settings, EditorPageAndTunerType) {
    auto s = open();
    s->editor_page(1);
    s->editor_page(0);
    EXPECT_THROW(s->editor_page(128), ValueError);
    EXPECT_THROW(s->editor_page(-1), ValueError);
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].address, gt1000::EDITOR_PAGE);
    EXPECT_EQ(w[0].data, Bytes{1});
    EXPECT_EQ(w[1].data, Bytes{0});

    sim->write(gt1000::TUNER_TYPE, Bytes{3});
    EXPECT_EQ(s->read_tuner_type(), 3);
    EXPECT_EQ(link->requests().back(), Piece(gt1000::TUNER_TYPE, 1));
}

TEST_F(Settings, InputNamesAreTenReadsOfSixteenBytes) {
    auto s = open();
    Bytes four = {'C', 'l', 'e', 'n'};
    four.resize(16, ' ');
    sim->write(params::address::block_address("SysInputSelect", 4), four);
    sim->write(params::address::block_address("SysInputSelect", 10), Bytes{'A', 0, 'B', 127});
    const auto names = s->read_input_names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[3], "Clen");
    EXPECT_EQ(names[9], "A B");
    EXPECT_EQ(names[0], "");
    const auto reqs = link->requests();
    ASSERT_EQ(reqs.size(), 10u);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(reqs[std::size_t(n - 1)],
                  Piece(params::address::block_address("SysInputSelect", n), 16));
}

TEST_F(Settings, InputSettingNameIsSentThenExecuted) {
    auto s = open();
    s->write_input_setting("");
    s->write_input_setting("a\u00e7\u00e3o longo demais aqui");
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].address, INPUT_NAME);
    EXPECT_EQ(w[0].data, Bytes(16, ' '));
    EXPECT_EQ(w[1].address, INPUT_NAME_COMMAND);
    EXPECT_EQ(w[1].data, Bytes{0});
    const std::string sent(w[2].data.begin(), w[2].data.end());
    EXPECT_EQ(sent, "a  o longo demai");
}

TEST_F(Settings, CtlExpHoldsThreeBlocksWithoutTheName) {
    auto s = open();
    const PatchBlocks got = s->read_ctl_exp();
    EXPECT_EQ(got.keys(), (std::vector<std::string>{"PatchCommon", "SysControl", "SysControl2"}));
    BlockValues common;
    for (const auto& [name, value] : s->read_block("PatchCommon"))
        if (!name.starts_with("Patch Name")) common.insert_or_assign(name, value);
    EXPECT_EQ(got.at("PatchCommon"), common);
    EXPECT_FALSE(common.empty());
    EXPECT_EQ(got.at("SysControl"), s->read_block("SysControl"));
    EXPECT_EQ(got.at("SysControl2"), s->read_block("SysControl2"));
}

// ------------------------------------------------------------- names ----

class Names : public RealDataSession {
protected:
    static std::string name_of(int n) { return "Patch " + std::to_string(n); }

    // Every user slot named through its own name field, which the names
    // area shows; every preset named in the area itself.
    void name_everything(GT1000& s) {
        for (int n = 1; n <= 250; ++n) {
            std::string text = name_of(n);
            text.resize(16, ' ');
            sim->write(peer(s)._area_address("Patch", 0, n), Bytes(text.begin(), text.end()));
            std::string preset = "Preset " + std::to_string(n - 1);
            preset.resize(16, ' ');
            sim->write(gt1000::PATCH_NAMES + 4000 + 16 * (n - 1),
                       Bytes(preset.begin(), preset.end()));
        }
    }

    static NameList user_names() {
        NameList out;
        for (int n = 1; n <= 250; ++n) out[n] = name_of(n);
        return out;
    }
};

TEST_F(Names, AllSlotsInThirtyTwoRequests) {
    auto s = open();
    name_everything(*s);
    std::vector<std::pair<int, int>> calls;
    const auto got = s->read_names(std::nullopt, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(got, user_names());
    const auto reqs = link->requests();
    ASSERT_EQ(reqs.size(), 32u);
    for (std::size_t k = 0; k < 31; ++k)
        EXPECT_EQ(reqs[k], Piece(gt1000::PATCH_NAMES + 128 * std::int64_t(k), 128));
    EXPECT_EQ(reqs.back(), Piece(to_int({0x52, 0, 0x1F, 0}), 32));
    ASSERT_EQ(calls.size(), 32u);
    EXPECT_EQ(calls.front(), std::make_pair(8, 250));
    EXPECT_EQ(calls[30], std::make_pair(248, 250));
    EXPECT_EQ(calls.back(), std::make_pair(250, 250));

    // The same list given explicitly is the same sweep.
    std::vector<int> all(250);
    for (int n = 1; n <= 250; ++n) all[std::size_t(n - 1)] = n;
    EXPECT_EQ(s->read_names(all), user_names());
    EXPECT_EQ(link->requests().size(), 64u);
}

TEST_F(Names, SomeSlotsOrAnotherOrderReadSlotBySlot) {
    auto s = open();
    name_everything(*s);
    std::vector<std::pair<int, int>> calls;
    const auto got =
        s->read_names(std::vector<int>{9, 5}, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(got, (NameList{{5, name_of(5)}, {9, name_of(9)}}));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(link->requests(), (std::vector<Piece>{{peer(*s)._area_address("Patch", 0, 9), 16},
                                                    {peer(*s)._area_address("Patch", 0, 5), 16}}));

    std::vector<int> down(250);
    for (int n = 250; n >= 1; --n) down[std::size_t(250 - n)] = n;
    const std::size_t before = link->requests().size();
    EXPECT_EQ(s->read_names(down), user_names());
    const auto reqs = link->requests();
    ASSERT_EQ(reqs.size() - before, 250u);
    EXPECT_EQ(reqs[before], Piece(peer(*s)._area_address("Patch", 0, 250), 16)) << "no sweep";
}

TEST_F(Names, FailedSweepFallsBackToEverySlot) {
    auto s = open("GT-1000", 0.1);
    name_everything(*s);
    std::atomic<int> sweep_requests{0};
    link->configure([&](auto& k) {
        k.drop_if = [&](const sysex::ParsedSysex& p) {
            return p.kind == sysex::Kind::rq1 && p.address >= gt1000::PATCH_NAMES &&
                   ++sweep_requests == 10;
        };
    });
    std::vector<std::pair<int, int>> calls;
    const auto got = s->read_names(std::nullopt, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(got, user_names());
    EXPECT_EQ(sweep_requests, 10);
    const auto reqs = link->requests();
    ASSERT_EQ(reqs.size(), 10u + 250u);
    EXPECT_EQ(reqs[10], Piece(peer(*s)._area_address("Patch", 0, 1), 16)) << "again from slot 1";
    ASSERT_EQ(calls.size(), 9u + 250u);
    EXPECT_EQ(calls[8], std::make_pair(72, 250));
    EXPECT_EQ(calls[9], std::make_pair(1, 250)) << "progress starts over";
    EXPECT_EQ(calls.back(), std::make_pair(250, 250));
}

TEST_F(Names, BlanksAndOddBytes) {
    auto s = open();
    sim->write(peer(*s)._area_address("Patch", 0, 1), Bytes(16, ' '));
    sim->write(peer(*s)._area_address("Patch", 0, 2), Bytes{'a', 0, 'b', 127, 200 - 128, ' '});
    const auto got = s->read_names();
    EXPECT_EQ(got.at(1), "");
    EXPECT_EQ(got.at(2), "a b H");
    EXPECT_EQ(got.at(3), "");
}

TEST_F(Names, UserAndPresetNamesInOneSweep) {
    auto s = open();
    name_everything(*s);
    std::vector<std::pair<int, int>> calls;
    const auto [users, presets] =
        s->read_all_patch_names([&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(users, user_names());
    ASSERT_EQ(presets.size(), 250u);
    EXPECT_EQ(presets.begin()->first, 0);
    EXPECT_EQ(presets.at(0), "Preset 0");
    EXPECT_EQ(presets.at(249), "Preset 249");
    const auto reqs = link->requests();
    ASSERT_EQ(reqs.size(), 63u);
    EXPECT_EQ(reqs.back(), Piece(to_int({0x52, 0, 0x3E, 0}), 64));
    EXPECT_EQ(calls.front(), std::make_pair(8, 500));
    EXPECT_EQ(calls[61], std::make_pair(496, 500));
    EXPECT_EQ(calls.back(), std::make_pair(500, 500));

    // The presets alone: the bytes of the preset half, the same list.
    const std::size_t before = reqs.size();
    EXPECT_EQ(s->read_preset_names(), presets);
    const auto alone = link->requests();
    ASSERT_EQ(alone.size() - before, 32u);
    EXPECT_EQ(alone[before], Piece(to_int({0x52, 0, 0x1F, 0x20}), 128));
    EXPECT_EQ(alone.back(), Piece(to_int({0x52, 0, 0x3E, 0x20}), 32));
    std::int64_t bytes = 0;
    for (std::size_t k = before; k < alone.size(); ++k) bytes += alone[k].second;
    EXPECT_EQ(bytes, 4000);
}

TEST_F(Names, FailedListsReachTheCaller) {
    auto s = open("GT-1000", 0.05);
    link->configure([](auto& k) { k.silent = true; });
    EXPECT_THROW(s->read_all_patch_names(), DeviceError);
    EXPECT_THROW(s->read_preset_names(), DeviceError);
    EXPECT_THROW(s->read_names(std::vector<int>{3}), DeviceError);
    EXPECT_EQ(link->requests().size(), 3u);
}

}  // namespace
}  // namespace zelvane::device::sessiontest

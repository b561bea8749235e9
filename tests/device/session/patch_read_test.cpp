// Block and whole-patch reads against the simulated unit on the real DATA
// folder: what a read asks for and in which order, what it decodes (MASTER
// DELAY TIME, raw chain values, model-only parameters), what it leaves behind
// in the session after success and failure, and the INIT patch read back.

#include <algorithm>
#include <set>
#include <thread>

#include "device/session/gt1000_session_detail.h"
#include "device/session/stompbox.h"
#include "files/tsl.h"
#include "params/validate.h"
#include "support/gt1000_peer.h"
#include "support/memory_support.h"
#include "ui/logic/initpatch.h"
#include "util/errors.h"

namespace zelvane::device::sessiontest {
namespace {

using Items = std::vector<std::pair<std::string, int>>;

std::string key_of(std::string_view block, int n) {
    return n == 1 ? std::string(block) : std::string(block) + "[" + std::to_string(n) + "]";
}

// Every piece of one block instance, as a block read asks for them.
std::vector<Piece> block_pieces(std::string_view block, int n, const params::address::Area& area,
                                std::string_view model = "GT-1000") {
    const auto& split = gt1000::READ_SPLIT();
    const auto cuts =
        split.count(std::string(block)) ? split.at(std::string(block)) : std::vector<int>{};
    return GT1000TestPeer::_pieces(params::address::block_address(block, n, area),
                                   params::address::block_size(block, model), cuts);
}

std::vector<std::string> located_subs(int n) {
    std::vector<std::string> out;
    for (const std::string& sub : gt1000::fx_subblocks())
        if (params::address::has_address(sub, n)) out.push_back(sub);
    return out;
}

class PatchReadTest : public RealDataSession {
protected:
    std::unique_ptr<GT1000> open_core() {
        auto s = identified("ZI-1000VUVI");
        return s;
    }

    // Stores a display value of a parameter in the simulated unit.
    void put(std::string_view block, int n, const params::address::Area& area,
             std::string_view name, const Json& value) {
        put_raw(block, n, area, name, params::validate::to_raw(entry(block, name), value));
    }
    void put_raw(std::string_view block, int n, const params::address::Area& area,
                 std::string_view name, std::int64_t raw) {
        const auto& e = entry(block, name);
        sim->write(
            params::address::block_address(block, n, area) + params::address::param_offset(e),
            params::address::encode(e, raw));
    }
};

// ---------------------------------------------------------- block reads ----

TEST_F(PatchReadTest, MasterDelayTimeComesInTheProgramsForm) {
    struct Row {
        const char* type;
        const char* timex2;
        std::int64_t device;
        Json shown;
    };
    const Json note1 = gt1000::_from_raw(entry("PatchMstDelay", "TIME"), 4001);
    const Json note18 = gt1000::_from_raw(entry("PatchMstDelay", "TIME"), 4018);
    ASSERT_EQ(note1, "1/32");
    ASSERT_EQ(note18, "1/1.");
    const std::vector<Row> rows = {
        {"ANALOG", "OFF", 1200, 1200},   {"ANALOG", "OFF", 1201, note1},
        {"ANALOG", "OFF", 1218, note18}, {"ANALOG", "OFF", 1219, 1219},
        {"ANALOG", "ON", 1201, note1},   {"SDE-3000", "ON", 4000, 4000},
        {"SDE-3000", "ON", 4001, note1}, {"SDE-3000", "OFF", 2001, note1},
        {"SDE-3000", "OFF", 2000, 2000}, {"MONO", "ON", 2001, note1},
        {"GLITCH", "OFF", 1601, note1},  {"WARP", "OFF", 2018, note18},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + " " + r.timex2 + " " + std::to_string(r.device));
        auto s = open();
        const auto temp = params::address::Area::temp();
        put("PatchMstDelay", 1, temp, "TYPE", r.type);
        put_raw("PatchMstDelay", 1, temp, "TIME", r.device);
        put("PatchMstDelay2", 1, temp, "TIMEx2", r.timex2);
        const BlockValues values = s->read_block("PatchMstDelay");
        EXPECT_EQ(values.at("TIME"), r.shown);
        EXPECT_EQ(values.at("TYPE"), r.type);
        const auto& known = peer(*s).ctx().at("temp");
        EXPECT_EQ(known.at({"PatchMstDelay", "TIME"}), r.shown);
        // The companion block is read only for the one type that doubles its time.
        const bool sde = std::string(r.type) == "SDE-3000";
        const auto mdly2 = block_pieces("PatchMstDelay2", 1, temp);
        std::vector<Piece> expected = block_pieces("PatchMstDelay", 1, temp);
        if (sde) expected.insert(expected.end(), mdly2.begin(), mdly2.end());
        EXPECT_EQ(link->requests(), expected);
        EXPECT_EQ(known.count({"PatchMstDelay2", "TIMEx2"}), sde ? 1u : 0u);
    }
}

TEST_F(PatchReadTest, TimeStaysUndecodedWhenTheCompanionReadFails) {
    auto s = open("GT-1000", 0.05);
    const auto temp = params::address::Area::temp();
    put("PatchMstDelay", 1, temp, "TYPE", "SDE-3000");
    put_raw("PatchMstDelay", 1, temp, "TIME", 2001);
    const std::int64_t companion = params::address::block_address("PatchMstDelay2", 1, temp);
    link->configure([companion](auto& k) {
        k.drop_if = [companion](const sysex::ParsedSysex& p) { return p.address == companion; };
    });
    EXPECT_THROW(s->read_block("PatchMstDelay"), DeviceError);
    const auto& known = peer(*s).ctx().at("temp");
    EXPECT_EQ(known.at({"PatchMstDelay", "TYPE"}), "SDE-3000");
    EXPECT_EQ(known.at({"PatchMstDelay", "TIME"}), 2001);
}

TEST_F(PatchReadTest, SkippedNamesAndRawChainValues) {
    auto s = open();
    const auto temp = params::address::Area::temp();
    const BlockValues common = s->read_block("PatchCommon");
    ASSERT_FALSE(common.empty());
    for (const auto& [name, value] : common) {
        EXPECT_FALSE(name.starts_with("Patch Name")) << name;
        EXPECT_FALSE(name.starts_with("N/A")) << name;
    }

    for (int i = 1; i <= 49; ++i)
        put_raw("PatchEfct", 1, temp, "CHAIN ELEMENT" + std::to_string(i), (i * 7) % 49);
    const std::size_t before = link->requests().size();
    const BlockValues efct = s->read_block("PatchEfct");
    for (int i = 1; i <= 49; ++i) {
        const Json& v = efct.at("CHAIN ELEMENT" + std::to_string(i));
        ASSERT_TRUE(v.is_number_integer()) << v;
        EXPECT_EQ(v, (i * 7) % 49);
    }
    // The chain starts a request of its own.
    const auto all = link->requests();
    const std::vector<Piece> asked(all.begin() + std::ptrdiff_t(before), all.end());
    ASSERT_GE(asked.size(), 2u);
    const std::int64_t at = params::address::block_address("PatchEfct", 1, temp);
    EXPECT_EQ(asked[0], (Piece{at, 104}));
    EXPECT_EQ(asked[1].first, at + 104);
    EXPECT_EQ(peer(*s).ctx().at("temp").at({"PatchEfct", "CHAIN ELEMENT2"}), 14);
}

TEST_F(PatchReadTest, ParametersOfTheOtherModelAreLeftOut) {
    for (const std::string model : {"GT-1000", "ZI-1000VUVI"}) {
        SCOPED_TRACE(model);
        auto s = model == "GT-1000" ? open() : open_core();
        ASSERT_EQ(s->model(), model);
        const bool core = model != "GT-1000";
        EXPECT_EQ(s->read_block("PatchCommon").contains("Num3 Function"), !core);
        EXPECT_EQ(s->read_block("PatchLed").contains("NUM3 ON"), !core);
        EXPECT_EQ(s->read_block("PatchEfct").contains("ROUTING"), core);
        EXPECT_EQ(s->read_block("SysInOut").contains("SEND1 SETTING"), core);
    }
}

TEST_F(PatchReadTest, AssignBlocksAreKeptPerInstanceAndArea) {
    auto s = open();
    const std::int64_t at = params::address::block_address("PatchAssign", 3, 7);
    const int size = params::address::block_size("PatchAssign", "GT-1000");
    sim->write(at, counting(std::size_t(size), 1));
    s->read_block("PatchAssign", 3, 7);
    sim->write(at, counting(std::size_t(size), 40));
    s->read_block("PatchAssign", 3, 7);
    s->read_block("PatchAssign", 3);
    ASSERT_EQ(peer(*s)._assign_blocks().size(), 2u);
    EXPECT_EQ(peer(*s)._assign_blocks().at({3, Area(7)}), counting(std::size_t(size), 40));
    EXPECT_EQ(peer(*s)._assign_blocks().at({3, Area::temp()}).size(), std::size_t(size));
    EXPECT_TRUE(peer(*s).ctx().count(Area(7)));

    s->forget_assigns();
    EXPECT_TRUE(peer(*s)._assign_blocks().empty());
}

TEST_F(PatchReadTest, BlockReadRefusals) {
    auto s = open();
    try {
        s->read_block("PatchNothing");
        FAIL();
    } catch (const KeyError& e) {
        EXPECT_NE(std::string(e.what()).find("nao tem endereco publicado no MIDI Implementation"),
                  std::string::npos);
    }
    try {
        s->read_block("PatchFx", 1, 251);
        FAIL();
    } catch (const ValueError& e) {
        EXPECT_EQ(std::string(e.what()), "patch do usuario invalido: 251");
    }
    EXPECT_TRUE(link->requests().empty());
    EXPECT_TRUE(peer(*s).ctx().empty());
}

// ----------------------------------------------------- whole-patch reads ----

TEST_F(PatchReadTest, LightReadOfFourTypes) {
    auto s = open();
    const auto temp = params::address::Area::temp();
    const std::vector<std::pair<std::string, std::string>> types = {
        {"CHORUS", "PatchFxChorus"},
        {"PHASER", "PatchFxPhaser"},
        {"OCTAVE", "PatchFxOctave"},
        {"TOUCH WAH BASS", "PatchFxTWahBass"}};
    for (int n = 1; n <= 4; ++n) put("PatchFx", n, temp, "TYPE", types[n - 1].first);

    const Patch p = s->read_patch("temp", true);
    const PatchBlocks& blocks = p.blocks;
    std::vector<std::pair<std::string, int>> pending;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(blocks.contains(key_of("PatchFx", n)));
        for (const std::string& sub : located_subs(n)) {
            const bool used = sub == types[n - 1].second;
            EXPECT_EQ(blocks.contains(key_of(sub, n)), used) << key_of(sub, n);
            if (!used) pending.emplace_back(sub, n);
        }
    }
    EXPECT_EQ(p.pending, pending);
    // The context keeps the values of the last FX read.
    EXPECT_EQ(peer(*s).ctx().at("temp").at({"PatchFx", "TYPE"}), "TOUCH WAH BASS");
    EXPECT_TRUE(p.stompbox.has_value());
    EXPECT_FALSE(peer(*s)._cache());

    // The pending sub-blocks read later complete the patch as a full read has it.
    PatchBlocks merged = blocks;
    const PatchBlocks filled = s->read_blocks(pending);
    for (const auto& [k, v] : filled) merged.insert_or_assign(k, v);
    const Patch full = s->read_patch();
    EXPECT_FALSE(full.pending.has_value());
    EXPECT_EQ(merged.size(), full.blocks.size());
    for (const auto& [k, v] : full.blocks) EXPECT_EQ(merged.at(k), v) << k;
}

TEST_F(PatchReadTest, CoreUnitHasThreeFx) {
    auto s = open_core();
    const Patch p = s->read_patch("temp", true);
    for (const auto& [k, v] : p.blocks)
        EXPECT_FALSE(k.starts_with("PatchFx") && k.ends_with("[4]")) << k;
    EXPECT_TRUE(p.blocks.contains("PatchFx[3]"));
    ASSERT_FALSE((*p.pending).empty());
    for (const auto& [block, inst] : *p.pending) EXPECT_NE(inst, 4) << block;
    for (const Piece& piece : link->requests())
        EXPECT_NE(piece.first,
                  params::address::block_address("PatchFx", 4, params::address::Area::temp()));
}

TEST_F(PatchReadTest, FullReadAsksForEveryPieceInBlockOrder) {
    auto s = open();
    const auto temp = params::address::Area::temp();
    peer(*s)._assign_blocks()[{5, Area(9)}] = {1, 2, 3};
    const Patch p = s->read_patch();

    // The order a full read of the temporary patch takes on a GT-1000.
    Items order = {{"PatchCommon", 1}, {"PatchEfct", 1}, {"PatchEfct2", 1},  {"PatchComp", 1},
                   {"PatchDist", 1},   {"PatchDist", 2}, {"PatchPreamp", 1}, {"PatchPreamp", 2},
                   {"PatchNs", 1},     {"PatchNs", 2}};
    for (int n = 1; n <= 4; ++n) order.emplace_back("PatchEq", n);
    for (int n = 1; n <= 4; ++n) order.emplace_back("PatchDelay", n);
    for (const char* b : {"PatchMstDelay", "PatchMstDelay2", "PatchChorus", "PatchReverb"})
        order.emplace_back(b, 1);
    for (int n = 1; n <= 4; ++n) {
        order.emplace_back("PatchFx", n);
        for (const std::string& sub : located_subs(n)) order.emplace_back(sub, n);
    }
    order.emplace_back("PatchPedalFx", 1);
    order.emplace_back("PatchLed", 1);
    for (int n = 1; n <= 16; ++n) order.emplace_back("PatchAssign", n);

    std::vector<Piece> expected;
    std::vector<std::string> keys;
    for (const auto& [b, n] : order) {
        const auto pieces = block_pieces(b, n, temp);
        expected.insert(expected.end(), pieces.begin(), pieces.end());
        keys.push_back(key_of(b, n));
    }
    expected.emplace_back(gt1000::detail::addr(0x10, 0, 0, 0), 16);
    expected.emplace_back(gt1000::detail::addr(0x10, 0x00, 0x01, 0x00), 104);
    expected.emplace_back(gt1000::detail::addr(0x10, 0x01, 0x00, 0x00), 17);
    expected.emplace_back(gt1000::detail::addr(0x10, 0x02, 0x00, 0x00), 37);

    EXPECT_EQ(link->requests(), expected);
    EXPECT_EQ(peer(*s)._patch_pieces("temp"), expected);

    std::vector<std::string> got_keys;
    for (const auto& [k, v] : p.blocks) got_keys.push_back(k);
    EXPECT_EQ(got_keys, keys);
    EXPECT_FALSE(p.pending.has_value());
    EXPECT_EQ(p.name, "");
    ASSERT_EQ(peer(*s)._assign_blocks().size(), 16u);  // the stale entry went first
    for (int n = 1; n <= 16; ++n) EXPECT_TRUE(peer(*s)._assign_blocks().count({n, Area::temp()}));
}

TEST_F(PatchReadTest, SdeDelayAsksForItsCompanionTwice) {
    auto s = open();
    const auto temp = params::address::Area::temp();
    put("PatchMstDelay", 1, temp, "TYPE", "SDE-3000");
    put("PatchMstDelay2", 1, temp, "TIMEx2", "ON");
    put_raw("PatchMstDelay", 1, temp, "TIME", 4003);
    const Patch p = s->read_patch();
    const auto companion = block_pieces("PatchMstDelay2", 1, temp);
    const auto asked = link->requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), companion.front()), 2);
    EXPECT_EQ(p.blocks.at("PatchMstDelay").at("TIME"),
              gt1000::_from_raw(entry("PatchMstDelay", "TIME"), 4003));
    EXPECT_EQ(p.blocks.at("PatchMstDelay2").at("TIMEx2"), "ON");
}

TEST_F(PatchReadTest, TempReadCarriesTheStompboxUse) {
    auto s = open("GT-1000", 0.05);
    const auto temp = params::address::Area::temp();
    put("PatchFx", 2, temp, "TYPE", "DISTORTION");
    const int dist = int(params::validate::to_raw(entry("PatchFx", "TYPE"), "DISTORTION"));
    sim->write(stompbox::select_address("CHO"), std::vector<std::uint8_t>{2});
    sim->write(stompbox::select_address("FX2", dist), std::vector<std::uint8_t>{4});
    EXPECT_EQ(s->read_patch().stompbox, (StompboxUse{{"CHO", 2}, {"FX2", 4}}));

    // Areas that do not answer leave the patch read whole, with no use.
    link->configure([](auto& k) {
        k.drop_if = [](const sysex::ParsedSysex& p) {
            return p.kind == sysex::Kind::rq1 && p.address == stompbox::TEMP_STOMP_2;
        };
    });
    const Patch p = s->read_patch();
    EXPECT_EQ(p.stompbox, StompboxUse{});
    EXPECT_EQ(p.blocks.at("PatchFx[2]").at("TYPE"), "DISTORTION");
}

TEST_F(PatchReadTest, SlotReadHasNoStompbox) {
    auto s = open();
    const auto name = gt1000::name_bytes("Slot  five");
    sim->write(params::address::block_address("PatchCommon", 1, 5), name);
    const Patch p = s->read_patch(5);
    EXPECT_EQ(p.name, "Slot  five");
    EXPECT_FALSE(p.stompbox.has_value());
    EXPECT_FALSE(p.pending.has_value());
    EXPECT_TRUE(p.blocks.contains("PatchMstDelay2"));
    const auto temp_begin = gt1000::detail::addr(0x10, 0, 0, 0);
    const auto temp_end = gt1000::detail::addr(0x11, 0, 0, 0);
    for (const Piece& piece : link->requests())
        EXPECT_FALSE(piece.first >= temp_begin && piece.first < temp_end) << piece.first;
    EXPECT_EQ(peer(*s)._patch_pieces(5), link->requests());
    EXPECT_TRUE(peer(*s).ctx().count(Area(5)));
}

TEST_F(PatchReadTest, ReadBlocks) {
    auto s = open();
    EXPECT_EQ(s->read_blocks({}), PatchBlocks{});
    EXPECT_TRUE(link->requests().empty());

    const PatchBlocks got =
        s->read_blocks({{"PatchFxChorus", 1}, {"PatchFxChorus", 2}, {"PatchFx", 1}}, 3);
    EXPECT_EQ(got.keys(),
              (std::vector<std::string>{"PatchFxChorus", "PatchFxChorus[2]", "PatchFx"}));
    EXPECT_EQ(got.at("PatchFx"), s->read_block("PatchFx", 1, 3));

    // A later pair with the same key keeps the first place, with its own value.
    const auto temp = params::address::Area::temp();
    put("PatchFx", 1, temp, "TYPE", "PHASER");
    const PatchBlocks twice = s->read_blocks({{"PatchFx", 1}, {"PatchComp", 1}, {"PatchFx", 1}});
    EXPECT_EQ(twice.front().first, "PatchFx");
    EXPECT_EQ(twice.at("PatchFx").at("TYPE"), "PHASER");

    EXPECT_THROW(s->read_blocks({{"PatchFx", 1}, {"PatchNothing", 1}}), KeyError);
    EXPECT_THROW(s->read_blocks({{"PatchFx", 1}}, "pedalboard"), ValueError);
    EXPECT_FALSE(peer(*s)._cache());
}

TEST_F(PatchReadTest, FailedReadsLeaveNoCacheAndOnlyTheAssignsRead) {
    struct Row {
        const char* where;
        Piece lost;
        std::size_t assigns;
    };
    const auto temp = params::address::Area::temp();
    const std::vector<Row> rows = {
        {"before the assigns", block_pieces("PatchEq", 2, temp).front(), 0},
        {"at the name", {gt1000::detail::addr(0x10, 0, 0, 0), 16}, 16},
    };
    for (bool piped : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.where) + (piped ? " pipelined" : ""));
            auto s = open("GT-1000", 0.05);
            s->pipeline = piped ? 8 : 0;
            peer(*s).PIPE_STALL() = 0.02;
            peer(*s)._assign_blocks()[{1, Area(4)}] = {0};
            const Piece lost = r.lost;
            link->configure([lost](auto& k) {
                k.drop_if = [lost](const sysex::ParsedSysex& p) {
                    return p.kind == sysex::Kind::rq1 && p.address == lost.first &&
                           int(p.size) == lost.second;
                };
            });
            EXPECT_THROW(s->read_patch(), DeviceError);
            EXPECT_FALSE(peer(*s)._cache());
            EXPECT_EQ(peer(*s)._assign_blocks().size(), r.assigns);
        }
    }
}

// A light read over a pipelining link whose in-use sub-block goes missing
// after the prefetch filled the cache: the cache is still dropped.
TEST_F(PatchReadTest, CacheIsDroppedWhenDecodingFails) {
    auto s = open("GT-1000", 0.05);
    s->pipeline = 8;
    const auto used = block_pieces("PatchFxTWah", 1, params::address::Area::temp()).front();
    link->configure([used](auto& k) {
        k.drop_if = [used](const sysex::ParsedSysex& p) {
            return p.kind == sysex::Kind::rq1 && p.address == used.first;
        };
    });
    EXPECT_THROW(s->read_patch("temp", true), DeviceError);
    EXPECT_FALSE(peer(*s)._cache());
}

TEST_F(PatchReadTest, PipelinedLightReadAsksForEachPieceOnce) {
    auto s = open();
    link->configure([](auto& k) { k.latency = 0.001; });
    s->pipeline = 8;
    const auto temp = params::address::Area::temp();
    put("PatchFx", 1, temp, "TYPE", "CHORUS");
    put("PatchFx", 3, temp, "TYPE", "HARMONIST");
    put("PatchFx", 3, temp, "SW", "ON");
    put("PatchChorus", 1, temp, "SW", "ON");

    const Patch piped = s->read_patch("temp", true);
    const auto asked = link->requests();
    const auto list = peer(*s)._patch_pieces("temp", true);
    std::vector<Piece> distinct;
    for (const Piece& p : list)
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    ASSERT_GE(asked.size(), distinct.size());
    EXPECT_EQ(std::vector<Piece>(asked.begin(), asked.begin() + std::ptrdiff_t(distinct.size())),
              distinct);
    // Only the sub-blocks in use are asked for afterwards, one request at a time.
    std::vector<Piece> subs;
    for (const auto& [sub, n] : Items{{"PatchFxChorus", 1},
                                      {"PatchFxTWah", 2},
                                      {"PatchFxHarmonist", 3},
                                      {"PatchFxTWah", 4}}) {
        const auto pieces = block_pieces(sub, n, temp);
        subs.insert(subs.end(), pieces.begin(), pieces.end());
    }
    EXPECT_EQ(std::vector<Piece>(asked.begin() + std::ptrdiff_t(distinct.size()), asked.end()),
              subs);
    EXPECT_FALSE(peer(*s)._cache());

    // The same patch read one request at a time.
    auto plain = std::make_unique<GT1000>(std::make_shared<SimTransport>(sim), 0.3);
    EXPECT_EQ(plain->read_patch("temp", true), piped);
    EXPECT_EQ(piped.blocks.at("PatchFx[3]").at("SW"), "ON");
}

// Sessions on several threads, each with its own unit, share the decoding
// tables that the first reads build.
TEST_F(PatchReadTest, SessionsOnSeveralThreadsReadAlike) {
    constexpr int THREADS = 4;
    std::vector<Patch> got(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&got, i] {
            auto unit = std::make_shared<GT1000Simulator>();
            files::tsl::_init_memory(*unit);
            GT1000 s(std::make_shared<SimTransport>(unit), 0.5);
            got[std::size_t(i)] = s.read_patch("temp", i % 2 == 1);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(got[0].name, "INIT PATCH");
    for (int i = 2; i < THREADS; ++i) EXPECT_EQ(got[std::size_t(i)], got[std::size_t(i % 2)]);
    for (const auto& [key, values] : got[1].blocks) EXPECT_EQ(values, got[0].blocks.at(key)) << key;
}

// ------------------------------------------------------------ INIT patch ----

TEST_F(PatchReadTest, InitPatchReadsAsItsDisplayValues) {
    auto s = open();
    files::tsl::_init_memory(*sim);
    const Patch p = s->read_patch();
    const PatchBlocks& blocks = p.blocks;
    int compared = 0;
    for (const auto& [key, values] : blocks) {
        const std::string base = gt1000::_split_key(key).first;
        const auto* init = ui::initpatch::INIT().get(base);
        if (!init) continue;
        for (const auto& [name, expected] : *init) {
            if (!values.contains(name)) continue;
            const Json& got = values.at(name);
            // The table writes some values with their unit ("0dB") where the
            // read gives the number; both name the same raw value.
            if (got != expected) {
                EXPECT_EQ(params::validate::to_raw(entry(base, name), got),
                          params::validate::to_raw(entry(base, name), expected))
                    << key << " " << name << " " << got << " " << expected;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(p.name, "INIT PATCH");
}

}  // namespace
}  // namespace zelvane::device::sessiontest

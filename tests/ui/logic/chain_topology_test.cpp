#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "ui/logic/chain_topology.h"
#include "util/errors.h"

namespace zelvane::ui::chain {
namespace {

ChainIds split(const std::string& text) {
    ChainIds out;
    std::istringstream in(text);
    for (std::string id; in >> id;) out.push_back(id);
    return out;
}

std::string join(const ChainIds& a) {
    std::string out;
    for (const NodeId& id : a) out += (out.empty() ? "" : " ") + id;
    return out;
}

ChainOrder initial() {
    return ChainOrder(INITIAL_ORDER.begin(), INITIAL_ORDER.end());
}

// INITIAL_ORDER with `number` taken out and put at the front.
ChainOrder with_first(int number) {
    ChainOrder o = initial();
    std::erase(o, number);
    o.insert(o.begin(), number);
    return o;
}

// `what` taken out of the order and put right after `after`.
ChainOrder placed_after(ChainOrder o, int what, int after) {
    std::erase(o, what);
    o.insert(std::find(o.begin(), o.end(), after) + 1, what);
    return o;
}

const std::string HEAD =
    "IN PFX CMP EQ3 FX1 FX2 DIV1 DS1 SR1 AMP1 NS1 EQ1 SPL1 DS2 SR2 AMP2 NS2 EQ2 MIX1 EQ4 FV "
    "DLY1 DLY2 DLY3 DLY4 MDLY FX3 FX4 CHO LOOP REV DIV2 SPL2 MIX2 DIV3 SPL3 MIX3";
const std::string DEFAULT_IDS = HEAD + " BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST";
const std::string UNLINKED_IDS =
    HEAD + " BPMR SIMML SIMMR BPML OUTML OUTMR BPSR SIMSL SIMSR BPSL OUTSL OUTSR MST";

constexpr StereoLinks NOTHING_LINKED = {false, false, false};

// ------------------------------------------------------------ catalogue ----

TEST(ChainCatalogue, ElementNumbersRoundTrip) {
    std::set<std::string_view> distinct(CHAIN_BLOCK.begin(), CHAIN_BLOCK.end());
    EXPECT_EQ(distinct.size(), 49u);
    for (int v = 0; v < 49; ++v) EXPECT_EQ(NUM.find(CHAIN_BLOCK[std::size_t(v)]), v);
    EXPECT_EQ(NUM.at("MST"), 44);
    EXPECT_EQ(CHAIN_BLOCK[23], "PFX");
    EXPECT_EQ(NUM.size(), 49u);
    for (const char* id : {"IN", "SR12", "MLR1", "SLR1", "MLR2", "SLR2", "FOO"})
        EXPECT_FALSE(NUM.contains(id)) << id;
    try {
        NUM.at("MLR2");
        FAIL() << "no KeyError";
    } catch (const KeyError& e) {
        EXPECT_STREQ(e.what(), "MLR2");
    }
}

TEST(ChainCatalogue, InitialOrderIsAPermutation) {
    ChainOrder sorted = initial();
    std::sort(sorted.begin(), sorted.end());
    for (int v = 0; v < 49; ++v) EXPECT_EQ(sorted[std::size_t(v)], v);
    EXPECT_EQ(INITIAL_ORDER.front(), 23);
    EXPECT_EQ(INITIAL_ORDER.back(), 44);
    ChainIds names;
    for (int v : INITIAL_ORDER) names.emplace_back(CHAIN_BLOCK[std::size_t(v)]);
    EXPECT_EQ("IN " + join(names), UNLINKED_IDS);
}

TEST(ChainCatalogue, NodesHoldEveryDrawnId) {
    std::set<std::string_view> keys;
    for (const auto& [id, node] : NODES) keys.insert(id);
    std::set<std::string_view> expected(CHAIN_BLOCK.begin(), CHAIN_BLOCK.end());
    for (const char* spl : {"SPL1", "SPL2", "SPL3"}) expected.erase(spl);
    for (const char* more : {"IN", "SR12", "MLR1", "SLR1", "MLR2", "SLR2"}) expected.insert(more);
    EXPECT_EQ(NODES.size(), 52u);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(NODES.front().first, "IN");
    EXPECT_EQ(NODES[1].first, "PFX");
    EXPECT_EQ(NODES.back().first, "MST");
    EXPECT_EQ(find(NODES, "SPL1"), nullptr);

    const Node& pfx = *find(NODES, "PFX");
    EXPECT_EQ(pfx.label, "PDL FX");
    EXPECT_EQ(pfx.colour, "#ff6fb5");
    EXPECT_EQ(pfx.shape, Shape::rect);
    EXPECT_EQ(pfx.patch_block, (PatchBlock{"PatchPedalFx", 1}));
    EXPECT_EQ(find(NODES, "EQ3")->patch_block, (PatchBlock{"PatchEq", 3}));
    EXPECT_EQ(find(NODES, "FX1")->patch_block, std::nullopt);
    EXPECT_EQ(find(NODES, "DIV2")->shape, Shape::circle);
    EXPECT_EQ(find(NODES, "BPSR")->shape, Shape::dot);
    EXPECT_EQ(find(NODES, "BPSR")->label, "");
    EXPECT_EQ(find(NODES, "SIMML")->label, find(NODES, "OUTML")->label);
    EXPECT_EQ(find(NODES, "SR12")->label, "S/R 1/2");
    EXPECT_EQ(find(NODES, "MST")->colour, "#63c63f");
}

TEST(ChainCatalogue, NodeSets) {
    EXPECT_EQ(EFFECTS.size(), 34u);
    EXPECT_EQ(BRANCH.size(), 6u);
    EXPECT_EQ(OUTS.size(), 6u);
    EXPECT_EQ(BYPASSES.size(), 4u);
    EXPECT_EQ(MOVABLE.size(), 46u);
    for (const auto& [out, bp] : BYPASS_OF) EXPECT_TRUE(OUTS.contains(out)) << out;
    for (const char* id : {"IN", "MST", "BPML", "BPMR", "BPSL", "BPSR", "SPL1", "SPL2", "SPL3"})
        EXPECT_FALSE(MOVABLE.contains(id)) << id;
    for (const char* id : {"CMP", "LOOP", "SR12", "MLR1", "SIMSR", "DIV3", "MIX1", "SLR2", "OUTML"})
        EXPECT_TRUE(MOVABLE.contains(id)) << id;
    EXPECT_FALSE(BRANCH.contains("SPL1"));
    EXPECT_FALSE(EFFECTS.contains("nonsense"));
    const auto members = BRANCH.members();
    EXPECT_EQ(std::vector<std::string_view>(members.begin(), members.end()),
              (std::vector<std::string_view>{"DIV1", "MIX1", "DIV2", "MIX2", "DIV3", "MIX3"}));
}

TEST(ChainCatalogue, LinkTables) {
    EXPECT_EQ(LINKS, (StereoLinks{true, true, false}));
    EXPECT_EQ(*find(BYPASS_OF, "MLR2"), "BPMR");
    EXPECT_EQ(*find(EXPAND, "MLR2")->begin(), "BPML");
    EXPECT_EQ(*find(BYPASS_OF, "SLR2"), "BPSR");
    EXPECT_EQ(*find(EXPAND, "SLR2")->begin(), "BPSL");
    EXPECT_EQ(find(EXPAND, "CMP"), nullptr);
    EXPECT_EQ(STEREO[0].out[2], "MLR2");
    EXPECT_EQ(STEREO[1].sim[2], "SLR1");

    // Expanding a full chain's ids gives back 49 distinct element numbers.
    std::set<int> numbers;
    for (const NodeId& id : ids(initial(), {true, true, true})) {
        if (id == "IN") continue;
        if (const Members* m = find(EXPAND, id))
            for (std::string_view part : *m) numbers.insert(NUM.at(part));
        else
            numbers.insert(NUM.at(id));
    }
    EXPECT_EQ(numbers.size(), 49u);
}

TEST(ChainCatalogue, LongNames) {
    EXPECT_EQ(DESC.size(), 12u);
    EXPECT_EQ(*find(DESC, "MLR2"), "saída MAIN (M LR)");
    EXPECT_EQ(*find(DESC, "SIMSR"), "simulador SUB R");
    EXPECT_EQ(find(DESC, "CMP"), nullptr);
}

// ----------------------------------------------------------- conversion ----

struct LinkCase {
    const char* name;
    StereoLinks links;
    std::string expected;
    std::size_t length;
};

TEST(ChainConversion, InitialOrderUnderFourLinkSettings) {
    const std::string sr_linked =
        "IN PFX CMP EQ3 FX1 FX2 DIV1 DS1 SR12 AMP1 NS1 EQ1 SPL1 DS2 AMP2 NS2 EQ2 MIX1 EQ4 FV "
        "DLY1 DLY2 DLY3 DLY4 MDLY FX3 FX4 CHO LOOP REV DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 "
        "BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST";
    const LinkCase cases[] = {
        {"nothing linked", NOTHING_LINKED, UNLINKED_IDS, 50},
        {"defaults", {}, DEFAULT_IDS, 44},
        {"SUB unlinked",
         {std::nullopt, false, std::nullopt},
         HEAD + " BPMR MLR1 MLR2 BPSR SIMSL SIMSR BPSL OUTSL OUTSR MST",
         47},
        {"SR linked too", {true, true, true}, sr_linked, 43},
    };
    for (const LinkCase& c : cases) {
        const ChainIds a = ids(initial(), c.links);
        EXPECT_EQ(join(a), c.expected) << c.name;
        EXPECT_EQ(a.size(), c.length) << c.name;
    }
    EXPECT_EQ(to_order(split(UNLINKED_IDS)), initial());
    EXPECT_EQ(to_order(split(DEFAULT_IDS)), initial());
    // SR2 follows SR1 onto path A.
    EXPECT_EQ(to_order(split(sr_linked)), placed_after(initial(), 25, 24));
}

struct EdgeCase {
    const char* name;
    ChainOrder order;
    StereoLinks links;
    std::string expected;
};

TEST(ChainConversion, EdgeCases) {
    ChainOrder with_junk = initial();
    with_junk.insert(with_junk.begin() + 3, 99);
    with_junk.insert(with_junk.begin() + 10, -1);
    with_junk.push_back(49);
    // OUTMR before OUTML: the MAIN side stays apart.
    ChainOrder swapped = placed_after(initial(), 47, 48);
    // SIMSR between the MAIN outputs blocks MAIN, then SUB collapses it away.
    ChainOrder sim_between = placed_after(initial(), 28, 47);
    ChainOrder sr_between = placed_after(initial(), 25, 47);

    const EdgeCase cases[] = {
        {"empty order", {}, {}, "IN"},
        {"numbers outside 0..48", with_junk, {}, DEFAULT_IDS},
        {"OUTMR before OUTML",
         swapped,
         {},
         HEAD + " BPMR SIMML SIMMR BPML OUTMR OUTML BPSR SLR1 SLR2 MST"},
        {"SIMMR at the front", with_first(30), {}, DEFAULT_IDS},
        {"BPML at the front",
         with_first(33),
         {},
         "IN MLR2 " + HEAD.substr(3) + " BPMR MLR1 BPSR SLR1 SLR2 MST"},
        {"SIMSR between the MAIN outputs",
         sim_between,
         {},
         HEAD + " BPMR SIMML SIMMR BPML OUTML OUTMR BPSR SLR1 SLR2 MST"},
        {"SR2 between the MAIN outputs, SR linked",
         sr_between,
         {std::nullopt, std::nullopt, true},
         "IN PFX CMP EQ3 FX1 FX2 DIV1 DS1 SR12 AMP1 NS1 EQ1 SPL1 DS2 AMP2 NS2 EQ2 MIX1 EQ4 FV "
         "DLY1 DLY2 DLY3 DLY4 MDLY FX3 FX4 CHO LOOP REV DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 "
         "BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST"},
        {"only SR given",
         initial(),
         {std::nullopt, std::nullopt, true},
         join(ids(initial(), {true, true, true}))},
        {"only SUB unlinked",
         initial(),
         {std::nullopt, false, std::nullopt},
         HEAD + " BPMR MLR1 MLR2 BPSR SIMSL SIMSR BPSL OUTSL OUTSR MST"},
    };
    for (const EdgeCase& c : cases) EXPECT_EQ(join(ids(c.order, c.links)), c.expected) << c.name;

    // Converting back moves the partners next to the first member.
    EXPECT_EQ(to_order(ids(with_first(30))), initial());
    const ChainOrder bp_first = to_order(ids(with_first(33)));
    EXPECT_EQ(ChainOrder(bp_first.begin(), bp_first.begin() + 3), (ChainOrder{33, 47, 48}));
    EXPECT_EQ(bp_first.size(), 49u);
    EXPECT_EQ(to_order(ids(with_junk)), initial());
    // Uncollapsed pairs collapse on the second pass.
    EXPECT_EQ(join(ids(to_order(ids(sim_between)))), DEFAULT_IDS);
}

TEST(ChainConversion, ToOrder) {
    EXPECT_EQ(to_order({}), ChainOrder{});
    EXPECT_EQ(to_order({"IN"}), ChainOrder{});
    EXPECT_EQ(to_order({"CMP", "IN", "SPL1", "IN", "MLR2", "SR12"}),
              (ChainOrder{0, 36, 33, 47, 48, 24, 25}));
    for (const char* bad : {"FOO", "", "__PARK__", "cmp"}) {
        try {
            to_order({"CMP", bad, "DS1"});
            ADD_FAILURE() << "no KeyError for '" << bad << "'";
        } catch (const KeyError& e) {
            EXPECT_EQ(std::string(e.what()), bad);
        }
    }
}

TEST(ChainConversion, SequenceLeavesOutFx4) {
    const ChainIds without = sequence(initial());
    EXPECT_EQ(without.size(), 43u);
    ChainIds expected = split(DEFAULT_IDS);
    std::erase(expected, "FX4");
    EXPECT_EQ(without, expected);
    EXPECT_EQ(sequence(initial(), true), split(DEFAULT_IDS));
    EXPECT_EQ(sequence(initial(), false, NOTHING_LINKED).size(), 49u);
    ChainOrder no_fx4 = initial();
    std::erase(no_fx4, 20);
    EXPECT_EQ(sequence(no_fx4, false), sequence(no_fx4, true));
}

// ---------------------------------------------------------------- moves ----

// The ids of `a` at the positions movable_positions leaves out.
std::string excluded(const ChainIds& a, const std::string& src) {
    const std::vector<int> ok = movable_positions(a, src);
    ChainIds out;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::find(ok.begin(), ok.end(), int(i)) == ok.end()) out.push_back(a[i]);
    return join(out);
}

struct UnitCase {
    const char* src;
    std::optional<Span> unit;
    std::string excluded;
};

TEST(ChainMoves, UnitsAndExcludedTargets) {
    const ChainIds a = split(DEFAULT_IDS);
    EXPECT_EQ(_sections(a), (std::vector<Span>{{37, 39}, {40, 42}}));
    const std::string everything = DEFAULT_IDS;
    const UnitCase cases[] = {
        {"CMP", Span{2, 2}, "PFX CMP MST"},
        {"PFX", Span{1, 1}, "IN PFX MST"},
        {"DIV1", Span{6, 18}, "FX2 DIV1 DS1 SR1 AMP1 NS1 EQ1 SPL1 DS2 SR2 AMP2 NS2 EQ2 MIX1 MST"},
        {"MIX1", Span{6, 18}, "FX2 DIV1 DS1 SR1 AMP1 NS1 EQ1 SPL1 DS2 SR2 AMP2 NS2 EQ2 MIX1 MST"},
        {"DIV3", Span{34, 36}, "MIX2 DIV3 SPL3 MIX3 MST"},
        {"MLR1", Span{38, 38}, "BPMR MLR1 MST"},
        {"MLR2", Span{37, 39}, "MIX3 BPMR MLR1 MLR2 BPSR SLR1 MST"},
        {"SLR2", Span{40, 42}, "BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST"},
        {"IN", Span{0, 0}, everything},
        {"MST", Span{43, 43}, everything},
        {"BPMR", Span{37, 37}, everything},
        {"BPSR", Span{40, 40}, everything},
        {"SPL1", Span{12, 12}, everything},
        {"SIMML", std::nullopt, everything},
        {"OUTML", std::nullopt, everything},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(_unit(a, c.src), c.unit) << c.src;
        EXPECT_EQ(excluded(a, c.src), c.excluded) << c.src;
    }
}

struct MoveCase {
    const char* src;
    const char* dst;
    std::string expected;  // ChainIds of the result, default links
};

TEST(ChainMoves, AllowedMoves) {
    const std::string tail_from_rev =
        " DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST";
    const std::string mid = " EQ4 FV DLY1 DLY2 DLY3 DLY4 MDLY FX3 FX4 CHO LOOP REV";
    const std::string div1 = " DIV1 DS1 SR1 AMP1 NS1 EQ1 SPL1 DS2 SR2 AMP2 NS2 EQ2 MIX1";
    const MoveCase cases[] = {
        {"CMP", "DS1",
         "IN PFX EQ3 FX1 FX2 DIV1 DS1 CMP SR1 AMP1 NS1 EQ1 SPL1 DS2 SR2 AMP2 NS2 EQ2 MIX1" + mid +
             tail_from_rev},
        {"CMP", "IN", "IN CMP PFX EQ3 FX1 FX2" + div1 + mid + tail_from_rev},
        {"DIV1", "REV", "IN PFX CMP EQ3 FX1 FX2" + mid + div1 + tail_from_rev},
        {"MIX1", "REV", "IN PFX CMP EQ3 FX1 FX2" + mid + div1 + tail_from_rev},
        {"DIV3", "DIV2",
         "IN PFX CMP EQ3 FX1 FX2" + div1 + mid +
             " DIV2 DIV3 SPL3 MIX3 SPL2 MIX2 BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST"},
        {"DIV3", "SPL2",
         "IN PFX CMP EQ3 FX1 FX2" + div1 + mid +
             " DIV2 SPL2 DIV3 SPL3 MIX3 MIX2 BPMR MLR1 MLR2 BPSR SLR1 SLR2 MST"},
        {"MLR2", "REV",
         "IN PFX CMP EQ3 FX1 FX2" + div1 + mid +
             " BPMR MLR1 MLR2 DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPSR SLR1 SLR2 MST"},
        {"MLR2", "SLR2",
         "IN PFX CMP EQ3 FX1 FX2" + div1 + mid +
             " DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPSR SLR1 SLR2 BPMR MLR1 MLR2 MST"},
        {"CMP", "BPMR",
         "IN PFX EQ3 FX1 FX2" + div1 + mid +
             " DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPMR CMP MLR1 MLR2 BPSR SLR1 SLR2 MST"},
    };
    for (const MoveCase& c : cases) {
        const ChainOrder out = move(initial(), c.src, c.dst);
        EXPECT_EQ(join(ids(out)), c.expected) << c.src << " after " << c.dst;
        EXPECT_TRUE(can_move(initial(), c.src, c.dst)) << c.src << " after " << c.dst;
    }
    const ChainOrder after_ds1 = move(initial(), "CMP", "DS1");
    EXPECT_EQ(ChainOrder(after_ds1.begin(), after_ds1.begin() + 10),
              (ChainOrder{23, 12, 7, 8, 35, 1, 0, 24, 3, 5}));
    const ChainOrder first = move(initial(), "CMP", "IN");
    EXPECT_EQ(ChainOrder(first.begin(), first.begin() + 5), (ChainOrder{0, 23, 12, 7, 8}));
    const ChainOrder mlr2 = move(initial(), "MLR2", "REV");
    const ChainOrder expected_tail = {26, 21, 34, 29, 30, 33, 47, 48, 38, 39, 40,
                                      41, 42, 43, 32, 27, 28, 31, 45, 46, 44};
    EXPECT_EQ(ChainOrder(mlr2.begin(), mlr2.begin() + 28),
              ChainOrder(INITIAL_ORDER.begin(), INITIAL_ORDER.begin() + 28));
    EXPECT_EQ(ChainOrder(mlr2.begin() + 28, mlr2.end()), expected_tail);
}

TEST(ChainMoves, RefusedMovesGiveTheOrderBack) {
    const std::pair<const char*, const char*> refused[] = {
        {"CMP", "PFX"},   {"CMP", "MST"},  {"CMP", "CMP"},   {"DIV1", "EQ1"}, {"SLR2", "MLR2"},
        {"MLR2", "SLR1"}, {"BPMR", "REV"}, {"CMP", "SIMML"}, {"FOO", "REV"},  {"CMP", ""},
    };
    for (const auto& [src, dst] : refused) {
        EXPECT_EQ(move(initial(), src, dst), initial()) << src << " after " << dst;
        EXPECT_FALSE(can_move(initial(), src, dst)) << src << " after " << dst;
    }
}

TEST(ChainMoves, DividerHoldingAnOutputPath) {
    const ChainOrder o = move(initial(), "MLR2", "DS2");
    const ChainIds a = ids(o);
    EXPECT_EQ(join(ChainIds(a.begin() + 12, a.begin() + 18)), "SPL1 DS2 BPMR MLR1 MLR2 SR2");
    EXPECT_TRUE(can_move(o, "DIV1", "REV"));
    EXPECT_TRUE(can_move(o, "DIV1", "SLR2"));
    EXPECT_FALSE(can_move(o, "DIV1", "BPSR"));
    EXPECT_FALSE(can_move(o, "DIV1", "SLR1"));
    EXPECT_TRUE(can_move(o, "DIV2", "BPSR"));
    EXPECT_TRUE(can_move(o, "DIV2", "SLR1"));
}

TEST(ChainMoves, NothingLinked) {
    const ChainIds a = ids(initial(), NOTHING_LINKED);
    EXPECT_EQ(join(ChainIds(a.begin() + 36, a.end())),
              "MIX3 BPMR SIMML SIMMR BPML OUTML OUTMR BPSR SIMSL SIMSR BPSL OUTSL OUTSR MST");
    EXPECT_EQ(_sections(a), (std::vector<Span>{{40, 41}, {37, 42}, {46, 47}, {43, 48}}));

    EXPECT_EQ(_unit(a, "OUTML"), (Span{40, 41}));
    EXPECT_EQ(excluded(a, "OUTML"), "BPMR SIMML SIMMR BPML OUTML BPSR SIMSL SIMSR BPSL OUTSL MST");
    const std::string head_to_rev = HEAD.substr(0, HEAD.find(" DIV2"));
    EXPECT_EQ(join(ids(move(initial(), "OUTML", "REV", NOTHING_LINKED), NOTHING_LINKED)),
              head_to_rev +
                  " BPML OUTML DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPMR SIMML SIMMR OUTMR BPSR SIMSL "
                  "SIMSR BPSL OUTSL OUTSR MST");
    EXPECT_TRUE(can_move(initial(), "OUTML", "OUTMR", NOTHING_LINKED));
    EXPECT_TRUE(can_move(initial(), "OUTML", "OUTSR", NOTHING_LINKED));

    EXPECT_EQ(_unit(a, "OUTMR"), (Span{37, 42}));
    EXPECT_EQ(join(ids(move(initial(), "OUTMR", "REV", NOTHING_LINKED), NOTHING_LINKED)),
              head_to_rev +
                  " BPMR SIMML SIMMR BPML OUTML OUTMR DIV2 SPL2 MIX2 DIV3 SPL3 MIX3 BPSR SIMSL "
                  "SIMSR BPSL OUTSL OUTSR MST");

    EXPECT_FALSE(can_move(initial(), "SIMML", "BPMR", NOTHING_LINKED));
    EXPECT_TRUE(can_move(initial(), "SIMMR", "OUTML", NOTHING_LINKED));
}

TEST(ChainMoves, EdgeCases) {
    const ChainIds a = split(DEFAULT_IDS);
    // IN is open to every movable unit except the one already first.
    for (const char* src : {"CMP", "DIV1", "MIX3", "MLR2", "SLR1", "SR1"})
        EXPECT_TRUE(can_move(initial(), src, "IN")) << src;
    EXPECT_FALSE(can_move(initial(), "PFX", "IN"));
    EXPECT_EQ(_unit(a, "MIX2"), _unit(a, "DIV2"));
    EXPECT_EQ(movable_positions(a, "MIX2"), movable_positions(a, "DIV2"));
    // An empty divider moves as its three ids; its splitter alone never does.
    EXPECT_EQ(join(ids(move(initial(), "DIV2", "PFX"))).substr(0, 26),
              "IN PFX DIV2 SPL2 MIX2 CMP ");
    EXPECT_TRUE(movable_positions(a, "SPL2").empty());

    // With MST not last, MST is a target and the last node is not.
    ChainOrder mst_early = placed_after(initial(), 44, 21);
    const ChainIds b = ids(mst_early);
    EXPECT_EQ(b.back(), "SLR2");
    EXPECT_TRUE(can_move(mst_early, "CMP", "MST"));
    EXPECT_FALSE(can_move(mst_early, "CMP", "SLR2"));

    // OUTMR before BPMR, nothing linked: no unit, every move refused.
    ChainOrder out_first = with_first(48);
    EXPECT_EQ(_unit(ids(out_first, NOTHING_LINKED), "OUTMR"), std::nullopt);
    for (const char* dst : {"IN", "REV", "MIX3", "OUTSR"})
        EXPECT_EQ(move(out_first, "OUTMR", dst, NOTHING_LINKED), out_first) << dst;

    // SR linked: both loops move together.
    const StereoLinks sr = {std::nullopt, std::nullopt, true};
    const ChainOrder together = move(initial(), "SR12", "EQ4", sr);
    const auto at = std::find(together.begin(), together.end(), 13);
    EXPECT_EQ(ChainOrder(at, at + 3), (ChainOrder{13, 24, 25}));
    const ChainOrder apart = move(initial(), "SR1", "EQ4");
    EXPECT_EQ(join(ids(apart)).find("SPL1 DS2 SR2 AMP2") != std::string::npos, true);
    const auto at1 = std::find(apart.begin(), apart.end(), 13);
    EXPECT_EQ(ChainOrder(at1, at1 + 2), (ChainOrder{13, 24}));

    // A number outside 0..48 makes every move refuse, even to allowed targets.
    ChainOrder junk = initial();
    junk.push_back(77);
    for (const auto& [src, dst] : {std::pair{"CMP", "DS1"}, std::pair{"CMP", "IN"}}) {
        EXPECT_EQ(move(junk, src, dst), junk);
        EXPECT_FALSE(can_move(junk, src, dst));
    }
}

TEST(ChainMoves, MoveNeverChangesItsArgument) {
    const ChainOrder o = initial();
    const ChainOrder copy = o;
    (void)move(o, "CMP", "REV");
    (void)can_move(o, "DIV1", "REV");
    (void)unpark_ok(o, "CMP", "EQ3");
    EXPECT_EQ(o, copy);
}

TEST(ChainMoves, UnparkOk) {
    EXPECT_TRUE(unpark_ok(initial(), "CMP", "PFX"));
    EXPECT_FALSE(can_move(initial(), "CMP", "PFX"));
    EXPECT_TRUE(unpark_ok(initial(), "CMP", "EQ3"));
    EXPECT_FALSE(unpark_ok(initial(), "CMP", "MST"));
    EXPECT_FALSE(unpark_ok(initial(), "CMP", "CMP"));
    EXPECT_FALSE(unpark_ok(initial(), "CMP", "EQ3", {}, {"EQ3"}));
    EXPECT_TRUE(can_move(initial(), "CMP", "EQ3"));
    EXPECT_TRUE(unpark_ok(initial(), "DIV1", "FX2"));
    EXPECT_FALSE(unpark_ok(initial(), "SIMML", "REV"));
    EXPECT_FALSE(unpark_ok(initial(), "CMP", "SIMML"));
    EXPECT_FALSE(unpark_ok(with_first(48), "OUTMR", "REV", NOTHING_LINKED));
}

}  // namespace
}  // namespace zelvane::ui::chain

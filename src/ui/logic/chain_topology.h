#pragma once

// The vocabulary of the effect chain: every node with its label, colour and
// shape, the CHAIN ELEMENT numbers a patch stores, the conversion between a
// patch's order and the node list the chain view shows (stereo-linked pairs
// collapsed into one node), the unit that moves with a picked node and where
// it may be dropped, and the questions about outputs, send/return jacks and
// speaker cabinets whose answers depend on the model and the system settings.
//
// Everything here is a constant or a pure function of its arguments (plus the
// current model and the system values for the output queries). A refused move
// is never an error: the caller gets an unchanged copy of its order.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zelvane::ui {
class ValueSource;
}

namespace zelvane::ui::chain {

// The text id of a chain node ("IN", "CMP", "DIV1", "MLR2", ...).
using NodeId = std::string;
// The nodes as the chain view shows them: "IN" first, linked pairs collapsed.
using ChainIds = std::vector<NodeId>;
// The CHAIN ELEMENT numbers of a patch in signal order (0 to 48 when sound).
using ChainOrder = std::vector<int>;

// A constant table keyed by a text, in a fixed order.
template <class V, std::size_t N>
using Table = std::array<std::pair<std::string_view, V>, N>;

// The value under `key`, or nullptr.
template <class V, std::size_t N>
constexpr const V* find(const Table<V, N>& table, std::string_view key) {
    for (const auto& row : table)
        if (row.first == key) return &row.second;
    return nullptr;
}

// ------------------------------------------------------------ catalogue ----

// The CHAIN ELEMENT number is the index.
inline constexpr std::array<std::string_view, 49> CHAIN_BLOCK = {
    "CMP",   "DS1",  "DS2",  "AMP1", "AMP2", "NS1",   "NS2",   "FX1",   "FX2",   "FX3",
    "EQ1",   "EQ2",  "EQ3",  "EQ4",  "CHO",  "DLY1",  "DLY2",  "DLY3",  "DLY4",  "MDLY",
    "FX4",   "REV",  "FV",   "PFX",  "SR1",  "SR2",   "LOOP",  "SIMSL", "SIMSR", "SIMML",
    "SIMMR", "BPSL", "BPSR", "BPML", "BPMR", "DIV1",  "SPL1",  "MIX1",  "DIV2",  "SPL2",
    "MIX2",  "DIV3", "SPL3", "MIX3", "MST",  "OUTSL", "OUTSR", "OUTML", "OUTMR"};

namespace detail {
// Every id a ChainIds list may hold: the 49 elements, then the input and the
// linked ids. The index is the id's internal code.
inline constexpr std::array<std::string_view, 55> ALL_IDS = [] {
    std::array<std::string_view, 55> out{};
    for (std::size_t i = 0; i < CHAIN_BLOCK.size(); ++i) out[i] = CHAIN_BLOCK[i];
    const std::string_view more[] = {"IN", "SR12", "MLR1", "SLR1", "MLR2", "SLR2"};
    for (std::size_t i = 0; i < 6; ++i) out[CHAIN_BLOCK.size() + i] = more[i];
    return out;
}();
// The internal code of an id, or -1.
constexpr int code_of(std::string_view id) {
    for (std::size_t i = 0; i < ALL_IDS.size(); ++i)
        if (ALL_IDS[i] == id) return int(i);
    return -1;
}
}  // namespace detail

// A fixed set of NodeIds.
class NodeSet {
public:
    // Fails to compile for an id outside the chain's vocabulary.
    consteval NodeSet(std::initializer_list<std::string_view> ids) {
        for (std::string_view id : ids) {
            const int c = detail::code_of(id);
            if (c < 0) throw "unknown NodeId";
            bits_ |= std::uint64_t(1) << c;
        }
    }
    constexpr bool contains(std::string_view id) const { return has_code(detail::code_of(id)); }
    constexpr bool has_code(int code) const { return code >= 0 && ((bits_ >> code) & 1u) != 0; }
    constexpr std::size_t size() const { return std::size_t(std::popcount(bits_)); }
    // The members, CHAIN ELEMENT order first, then the input and linked ids.
    std::vector<std::string_view> members() const;
    constexpr NodeSet operator|(const NodeSet& other) const { return NodeSet(bits_ | other.bits_); }
    friend constexpr bool operator==(const NodeSet&, const NodeSet&) = default;

private:
    constexpr explicit NodeSet(std::uint64_t bits) : bits_(bits) {}
    std::uint64_t bits_ = 0;
};

enum class Shape { rect, circle, dot };

// The Patch block that holds a node's parameters.
struct PatchBlock {
    std::string_view block;
    int instance = 1;
    friend constexpr bool operator==(const PatchBlock&, const PatchBlock&) = default;
};

struct Node {
    std::string_view label;   // empty for the bypass points
    std::string_view colour;  // #rrggbb
    Shape shape = Shape::rect;
    std::optional<PatchBlock> patch_block;  // only where the block is fixed for the node
};

// The display record of every node but the splitters, in the catalogue's order.
inline constexpr Table<Node, 52> NODES = {{
    {"IN", {"IN", "#8d96a3", Shape::rect, std::nullopt}},
    {"PFX", {"PDL FX", "#ff6fb5", Shape::rect, PatchBlock{"PatchPedalFx", 1}}},
    {"FX4", {"FX 4", "#d65ce6", Shape::rect, std::nullopt}},
    {"CMP", {"CMP", "#6b7cff", Shape::rect, PatchBlock{"PatchComp", 1}}},
    {"EQ3", {"EQ 3", "#63c63f", Shape::rect, PatchBlock{"PatchEq", 3}}},
    {"FX1", {"FX 1", "#d65ce6", Shape::rect, std::nullopt}},
    {"FX2", {"FX 2", "#d65ce6", Shape::rect, std::nullopt}},
    {"DIV1", {"DIV 1", "#8d96a3", Shape::circle, std::nullopt}},
    {"DS1", {"DS 1", "#f39a2c", Shape::rect, PatchBlock{"PatchDist", 1}}},
    {"SR1", {"S/R 1", "#63c63f", Shape::rect, std::nullopt}},
    {"AMP1", {"AMP 1", "#f0d23c", Shape::rect, PatchBlock{"PatchPreamp", 1}}},
    {"NS1", {"NS 1", "#63c63f", Shape::rect, PatchBlock{"PatchNs", 1}}},
    {"EQ1", {"EQ 1", "#63c63f", Shape::rect, PatchBlock{"PatchEq", 1}}},
    {"DS2", {"DS 2", "#f39a2c", Shape::rect, PatchBlock{"PatchDist", 2}}},
    {"SR2", {"S/R 2", "#63c63f", Shape::rect, std::nullopt}},
    {"AMP2", {"AMP 2", "#f0d23c", Shape::rect, PatchBlock{"PatchPreamp", 2}}},
    {"NS2", {"NS 2", "#63c63f", Shape::rect, PatchBlock{"PatchNs", 2}}},
    {"EQ2", {"EQ 2", "#63c63f", Shape::rect, PatchBlock{"PatchEq", 2}}},
    {"MIX1", {"MIX 1", "#8d96a3", Shape::circle, std::nullopt}},
    {"EQ4", {"EQ 4", "#63c63f", Shape::rect, PatchBlock{"PatchEq", 4}}},
    {"FV", {"FV", "#8d96a3", Shape::rect, std::nullopt}},
    {"DLY1", {"DLY 1", "#e8e8ea", Shape::rect, PatchBlock{"PatchDelay", 1}}},
    {"DLY2", {"DLY 2", "#e8e8ea", Shape::rect, PatchBlock{"PatchDelay", 2}}},
    {"DLY3", {"DLY 3", "#e8e8ea", Shape::rect, PatchBlock{"PatchDelay", 3}}},
    {"DLY4", {"DLY 4", "#e8e8ea", Shape::rect, PatchBlock{"PatchDelay", 4}}},
    {"MDLY", {"M DLY", "#e8e8ea", Shape::rect, std::nullopt}},
    {"FX3", {"FX 3", "#d65ce6", Shape::rect, std::nullopt}},
    {"CHO", {"CHO", "#32b7e8", Shape::rect, PatchBlock{"PatchChorus", 1}}},
    {"LOOP", {"LOOP", "#ee3b3b", Shape::rect, std::nullopt}},
    {"REV", {"REV", "#2ec9a8", Shape::rect, PatchBlock{"PatchReverb", 1}}},
    {"DIV2", {"DIV 2", "#8d96a3", Shape::circle, std::nullopt}},
    {"MIX2", {"MIX 2", "#8d96a3", Shape::circle, std::nullopt}},
    {"DIV3", {"DIV 3", "#8d96a3", Shape::circle, std::nullopt}},
    {"MIX3", {"MIX 3", "#8d96a3", Shape::circle, std::nullopt}},
    {"MLR1", {"M LR", "#8d96a3", Shape::rect, std::nullopt}},
    {"MLR2", {"M LR", "#8d96a3", Shape::rect, std::nullopt}},
    {"SLR1", {"S LR", "#8d96a3", Shape::rect, std::nullopt}},
    {"SLR2", {"S LR", "#8d96a3", Shape::rect, std::nullopt}},
    {"SIMML", {"M L", "#8d96a3", Shape::rect, std::nullopt}},
    {"SIMMR", {"M R", "#8d96a3", Shape::rect, std::nullopt}},
    {"SIMSL", {"S L", "#8d96a3", Shape::rect, std::nullopt}},
    {"SIMSR", {"S R", "#8d96a3", Shape::rect, std::nullopt}},
    {"OUTML", {"M L", "#8d96a3", Shape::rect, std::nullopt}},
    {"OUTMR", {"M R", "#8d96a3", Shape::rect, std::nullopt}},
    {"OUTSL", {"S L", "#8d96a3", Shape::rect, std::nullopt}},
    {"OUTSR", {"S R", "#8d96a3", Shape::rect, std::nullopt}},
    {"SR12", {"S/R 1/2", "#63c63f", Shape::rect, std::nullopt}},
    {"BPML", {"", "#8d96a3", Shape::dot, std::nullopt}},
    {"BPMR", {"", "#8d96a3", Shape::dot, std::nullopt}},
    {"BPSL", {"", "#8d96a3", Shape::dot, std::nullopt}},
    {"BPSR", {"", "#8d96a3", Shape::dot, std::nullopt}},
    {"MST", {"MST", "#63c63f", Shape::rect, std::nullopt}},
}};

// NodeId -> CHAIN ELEMENT number, the inverse of CHAIN_BLOCK. "IN" and the
// linked ids have none.
struct ElementNumbers {
    constexpr std::optional<int> find(std::string_view id) const {
        for (std::size_t i = 0; i < CHAIN_BLOCK.size(); ++i)
            if (CHAIN_BLOCK[i] == id) return int(i);
        return std::nullopt;
    }
    constexpr bool contains(std::string_view id) const { return find(id).has_value(); }
    // KeyError naming the id when it has no number.
    int at(std::string_view id) const;
    static constexpr std::size_t size() { return CHAIN_BLOCK.size(); }
};
inline constexpr ElementNumbers NUM{};

// The order the chain shows before a patch is loaded, and wherever a patch
// supplies none.
inline constexpr std::array<int, 49> INITIAL_ORDER = {
    23, 0,  12, 7,  8,  35, 1,  24, 3,  5,  10, 36, 2,  25, 4,  6,  11,
    37, 13, 22, 15, 16, 17, 18, 19, 9,  20, 14, 26, 21, 38, 39, 40, 41,
    42, 43, 34, 29, 30, 33, 47, 48, 32, 27, 28, 31, 45, 46, 44};

// Nodes that move as single blocks.
inline constexpr NodeSet EFFECTS = {
    "CMP", "DS1", "DS2",  "AMP1",  "AMP2",  "NS1",   "NS2",   "FX1",  "FX2",  "FX3", "EQ1", "EQ2",
    "EQ3", "EQ4", "CHO",  "DLY1",  "DLY2",  "DLY3",  "DLY4",  "MDLY", "FX4",  "REV", "FV",  "PFX",
    "SR1", "SR2", "LOOP", "SIMSL", "SIMSR", "SIMML", "SIMMR", "MLR1", "SLR1", "SR12"};
// The ends of a divider unit; the splitters are not among them.
inline constexpr NodeSet BRANCH = {"DIV1", "MIX1", "DIV2", "MIX2", "DIV3", "MIX3"};
inline constexpr NodeSet BYPASSES = {"BPML", "BPMR", "BPSL", "BPSR"};

// Output -> the bypass point at which it takes its signal. A linked output
// takes it at the right-hand point: the left one is part of the linked id.
inline constexpr Table<std::string_view, 6> BYPASS_OF = {{
    {"OUTML", "BPML"},
    {"OUTMR", "BPMR"},
    {"MLR2", "BPMR"},
    {"OUTSL", "BPSL"},
    {"OUTSR", "BPSR"},
    {"SLR2", "BPSR"},
}};
// The outputs, which move together with their bypass point.
inline constexpr NodeSet OUTS = {"OUTML", "OUTMR", "MLR2", "OUTSL", "OUTSR", "SLR2"};
// What the user may pick up and move.
inline constexpr NodeSet MOVABLE = EFFECTS | BRANCH | OUTS;

// Which stereo pairs are linked. An unset flag takes its default from LINKS
// wherever a value is read, so {} means "the defaults".
struct StereoLinks {
    std::optional<bool> main;  // the MAIN output pair ("MAIN")
    std::optional<bool> sub;   // the SUB output pair ("SUB")
    std::optional<bool> sr;    // SEND/RETURN 1 and 2 ("SR")
    friend bool operator==(const StereoLinks&, const StereoLinks&) = default;
};
inline constexpr StereoLinks LINKS = {true, true, false};

// The ids of one output side that collapse when the side is linked.
struct StereoSide {
    std::string_view side;                // "MAIN" or "SUB"
    std::array<std::string_view, 3> sim;  // left, right, linked
    std::string_view bp;                  // absorbed into the linked output
    std::array<std::string_view, 3> out;  // left, right, linked
};
inline constexpr std::array<StereoSide, 2> STEREO = {{
    {"MAIN", {"SIMML", "SIMMR", "MLR1"}, "BPML", {"OUTML", "OUTMR", "MLR2"}},
    {"SUB", {"SIMSL", "SIMSR", "SLR1"}, "BPSL", {"OUTSL", "OUTSR", "SLR2"}},
}};

// The ids a linked id stands for, in order.
struct Members {
    std::array<std::string_view, 3> ids;
    std::size_t n = 0;
    constexpr const std::string_view* begin() const { return ids.data(); }
    constexpr const std::string_view* end() const { return ids.data() + n; }
    constexpr std::size_t size() const { return n; }
};
inline constexpr Table<Members, 5> EXPAND = {{
    {"MLR1", {{"SIMML", "SIMMR"}, 2}},
    {"SLR1", {{"SIMSL", "SIMSR"}, 2}},
    {"MLR2", {{"BPML", "OUTML", "OUTMR"}, 3}},
    {"SLR2", {{"BPSL", "OUTSL", "OUTSR"}, 3}},
    {"SR12", {{"SR1", "SR2"}, 2}},
}};

// The long name of the simulator and output nodes, whose labels repeat.
inline constexpr Table<std::string_view, 12> DESC = {{
    {"MLR1", "simulador MAIN (M LR)"},
    {"SLR1", "simulador SUB (S LR)"},
    {"MLR2", "saída MAIN (M LR)"},
    {"SLR2", "saída SUB (S LR)"},
    {"SIMML", "simulador MAIN L"},
    {"SIMMR", "simulador MAIN R"},
    {"SIMSL", "simulador SUB L"},
    {"SIMSR", "simulador SUB R"},
    {"OUTML", "saída MAIN L"},
    {"OUTMR", "saída MAIN R"},
    {"OUTSL", "saída SUB L"},
    {"OUTSR", "saída SUB R"},
}};

// ----------------------------------------------------------- conversion ----

// The ChainIds of an order: "IN", then one id per number (numbers outside
// 0..48 dropped), then the linked pairs collapsed. Never fails.
ChainIds ids(const ChainOrder& order, const StereoLinks& links = {});
// Back to CHAIN ELEMENT numbers: "IN" skipped, linked ids expanded. KeyError
// naming the first id that is neither linked nor an element; nothing partial.
ChainOrder to_order(const ChainIds& id_list);
// What the chain view lays out: ids() without "FX4" unless fx4 is set.
ChainIds sequence(const ChainOrder& order, bool fx4 = false, const StereoLinks& links = {});

// ---------------------------------------------------------------- moves ----

// A stretch of ChainIds positions, both ends included.
struct Span {
    int lo = 0;
    int hi = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// The output paths (bypass point .. output) in BYPASS_OF's order.
std::vector<Span> _sections(const ChainIds& a);
// What moves when `src` is picked up, or none.
std::optional<Span> _unit(const ChainIds& a, std::string_view src);
// The positions after which `src`'s unit may be dropped, ascending.
std::vector<int> movable_positions(const ChainIds& a, std::string_view src);
// The order with `src`'s unit placed right after `dst`, or an equal copy of
// `order` when the move is refused. Never fails.
ChainOrder move(const ChainOrder& order, std::string_view src, std::string_view dst,
                const StereoLinks& links = {});
// Whether move() would change the order.
bool can_move(const ChainOrder& order, std::string_view src, std::string_view dst,
              const StereoLinks& links = {});
// Whether a parked block may come back after `dst`: the positions a move
// allows, plus the node it already follows; never after a parked block.
bool unpark_ok(const ChainOrder& order, std::string_view src, std::string_view dst,
               const StereoLinks& links = {}, const std::set<NodeId>& parked = {});

// ------------------------------------------------- outputs and cabinets ----

inline constexpr Table<std::string_view, 12> OUT_GROUP = {{
    {"MLR1", "MAIN"},
    {"SIMML", "MAIN"},
    {"SIMMR", "MAIN"},
    {"MLR2", "MAIN"},
    {"OUTML", "MAIN"},
    {"OUTMR", "MAIN"},
    {"SLR1", "SUB"},
    {"SIMSL", "SUB"},
    {"SIMSR", "SUB"},
    {"SLR2", "SUB"},
    {"OUTSL", "SUB"},
    {"OUTSR", "SUB"},
}};

inline constexpr Table<std::string_view, 12> ICONS = {{
    {"MLR1", "speaker"},
    {"SLR1", "speaker"},
    {"SIMML", "speaker"},
    {"SIMMR", "speaker"},
    {"SIMSL", "speaker"},
    {"SIMSR", "speaker"},
    {"MLR2", "jack"},
    {"OUTML", "jack"},
    {"OUTMR", "jack"},
    {"SLR2", "xlr"},
    {"OUTSL", "xlr"},
    {"OUTSR", "xlr"},
}};

// The plug of each output group on the GT-1000.
inline constexpr Table<std::string_view, 2> GROUP_PLUG = {{{"MAIN", "p10"}, {"SUB", "xlr"}}};

// The PatchEfct parameter holding a simulator's SP TYPE; a linked pair reads
// its left side.
inline constexpr Table<std::string_view, 6> SP_PARAM = {{
    {"MLR1", "MAIN L:SP TYPE"},
    {"SIMML", "MAIN L:SP TYPE"},
    {"SIMMR", "MAIN R:SP TYPE"},
    {"SLR1", "SUB L:SP TYPE"},
    {"SIMSL", "SUB L:SP TYPE"},
    {"SIMSR", "SUB R:SP TYPE"},
}};

// SEND jack setting -> label pattern; "{}" stands for the jack number.
inline constexpr Table<std::string_view, 3> SR_LABELS = {{
    {"SEND", "S/R {}"},
    {"SUB OUT", "SUB {}"},
    {"SUB OUT AUX MUTE", "SUB {} AUX"},
}};

// The speaker cabinet drawn for an SP TYPE.
struct CabinetSpec {
    std::int64_t cols = 2;
    std::int64_t rows = 1;
    double size = 1.0;
    double aspect = 1.55;
    bool bass = false;
    bool slant = false;
    bool tweeter = false;
    bool port = false;
    bool stacked = false;
    bool mic = true;
    std::optional<std::string> user;  // the number text of a user impulse response
    bool off = false;
    friend bool operator==(const CabinetSpec&, const CabinetSpec&) = default;
};

// The send/return block's label on the ZI-1000VUVI, whose SEND jacks may be
// SUB outputs; none on the GT-1000 and for any other node.
std::optional<std::string> sr_label(std::string_view nid);
// The plug of an output group. KeyError for a group other than MAIN and SUB.
std::string_view group_plug(std::string_view group);
// "speaker", "jack" or "xlr" for an output or simulator node, else none.
std::optional<std::string_view> icon_plug(std::string_view nid);
// Whether a SUB output node can sound (on the ZI-1000VUVI only while its SEND
// jack is set to a SUB output); true for every other node and model.
bool sub_ready(std::string_view nid);
// A simulator's SP TYPE from the patch, else its shown default; none for any
// other node, without a model, or when the default cannot be found.
std::optional<Json> sp_type_of(std::string_view nid, const ValueSource* model);
// The cabinet for any SP TYPE value; unreadable values give the default.
CabinetSpec cab_spec(const Json& sp);

}  // namespace zelvane::ui::chain

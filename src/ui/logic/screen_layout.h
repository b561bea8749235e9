#pragma once

// How the unit's own screens show each block: the layout cases of
// screens.json and the one that fits a node's current values, applied to a
// block panel; the screen's value texts, display orders, two-line breaks and
// double-click kinds of a parameter; the number-pad dial set-up of a knob;
// and the value adapter reshaped to step as the screen steps.
//
// Everything here is computation on read-only DATA tables, each read once on
// first use (a failed read keeps nothing and the next call reads again), and
// runs on the interface thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QRegularExpression>

#include "params/value_adapter.h"
#include "ui/logic/numpad.h"
#include "ui/logic/panels.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::ui {

// One item of a screen case: the parameter (none when the address index does
// not know the address), the label the screen shows (null reads as empty) and
// its kind ("knob" for a knob, anything else a drop-down).
struct ScreenItem {
    std::optional<ParamLoc> loc;
    std::string label;
    std::string kind;
    friend bool operator==(const ScreenItem&, const ScreenItem&) = default;
};

// Ranges, knob rows and dial ids of a case's items, each from the first item
// of its location that gives one.
struct ScreenRanges {
    util::OrderedMap<ParamLoc, ScreenRange> ranges;
    util::OrderedMap<ParamLoc, std::int64_t> rows;
    util::OrderedMap<ParamLoc, std::string> ids;
    friend bool operator==(const ScreenRanges&, const ScreenRanges&) = default;
};

// One layout case of a node: conditions (parameter -> raw value; a null in
// the file never holds), the items in screen order and their ranges.
struct ScreenCase {
    util::OrderedMap<ParamLoc, std::optional<std::int64_t>> state;
    std::vector<ScreenItem> items;
    ScreenRanges ranges;
};

// What case_for chooses: new lists the caller may change.
struct ScreenLayout {
    std::vector<ScreenItem> items;
    ScreenRanges ranges;
    friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

using NodeRows = util::OrderedMap<ParamLoc, std::int64_t>;

// The converted screens.json: node -> cases in file order, and per node the
// first row met for each location over all its cases.
struct ScreensTable {
    util::OrderedMap<std::string, std::vector<ScreenCase>> nodes;
    util::OrderedMap<std::string, NodeRows> rows;
};

}  // namespace zelvane::ui

namespace zelvane::ui::screen_layout {

using Address = std::int64_t;

// Raw value -> the text the unit's screen shows for it.
using ValueTextMap = util::OrderedMap<std::int64_t, std::string>;
// Value text -> characters on its first line, for texts shown on two lines.
using LineBreakMap = util::OrderedMap<std::string, std::int64_t>;
// Raw values in the order the screen steps through them.
using DisplayOrder = std::vector<std::int64_t>;

// ------------------------------------------------------------ cases ----

// The screens table of the DATA folder. A missing file, bad JSON, or a shape
// other than {node: [{"state": {address: raw|null}, "items": [[address,
// label, kind, lo, hi, row, dial id], ...]}]} fails with its error. A case
// with a condition on an unknown address whose value is not 0 is left out.
const ScreensTable& screens();

// The table of any parsed screens document, converted the same way, not kept.
ScreensTable read_screens(const Json& doc);

// node -> default knob rows; empty until the screens table has been read.
const util::OrderedMap<std::string, NodeRows>& ROWS();

// Whether every condition holds for the current values (none: true). A
// condition that cannot be evaluated does not hold.
bool _matches(const util::OrderedMap<ParamLoc, std::optional<std::int64_t>>& state,
              const ValueReader& value_of);

// The parameter's current raw value, or none when it cannot be worked out.
std::optional<std::int64_t> _current(const ParamLoc& loc, const ValueReader& value_of);

// The layout of node `nid` for the current values: the least specific
// matching case as the base; the first of the most specific matching cases
// with at least two conditions more, when there is one; else the base
// changed by every single-condition variant the current values select
// (exactly one: that variant alone). None when no case matches.
std::optional<ScreenLayout> case_for(const std::string& nid, const ValueReader& value_of);

// ------------------------------------------------------ application ----

// Note names by semitone above C.
inline constexpr std::array<std::string_view, 12> KEYS = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                          "F#", "G",  "Ab", "A",  "Bb", "B"};
// A harmonist scale-note label, whole: group 1 the voice, group 2 the note.
const QRegularExpression& HR_KEY();

// Rewrites the panel's drop-downs, knobs, ranges, dial ids and rows after the
// screen case of `nid` for the current values; false (the panel untouched)
// when no case matches. Extra items of the current model follow the case's
// items at instance 1.
bool apply(const std::string& nid, Panel& panel, const ValueReader& value_of);

// The text shown for an item's label: harmonist scale notes moved by the
// patch's key (read at `key_loc`), and on "MLR1"/"SLR1" an "L:" prefix
// dropped while that output pair is stereo-linked.
std::string _label(const std::string& nid, const std::string& label, const ValueReader& value_of,
                   const std::optional<ParamLoc>& key_loc = std::nullopt);

// ------------------------------------------------ texts and orders ----

// value_texts.json (required: a missing file fails every use), through the
// parameter display's own reader.
const std::unordered_map<Address, ValueTextMap>& _texts();
// two_line.json, param_order.json, dial_kinds.json: empty when absent.
const std::unordered_map<Address, LineBreakMap>& _twoline();
const std::unordered_map<Address, DisplayOrder>& _orders();
const std::unordered_map<Address, std::string>& _dblclick();

// Each lookup answers for one parameter by its temporary-patch address; an
// unknown block, parameter or instance gives the empty answer. Texts and
// breaks take the given instance only (PatchAssign: always instance 1);
// orders and kinds fall back to instance 1.
const ValueTextMap& texts_for(const std::string& block, int inst, const std::string& name);
const LineBreakMap* breaks_for(const std::string& block, int inst, const std::string& name);
const DisplayOrder* order_for(const std::string& block, int inst, const std::string& name);
std::string dblclick_kind(const std::string& block, int inst, const std::string& name);

// Gives the knob its double-click kind and, when a dial fits (the given dial
// id when known, else one at the parameter's address whose count equals the
// knob's), that dial; a knob keeps an earlier dial when none fits.
KnobDial& setup_dial(KnobDial& knob, const std::string& block, int inst, const std::string& name,
                     const std::optional<std::string>& dial_id = std::nullopt);

// The same for an assign's TARGET MIN and MAX knobs, by the assign's raw
// TARGET value and `md` (raw master delay TYPE and TIMEx2); the assign
// entry's pad letter replaces the dial's own.
KnobDial& setup_assign_target(KnobDial& knob, std::int64_t target_value,
                              std::pair<std::int64_t, std::int64_t> md = {0, 0});

// The four optional files of any DATA folder, read the same way, not kept.
std::unordered_map<Address, LineBreakMap> read_twoline(const std::filesystem::path& data_dir);
std::unordered_map<Address, DisplayOrder> read_orders(const std::filesystem::path& data_dir);
std::unordered_map<Address, std::string> read_dblclick(const std::filesystem::path& data_dir);

// ---------------------------------------------------------- adapter ----

// Decides per raw value whether the screen offers it.
using RawFilter = std::function<bool(std::int64_t)>;

// The adapter reshaped to step as the screen does: only the values the
// screen offers (within `raw_range`, or those `keep` admits; a range that
// divides the parameter's top evenly scales it), in the screen's order, with
// its texts and its two-line breaks. Takes a freshly built adapter and gives
// it back reshaped; when nothing applies, or nothing would be left, only its
// `two_line` is set. ValueError, KeyError and others of the lookups pass on.
params::Adapter ts_adapter(params::Adapter ad, const params::spec::ParamEntry& param,
                           const std::string& block, int inst, const std::string& name,
                           const std::optional<ScreenRange>& raw_range = std::nullopt,
                           const RawFilter& keep = nullptr);

// The texts of MASTER DELAY TIME: the ordinary delay's, its notes moved to
// NOTE_BASE + k, and "<n>ms" for 2001 .. NOTE_BASE. Built anew on each call.
ValueTextMap _mdly_texts();

namespace testing {
// Forget every table read so far, so that the next use reads again.
void reset();
}  // namespace testing

}  // namespace zelvane::ui::screen_layout

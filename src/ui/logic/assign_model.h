#pragma once

// The assign model: what the TARGET number of each of a patch's 16 assigns
// names, read from assign_targets.json, and the chain node a target category
// acts on. Read from the interface thread and from the AI's worker thread;
// the catalogue is built once and then only read.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/value_adapter.h"
#include "ui/logic/chain_topology.h"
#include "ui/logic/panels.h"
#include "util/json.h"

namespace zelvane::ui {
class ValueSource;
}

namespace zelvane::ui::ctl_exp {

inline constexpr const char* ASSIGN = "PatchAssign";
inline constexpr std::int64_t MIDI_CC_TARGET = 997;
inline constexpr std::int64_t MIDI_PC_TARGET = 998;
inline constexpr std::int64_t INT_PEDAL = 19;
inline constexpr std::int64_t WAVE_PEDAL = 20;
inline constexpr std::int64_t INPUT_LEVEL = 21;

// The assigns' input sensitivity: one parameter shared by all 16 assigns.
struct InputSens {
    std::string_view label;
    std::string_view block;
    int inst;
    std::string_view name;
};
inline constexpr InputSens INPUT_SENS{"INPUT SENS", "PatchEfct", 1, "CONTROL/ASSIGN:INPUT SENS"};

inline constexpr std::array<std::string_view, 2> MIDI_IDS = {"assign-midi-cc-dial",
                                                             "assign-midi-pc-dial"};

// Category prefix -> chain node stem, in the order that decides; a prefix
// ending in a blank expects an instance number after it.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 17> _CAT_NODE = {{
    {"COMPRESSOR", "CMP"},
    {"DISTORTION ", "DS"},
    {"VAVA PREAMP ", "AMP"},
    {"NOISE SUPPRESSOR ", "NS"},
    {"EQUALIZER ", "EQ"},
    {"DELAY ", "DLY"},
    {"MASTER DELAY", "MDLY"},
    {"M-DLY", "MDLY"},
    {"CHORUS", "CHO"},
    {"FX", "FX"},
    {"REVERB", "REV"},
    {"PEDAL ", "PFX"},
    {"FOOT VOLUME", "FV"},
    {"DIVIDER ", "DIV"},
    {"MIXER ", "MIX"},
    {"SEND/RETURN ", "SR"},
    {"LOOPER", "LOOP"},
}};

// A MASTER DELAY TIME range, chosen by the patch's [TYPE, TIMEx2] pair.
struct TargetVariant {
    std::vector<std::pair<std::int64_t, std::int64_t>> when;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t ms = 0;             // last step shown as a time
    std::vector<std::string> notes;  // texts of the steps above `ms`
};

// One target of the catalogue. Members the file may leave out stay empty;
// those a reader needs fail with KeyError where it reads them.
struct AssignTarget {
    std::int64_t value = 0;
    std::optional<std::string> category;
    std::optional<std::string> name;
    std::optional<std::int64_t> addr;
    std::optional<std::string> kind;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    std::optional<std::int64_t> vofs;
    std::optional<double> factor;
    std::optional<double> extra;
    std::optional<std::string> id;
    std::optional<std::vector<TargetVariant>> variants;
    std::optional<double> order;
    // The patch parameter at `addr`; none when `addr` is null or unknown.
    std::optional<ParamLoc> loc;
};

// TARGET value -> target, iterated in file order.
class TargetMap {
public:
    const AssignTarget* get(std::int64_t value) const;
    const AssignTarget& at(std::int64_t value) const;  // KeyError when absent
    bool contains(std::int64_t value) const { return index_.count(value) > 0; }
    std::size_t size() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // A later target with the same value replaces the earlier one in place.
    void put(AssignTarget t);

private:
    std::vector<AssignTarget> items_;
    std::map<std::int64_t, std::size_t> index_;
};

struct AssignTargetCatalogue {
    std::vector<std::string> categories;
    TargetMap targets;
    std::int64_t vof = 0;
};

// The catalogue of the DATA folder, read on first use and kept. A missing or
// unreadable file (filesystem_error), text that is not JSON (ValueError), a missing
// member or a target without "value"/"addr" (KeyError) fail and keep nothing.
const AssignTargetCatalogue& assign_data();

// Parses one catalogue text; the same checks as assign_data, nothing kept.
AssignTargetCatalogue parse_catalogue(const std::string& text);

// The chain node a category acts on, or none.
std::optional<chain::NodeId> target_node(const Json& category);
std::optional<chain::NodeId> target_node(std::string_view category);

// The catalogue's own targets of `category`, in list order. KeyError for a
// target without "category".
std::vector<const AssignTarget*> targets_in(const std::string& category);

// The value list of TARGET MIN and TARGET MAX for `target`: each step k
// stored as k x factor + vof + extra. Only a MASTER DELAY TIME target (one
// with variants) reads `model`. KeyError for a target without "kind", a
// numeric or parameter target without "min"/"max", or a parameter target
// with steps but without "vofs". An adapter without positions answers 0 to
// every index_of; a MASTER DELAY TIME step past its variant's notes shows its
// step number.
params::Adapter target_adapter(const AssignTarget& target, std::int64_t vof,
                               const ValueSource* model = nullptr);

// The MASTER DELAY TIME variant for the patch's [TYPE, TIMEx2] pair: the
// first listing it, else the first listing [0, 0], else the first; none for a
// target without variants.
const TargetVariant* mdly_variant(const AssignTarget& target, const ValueSource* model);

// The raw value of `name` of instance 1 of `block` in the model (its shown
// default when the model holds none); 0 for no model, an unknown parameter or
// a value that does not convert. Never fails.
std::int64_t _raw_in(const ValueSource* model, const std::string& block, const std::string& name);

// The panel item of field `name` of assign `inst`; INPUT SENS is the one
// parameter all assigns share. An empty label counts as none.
PanelItem assign_item(int inst, const std::string& name,
                      const std::optional<std::string>& label = std::nullopt);

// The field's display value: the model's, else its shown default.
Json assign_value(const ValueSource& model, const std::string& block, int inst,
                  const std::string& name);

// The field's raw value; 0 for an unknown field or a value that does not convert.
std::int64_t assign_raw(const ValueSource& model, const std::string& block, int inst,
                        const std::string& name);

// The field's adapter: TARGET MIN/MAX follow the target, the 128-step fields
// store 128 times the number shown, MIDI PC# counts from 1, the others take
// their parameter's screen-shaped adapter. KeyError for an unknown field.
params::Adapter assign_adapter(const ValueSource& model, const std::string& block, int inst,
                               const std::string& name);

// The text shown for the field's current value.
std::string assign_text(const ValueSource& model, const std::string& block, int inst,
                        const std::string& name);

namespace testing {
void reset();
}  // namespace testing

}  // namespace zelvane::ui::ctl_exp

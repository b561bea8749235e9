#pragma once

// Which knobs, in which order, and which further drop-downs the panel of a
// master delay, reverb, chorus, compressor or FX block shows for its current
// type. Constant tables keyed by the type texts of the parameter database;
// built once, then only read.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/ordered_map.h"

namespace zelvane::ui::typemap {

// Parameter names of one block in panel order; an entry beginning with "@"
// is an item code of SPECIAL_ITEMS.
using KnobList = std::vector<std::string>;

// Type value -> knob list. Keys that share a list share one object.
using TypeTable = util::OrderedMap<std::string, const KnobList*>;

const TypeTable& MASTER_DELAY();
const TypeTable& REVERB();
const TypeTable& CHORUS();
const TypeTable& COMPRESSOR();

// Spec block name -> its type table: PatchMstDelay, PatchReverb, PatchChorus
// and PatchComp only.
const util::OrderedMap<std::string, const TypeTable*>& TABLES();

// Names that, standing first among an FX sub-block's parameters, make that
// parameter the sub-block's selector (a drop-down, not a knob).
inline constexpr std::array<std::string_view, 3> FX_DROPDOWN = {"TYPE", "MODE", "VOICE"};

// (FX type, selector value) -> knob list; no selector value: whatever the
// selector says.
struct FxOverride {
    std::string_view fx_type;
    std::optional<std::string_view> selector;
    const KnobList* knobs;
};
const std::vector<FxOverride>& FX_OVERRIDES();

// A knob of another block that a panel shows: (label, block, parameter);
// the panel edits instance 1 of that block.
struct SpecialItem {
    std::string_view code;
    std::string_view label;
    std::string_view block;
    std::string_view name;
};
inline constexpr std::array<SpecialItem, 5> SPECIAL_ITEMS = {{
    {"@KEY", "KEY", "PatchEfct", "MASTER:KEY"},
    {"@MD2:FILTER", "FILTER", "PatchMstDelay2", "FILTER"},
    {"@MD2:TIMEx2", "TIMEx2", "PatchMstDelay2", "TIMEx2"},
    {"@MD2:DELAY PHASE", "DELAY PHASE", "PatchMstDelay2", "DELAY PHASE"},
    {"@MD2:FBK PHASE", "FEEDBACK PHASE", "PatchMstDelay2", "FBK PHASE"},
}};
std::optional<SpecialItem> special_item(std::string_view code);

// A further drop-down of a type: (label, parameter name).
struct Dropdown {
    std::string_view label;
    std::string_view name;
};
struct ExtraDropdowns {
    std::string_view block;
    std::string_view type_value;
    std::vector<Dropdown> items;
};
const std::vector<ExtraDropdowns>& EXTRA_DROPDOWNS();

// The knob list of `block` for `type_value`; none when the block has no
// table or the table no such type.
const KnobList* knobs_for(std::string_view block, const std::optional<std::string>& type_value);

// The further drop-downs of `block` for `type_value`; empty when none.
std::span<const Dropdown> dropdowns_for(std::string_view block,
                                        const std::optional<std::string>& type_value);

// The knobs of an FX block running `fx_type` whose sub-block selector reads
// `sub_value` (none when the sub-block has no selector); `sub_params` are the
// sub-block's parameter names in database order. A compressor keeps the
// COMPRESSOR list's names that the sub-block has; an override is taken as it
// stands; otherwise the sub-block's parameters less a leading selector and
// less the harmonist's scale notes ("HR1:" or "HR2:" and a note name).
std::vector<std::string> fx_knobs(std::string_view fx_type,
                                  const std::optional<std::string>& sub_value,
                                  const std::vector<std::string>& sub_params);

}  // namespace zelvane::ui::typemap

#pragma once

// The patch record the program passes around: a name and its blocks, each an
// ordered map of parameter name to display value ("a label or a number"),
// with the parts some operations add. Files hold it as JSON; the two
// functions here are the only road between the two forms.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::params {

// Parameter name -> display value, in the block's order.
using BlockValues = util::OrderedMap<std::string, Json>;

// BlockKey ("PatchFx", "PatchFx[2]") -> the block's values, in reading order.
using PatchBlocks = util::OrderedMap<std::string, BlockValues>;

// Chain node ("CHO", "FX2" ...) -> the STOMPBOX memory its block takes its
// settings from.
using StompboxUse = util::OrderedMap<std::string, int>;

// One liveset patch: block name -> one hexadecimal text per byte.
using ParamSet = util::OrderedMap<std::string, std::vector<std::string>>;

struct Patch {
    std::string name;
    PatchBlocks blocks;
    // A read of the temporary patch: the blocks that use a STOMPBOX memory.
    std::optional<StompboxUse> stompbox;
    // A light read: the (block, instance) FX type sub-blocks it left unread.
    std::optional<std::vector<std::pair<std::string, int>>> pending;
    // A patch of a liveset: the paramSet it was read from, and its row's
    // memo (any JSON value, carried unchanged).
    std::optional<ParamSet> tsl;
    std::optional<Json> memo;

    friend bool operator==(const Patch&, const Patch&) = default;
};

namespace patch {

// {"name": ..., "blocks": {BlockKey: {parameter: value}}, then "stompbox",
// "pending" ([[block, instance], ...]), "tsl" and "memo" when the record has
// them.
Json to_json(const Patch& patch);

// The record of that form. Lenient where the operations always were: a value
// that is not an object is an empty patch, a name that is not a text is no
// name, absent or null blocks are none, a system block ("Sys...") that is not
// an object is left out, and of "stompbox", "pending" and "tsl" only the
// members of the right shape are kept. ValueError for blocks that are not an
// object, or a patch block that is not one.
Patch from_json(const Json& json);

// A paramSet as a JSON object and back. The reverse keeps only the blocks
// whose values are lists, and of those only the texts.
Json param_set_to_json(const ParamSet& ps);
ParamSet param_set_from_json(const Json& obj);

}  // namespace patch
}  // namespace zelvane::params

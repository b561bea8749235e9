#pragma once

// Checking a patch against the parameter database, and the one road from a
// display value to a raw value with the refusal texts users and the language
// model read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRegularExpression>

#include "params/spec.h"
#include "util/json.h"

namespace zelvane::params::validate {

// One finding of a patch check.
struct Issue {
    std::string path;
    std::string message;

    // path + ": " + message
    std::string text() const { return path + ": " + message; }
    friend bool operator==(const Issue&, const Issue&) = default;
};

// Splits a block key: group "base" is the block name, group "n" the instance
// number when the key ends in one ("PatchFx[2]").
const QRegularExpression& BLOCK_RE();

// A block key split by BLOCK_RE: the block name and the instance number.
struct BlockKey {
    std::string base;
    std::int64_t n = 1;        // saturates for absurdly long numbers
    std::string n_text = "1";  // the instance number in decimal, as the patch gave it
};
std::optional<BlockKey> split_block_key(std::string_view key);

// Block names beginning with these belong to the unit's system settings.
inline constexpr std::string_view SYSTEM_PREFIXES[] = {"Sys", "System"};

// " Quis dizer: A, B, C?" with up to three close matches of `word` among
// `options` (both compared upper-cased), or the empty text.
std::string _suggest(std::string_view word, const std::vector<std::string>& options);

// The raw value of a display value, or ValueError with the refusal text.
std::int64_t to_raw(const spec::ParamEntry& param, const Json& value);

// Every problem of the patch's "blocks", in the order found; never fails on a
// malformed patch.
std::vector<Issue> validate_patch(const Json& patch);

// Mentions of controls a ZI-1000VUVI lacks (case-blind).
const QRegularExpression& CORE_MISSING_TEXT();

// Everything in a patch or AI reply that the model (the current one when
// nothing is given) lacks; empty for the GT-1000.
std::vector<Issue> model_issues(const Json& patch, std::string_view model = {});

}  // namespace zelvane::params::validate

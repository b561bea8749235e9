#pragma once

// The unit's parameter catalogue: every block of both models with every
// parameter, its place inside the block, its width, its raw range and its
// value labels, read once from the DATA folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/json.h"
#include "util/once.h"
#include "util/ordered_map.h"

namespace zelvane::params::display {
struct ValuePlan;    // the value plan of one parameter (display module)
struct ScreenTexts;  // the screen value texts of one parameter (display module)
}  // namespace zelvane::params::display
namespace zelvane::device {
struct FromRawTable;  // raw value -> display value table of the device session
}  // namespace zelvane::device

namespace zelvane::params::spec {

namespace fs = std::filesystem;

// Display label -> raw value, in the order of the data.
using ValueMap = util::OrderedMap<std::string, std::int64_t>;

struct ValueRange {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// One parameter of the unit. The members the program reads have typed slots;
// every other member of the file object is kept, in order, in `extra`.
struct ParamEntry {
    std::optional<std::vector<int>> offset;  // 7-bit bytes, most significant first
    std::optional<int> bytes;                // width in data bytes; absent means 1
    std::optional<ValueRange> value_range;
    ValueMap values;
    std::optional<std::string> hint;
    std::optional<std::string> unit;
    std::pair<std::string, std::string> loc;  // (block, parameter)
    Json extra = Json::object();

    // Caches filled once, by whichever thread needs them first.
    util::LazySlot<display::ValuePlan> plan_cache;
    util::LazySlot<display::ScreenTexts> screen_cache;
    util::LazySlot<device::FromRawTable> from_raw_cache;

    int width() const { return bytes.value_or(1); }
    bool has(const std::string& key) const;
    // The member as JSON (typed members included), or null when absent.
    Json get(const std::string& key) const;
    // The whole entry as a JSON object, in the order of its members.
    Json to_json() const;

    static ParamEntry from_json(const Json& obj, const std::string& where);
};

using Block = util::OrderedMap<std::string, ParamEntry>;
using InstanceMap = util::OrderedMap<std::string, int>;

// Block name -> parameters, in the order of the block files; also carries the
// completed instance table.
class ParamDatabase : public util::OrderedMap<std::string, Block> {
public:
    InstanceMap instances;
};

// The database, built by the first call and the same object afterwards.
// Callers that arrive during the build wait for it; a failed build keeps
// nothing and the next call builds again.
const ParamDatabase& load_spec();

// Builds a database from any DATA folder (load_spec uses DATA()); the tools
// and tests use it directly.
std::unique_ptr<ParamDatabase> build_database(const fs::path& data_dir);

// The DATA folder.
fs::path DATA();

// Block -> number of instances in a patch. Before the first load_spec this is
// the seven fixed rows; afterwards it also holds every PatchFx* block and the
// multi-instance system blocks.
const InstanceMap& INSTANCES();
const InstanceMap& BASE_INSTANCES();

// Files in specs/ that are not blocks.
const std::set<std::string>& SKIP();

struct ParamAlias {
    std::string block;
    std::string old_name;
    std::string current_name;
};
const std::vector<ParamAlias>& PARAM_ALIAS_LIST();
const std::map<std::pair<std::string, std::string>, std::string>& PARAM_ALIAS();

// The blocks map of a patch in one canonical form: "[1]" keys folded into the
// plain block name (blocks that meet are merged, later values winning) and old
// parameter names replaced by their current ones. A new map; null gives {}.
Json canonical_blocks(const Json& blocks);

// One line describing the parameter's accepted values for the language model.
// KeyError for an unknown block or parameter, or an entry without value_range.
std::string describe_param(const std::string& block, const std::string& name);

// Writes `text` to `path` so that the target is always either its whole old
// content or its whole new content: a temporary sibling is written, flushed,
// synced and renamed over the target. Line feeds become CR LF on Windows.
// `encoding` is "utf-8" (the default) or "latin-1". Failures raise
// std::filesystem::filesystem_error (or ValueError for an unknown encoding
// or a character latin-1 cannot hold); the target is then untouched and no
// temporary file is left behind.
fs::path atomic_write_text(const fs::path& path, const std::string& text,
                           const std::string& encoding = "utf-8");

namespace testing {
// Forget the built database so that the next load_spec builds again.
void reset_database();
}  // namespace testing

}  // namespace zelvane::params::spec

#pragma once

// The layout of a patch as the session reads it: where each liveset block
// lies, the FX type sub-blocks, and the decoding of raw values.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::device {

// Raw value -> display value of one parameter, kept in its ParamEntry.
struct FromRawTable {
    std::map<std::int64_t, Json> values;
};

// Where one liveset block lies in every patch area.
struct RawBlock {
    std::string name;     // liveset block name, "User_patch%common" ...
    std::string section;  // "Patch", "Patch2" or "Patch3"
    std::int64_t offset;  // inside the section
    std::size_t length;   // bytes
    friend bool operator==(const RawBlock&, const RawBlock&) = default;
};

namespace gt1000 {

// Every liveset block with its section, offset in the section and length,
// in the order of the liveset block table. Fails as the table fails.
std::vector<RawBlock> raw_blocks();

// The FX type sub-blocks of the database (PatchFx* except PatchFx), in order.
std::vector<std::string> fx_subblocks();

// Whether a block read leaves the parameter out.
bool _skip(std::string_view name);

// The display value of a raw value through the parameter's value adapter,
// or the raw value itself when no entry gives it. Caches in `param`.
Json _from_raw(const params::spec::ParamEntry& param, std::int64_t raw);

// "PatchFx[2]" -> ("PatchFx", 2); a key without brackets is instance 1; a key
// that is not a block key comes back unchanged with 1.
std::pair<std::string, int> _split_key(const std::string& key);

}  // namespace gt1000
}  // namespace zelvane::device

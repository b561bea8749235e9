#pragma once

// Small helpers the session's source files share; not for other modules.

#include <chrono>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/session/gt1000.h"
#include "params/address.h"

namespace zelvane::params::spec {
struct ParamEntry;
}

namespace zelvane::device {

// Raw value -> display value of one parameter, kept in its ParamEntry.
struct FromRawTable {
    std::map<std::int64_t, Json> values;
};

namespace gt1000 {

// The address helpers the session works with, under the session's own names.
using params::address::Address;
using params::address::area_base;
using params::address::block_address;
using params::address::block_locations;
using params::address::block_size;
using params::address::decode;
using params::address::encode;
using params::address::has_address;
using params::address::param_offset;
using params::address::section_size;
using params::address::SECTIONS;
using params::address::slot_name;
using params::address::SYSTEM_COMMON;
using params::address::to_bytes;
using params::address::to_int;
using params::address::USER_SLOTS;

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

namespace session_detail {

inline GT1000::Clock::duration span_of(double seconds) {
    return std::chrono::duration_cast<GT1000::Clock::duration>(
        std::chrono::duration<double>(seconds));
}

// The monotonic clock `seconds` from now.
inline GT1000::Clock::time_point after(double seconds) {
    return GT1000::Clock::now() + span_of(seconds);
}

// Seconds from now until `deadline`; negative once it has passed.
inline double seconds_left(GT1000::Clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - GT1000::Clock::now()).count();
}

void sleep_seconds(double seconds);

// Whether `name` begins with one of `prefixes` (SKIP, RAW_ONLY ...).
inline bool starts_with_any(std::string_view name, std::span<const std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (name.starts_with(p)) return true;
    return false;
}

}  // namespace session_detail
}  // namespace zelvane::device

// The address index of the unit's parameters: which parameter starts at each
// address of the temporary patch and the system area.

#include <algorithm>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/address.h"
#include "params/spec.h"
#include "util/once.h"

namespace zelvane::device {

namespace {

std::unique_ptr<std::map<std::int64_t, gt1000::AddressedParam>> build_index() {
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    auto index = std::make_unique<std::map<std::int64_t, gt1000::AddressedParam>>();
    auto borrows = [](std::string_view block) {
        return std::any_of(params::address::SAME_BLOCK_AS.begin(),
                           params::address::SAME_BLOCK_AS.end(),
                           [&](const auto& s) { return s.alias == block; });
    };
    // Owners first, so that a block that borrows a location never pushes the
    // owner's parameter out of an address they share.
    for (bool borrowed : {false, true}) {
        for (const auto& [key, loc] : params::address::block_locations()) {
            if (borrows(key.block) != borrowed || !db.contains(key.block)) continue;
            const std::int64_t base =
                params::address::area_base(loc.section, params::address::Area::temp()) + loc.offset;
            for (const auto& [name, entry] : db.at(key.block)) {
                if (!entry.offset || name.starts_with("N/A")) continue;
                index->emplace(base + params::address::param_offset(entry),
                               gt1000::AddressedParam{key.block, key.inst, name});
            }
        }
    }
    return index;
}

util::BuildOnce<std::map<std::int64_t, gt1000::AddressedParam>>& index_slot() {
    static util::BuildOnce<std::map<std::int64_t, gt1000::AddressedParam>> slot;
    return slot;
}

}  // namespace

const std::map<std::int64_t, gt1000::AddressedParam>& gt1000::_by_address() {
    return index_slot().get(build_index);
}

void gt1000::testing::reset_index() {
    index_slot().reset_for_tests();
}

}  // namespace zelvane::device

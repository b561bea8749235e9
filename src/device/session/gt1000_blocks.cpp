// Block layout of a patch and the parameters a block read leaves out.

#include <algorithm>

#include "device/protocol/liveset_blocks.h"
#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "params/spec.h"

namespace zelvane::device::gt1000 {

std::vector<RawBlock> raw_blocks() {
    std::vector<RawBlock> out;
    const tsl::LivesetBlockTable& table = tsl::blocks();
    out.reserve(table.size());
    for (const auto& [name, block] : table) {
        auto [section, offset] = tsl::_section_of(block.address);
        out.push_back({name, std::move(section), offset, block.init.size()});
    }
    return out;
}

std::vector<std::string> fx_subblocks() {
    std::vector<std::string> out;
    for (const auto& [name, block] : params::spec::load_spec())
        if (name.starts_with("PatchFx") && name != "PatchFx") out.push_back(name);
    return out;
}

bool _skip(std::string_view name) {
    return std::any_of(SKIP.begin(), SKIP.end(),
                       [&](std::string_view p) { return name.starts_with(p); });
}

}  // namespace zelvane::device::gt1000

#pragma once

// The INIT patch as a Patch record, for the write tests and benchmarks.

#include <string>

#include "params/patch.h"
#include "params/spec.h"
#include "ui/logic/initpatch.h"

namespace zelvane::testsupport {

// The INIT patch with every instance of every patch block it knows.
inline params::Patch init_patch() {
    params::Patch patch;
    patch.name = "INIT PATCH";
    const auto& instances = params::spec::INSTANCES();
    for (const auto& [block, values] : ui::initpatch::INIT()) {
        if (block.starts_with("Sys")) continue;
        const int* count = instances.get(block);
        for (int i = 1; i <= (count ? *count : 1); ++i) {
            params::BlockValues& b =
                patch.blocks[i == 1 ? block : block + "[" + std::to_string(i) + "]"];
            for (const auto& [name, value] : values) b.insert_or_assign(name, value);
        }
    }
    return patch;
}

}  // namespace zelvane::testsupport

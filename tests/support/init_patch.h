#pragma once

// The INIT patch as a Patch record, for the write tests and benchmarks.

#include <string>

#include "device/session/gt1000.h"
#include "params/spec.h"
#include "ui/logic/initpatch.h"

namespace zelvane::testsupport {

// The INIT patch with every instance of every patch block it knows.
inline device::Patch init_patch() {
    Json blocks = Json::object();
    const auto& instances = params::spec::INSTANCES();
    for (const auto& [block, values] : ui::initpatch::INIT()) {
        if (block.starts_with("Sys")) continue;
        const int* count = instances.get(block);
        for (int i = 1; i <= (count ? *count : 1); ++i) {
            Json& b = blocks[i == 1 ? block : block + "[" + std::to_string(i) + "]"];
            for (const auto& [name, value] : values) b[name] = value;
        }
    }
    return Json{{"name", "INIT PATCH"}, {"blocks", std::move(blocks)}};
}

}  // namespace zelvane::testsupport

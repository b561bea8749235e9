#pragma once

// The layout of a patch area as the session reads and writes it raw: where
// each liveset block lies in the sections of every patch area.

#include <cstdint>
#include <string>
#include <vector>

namespace zelvane::device {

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

}  // namespace gt1000
}  // namespace zelvane::device

#pragma once

// Where every block of a patch and every system block lies in the unit's
// memory, and how one parameter's raw value becomes the bytes stored there.

#include <array>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/spec.h"
#include "util/ordered_map.h"

namespace zelvane::params::address {

// A device address: four 7-bit bytes read as one number in base 128. Offsets
// are the same kind of number, so address + offset is plain addition.
using Address = std::int64_t;

// The three sections of every patch memory, always in this order.
inline constexpr std::array<std::string_view, 3> SECTIONS = {"Patch", "Patch2", "Patch3"};
// Section name of the blocks outside the patches; its base is 0 everywhere.
inline constexpr std::string_view SYSTEM = "SYSTEM";

// The first two address bytes of a section's base.
struct SectionStart {
    std::string_view section;
    int hi;
    int lo;
};
// In the temporary patch: 10 00, 10 01, 10 02.
inline constexpr std::array<SectionStart, 3> TEMP_BASE = {{
    {"Patch", 16, 0},
    {"Patch2", 16, 1},
    {"Patch3", 16, 2},
}};
// In user slot 1: 20 00, 21 7A, 23 74; slot n lies n - 1 steps of 128^2 further.
inline constexpr std::array<SectionStart, 3> USER_FIRST = {{
    {"Patch", 32, 0},
    {"Patch2", 33, 122},
    {"Patch3", 35, 116},
}};

inline constexpr int USER_SLOTS = 250;

// 00 00 00 00: the SystemCommon block, holding the 4-byte "Patch Number".
inline constexpr Address SYSTEM_COMMON = 0;

// Blocks that share the location of another block (alias, base).
struct SameBlock {
    std::string_view alias;
    std::string_view base;
};
inline constexpr std::array<SameBlock, 4> SAME_BLOCK_AS = {{
    {"PatchFxDefretterBass", "PatchFxDefretter"},
    {"PatchFxOctaveBass", "PatchFxOctave"},
    {"PatchFxSlowGearBass", "PatchFxSlowGear"},
    {"PatchFxTWahBass", "PatchFxTWah"},
}};

// One block instance; instances count from 1.
struct BlockInstance {
    std::string block;
    int inst = 1;
    friend bool operator==(const BlockInstance&, const BlockInstance&) = default;
};
struct BlockInstanceHash {
    std::size_t operator()(const BlockInstance& k) const noexcept {
        return std::hash<std::string>{}(k.block) * 31u + std::hash<int>{}(k.inst);
    }
};

// Where a block instance lies: a section (one of SECTIONS or SYSTEM) and the
// instance's offset inside it. `section` always views one of the constants.
struct Location {
    std::string_view section;
    Address offset = 0;
    friend bool operator==(const Location&, const Location&) = default;
};

using LocationTable = util::OrderedMap<BlockInstance, Location, BlockInstanceHash>;

// Locations that stand ready without the section tables: the second master
// delay block and the sixteen assigns. A section table that places them wins.
const std::vector<std::pair<BlockInstance, Location>>& EXTRA_LOCATIONS();

struct SystemBlock {
    Address base = 0;  // Address of instance 1
    int count = 0;     // number of instances
    Address stride = 0;
    friend bool operator==(const SystemBlock&, const SystemBlock&) = default;
};
using SystemBlockTable = util::OrderedMap<std::string, SystemBlock>;

// One patch memory: the temporary patch ("temp") or a user slot number. Any
// other text or number is accepted here and refused by area_base.
class Area {
public:
    template <std::integral I>
    Area(I slot) : is_text_(false), slot_(std::int64_t(slot)) {}
    Area(std::string_view text) : is_text_(true), text_(text) {}
    Area(const char* text) : Area(std::string_view(text)) {}
    Area(const std::string& text) : Area(std::string_view(text)) {}

    static Area temp() { return Area("temp"); }

    bool is_temp() const { return is_text_ && text_ == "temp"; }
    bool is_text() const { return is_text_; }
    std::int64_t slot() const { return slot_; }
    // A number in decimal, a text between single quotes.
    std::string printed() const;

    // Areas are told apart (and ordered, for maps keyed by area) by kind,
    // then slot or text.
    friend bool operator==(const Area&, const Area&) = default;
    friend auto operator<=>(const Area&, const Area&) = default;

private:
    bool is_text_;
    std::int64_t slot_ = 0;
    std::string text_;
};

// ------------------------------------------------------------ arithmetic ----

// b0·128^(n-1) + … + bn-1, each element counting by its low 7 bits; 0 for none.
Address to_int(std::span<const std::uint8_t> b);
Address to_int(std::span<const int> b);
inline Address to_int(std::initializer_list<int> b) {
    return to_int(std::span<const int>(b.begin(), b.size()));
}

// `n` 7-bit bytes, most significant first; higher bits are dropped.
std::vector<std::uint8_t> to_bytes(Address v, int n = 4);

// ---------------------------------------------------------------- tables ----

// (block, instance) -> location, from the section tables, the aliases, the
// extra locations and the system blocks. Built on first use, then shared.
const LocationTable& block_locations();

// system block name -> (base, count, stride), from system_blocks.json (empty
// when the file is absent). Built on first use, then shared.
const SystemBlockTable& system_blocks();

// --------------------------------------------------------------- lookups ----

// Base Address of a section in an area; SYSTEM is 0 in every area.
// ValueError for a bad area, KeyError for an unknown section.
Address area_base(std::string_view section, const Area& area);

bool has_address(std::string_view block, int inst = 1);

// KeyError "<block>[<inst>] nao tem endereco publicado no MIDI Implementation"
// for an instance without a location.
Address block_address(std::string_view block, int inst = 1, const Area& area = Area::temp());

// Width of the raw value in data bytes (1 when the entry gives none).
int width(const spec::ParamEntry& param);

// The entry's offset inside its block; KeyError "offset" when it has none.
Address param_offset(const spec::ParamEntry& param);

// -------------------------------------------------- sizes and value bytes ----

// Bytes from the start of the block to the end of its farthest parameter on
// the model (empty model: the current one). KeyError for an unknown block,
// ValueError for a block without any addressed parameter.
int block_size(std::string_view block, std::string_view model = {});

// Bytes from the section's start to the end of its farthest located instance,
// measured for the current model; 0 for a section nothing lies in.
int section_size(std::string_view section);

// The data bytes of one raw value: width 1 carries 0..127 (anything else is a
// ValueError); wider values travel as 4-bit nibbles, most significant first,
// keeping only the low 4·width bits.
std::vector<std::uint8_t> encode(const spec::ParamEntry& param, std::int64_t raw);

// The raw value from the parameter's data bytes (extra bytes ignored). A wide
// value is built from the bytes present; width 1 needs one byte.
std::int64_t decode(const spec::ParamEntry& param, std::span<const std::uint8_t> data);

// ----------------------------------------------------------------- names ----

std::string slot_name(std::int64_t slot, std::string_view model = {});
std::string preset_name(std::int64_t n, std::string_view model = {});

// The same tables read from any DATA folder, without keeping them; the data
// checker and the tests use these directly.
std::unique_ptr<SystemBlockTable> build_system_blocks(const std::filesystem::path& data_dir);
std::unique_ptr<LocationTable> build_locations(const std::filesystem::path& data_dir,
                                               const SystemBlockTable& systems);

namespace testing {
// Forget the built tables so that the next call builds them again.
void reset();
}  // namespace testing

}  // namespace zelvane::params::address

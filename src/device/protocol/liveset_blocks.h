#pragma once

// The liveset block table: every block of a liveset patch tied to its place
// in the unit's temporary patch and its initial bytes, and the conversions
// between a liveset paramSet and the same patch as raw bytes. The session
// reads and writes raw patch images in this table's terms; the liveset
// documents themselves live in files/tsl.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/patch.h"
#include "util/errors.h"
#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::device::tsl {

// A failure of the liveset files; the message is for the user.
class TslError : public ValueError {
public:
    using ValueError::ValueError;
};

struct LivesetBlock {
    std::int64_t address = 0;        // first byte in the temporary patch
    std::vector<std::uint8_t> init;  // initial content; its length is the block's
};

// Liveset block name ("User_patch%common" ...) -> its entry, in file order.
using LivesetBlockTable = util::OrderedMap<std::string, LivesetBlock>;

// One liveset patch: block name -> one hexadecimal text per byte. (A Patch
// record carries the paramSet it was read from, hence its home in params.)
using params::ParamSet;

// The same patch as bytes: block name -> byte values.
using RawPatchImage = util::OrderedMap<std::string, std::vector<std::uint8_t>>;

// The table of tsl_blocks.json in the DATA folder, read on first use and kept.
// A read that fails keeps nothing: the next call reads again.
const LivesetBlockTable& blocks();

// The section ("Patch", "Patch2", "Patch3") holding a temporary-patch address,
// and the address's offset in it; TslError outside every section.
std::pair<std::string, std::int64_t> _section_of(std::int64_t addr);

// Every block of the table at its full length, in table order: the paramSet's
// bytes (7-bit, missing ones from the init bytes), or the init bytes for a
// block it lacks. An absent paramSet counts as empty. ValueError for an entry
// that is not hexadecimal text.
RawPatchImage raw_from_param_set(const ParamSet* param_set);
inline RawPatchImage raw_from_param_set(const ParamSet& param_set) {
    return raw_from_param_set(&param_set);
}

// Every block of the table as two-digit upper-case hexadecimal texts, missing
// bytes from the init bytes, in table order.
ParamSet param_set_from_raw(const RawPatchImage& raw);

// A text of a paramSet read as a hexadecimal integer: blanks around it, an
// optional sign, an optional 0x, then hexadecimal digits in either case, any
// number of them.
struct HexNumber {
    bool negative = false;
    bool overflow = false;        // more than 64 bits of magnitude
    std::uint64_t magnitude = 0;  // modulo 2^64 when `overflow`

    // The low 7 bits of the value in two's complement (FF gives 7F, -1 gives 7F).
    int low7() const;
    // The value, held at the int64 limits when it lies beyond them.
    std::int64_t clamped() const;
};
std::optional<HexNumber> read_hex(std::string_view text);

// A raw image as the program's own backup files hold it: an object of byte
// lists under liveset block or section names ("Patch", "Patch2", "Patch3").
Json image_json(const RawPatchImage& image);

// The same, read back and checked whole: ValueError, naming `whose` (a slot
// number, "PEDALBOARD"), for a value that is not an object, an unknown key, a
// member that is not a list, or an entry that is not a whole number 0..127.
RawPatchImage image_of(const Json& v, std::string_view whose);

namespace testing {
// Forget the table so that the next blocks() reads the DATA folder again.
void reset_blocks();
}  // namespace testing

}  // namespace zelvane::device::tsl

#pragma once

// The number-pad dial table (numpad_dials.json) and the lookups that give a
// knob its dial: by the address of its parameter, by a dial id from the
// screen layout, or by an assign's target. Also the dial state a knob keeps
// for its double click, on which the screen layouts' dial set-up works.
// Everything here runs on the interface thread; the table is read once.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/json.h"
#include "util/ordered_map.h"

namespace zelvane::ui {

// A knob's number-pad dial: the pad numbers of its first and last positions
// and the letter that picks the kind of pad (none: the integer pad).
struct NumpadDial {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::optional<std::string> letter;
    friend bool operator==(const NumpadDial&, const NumpadDial&) = default;
};

// What a knob keeps for its double click: its number of positions (its
// adapter's count), what a double click opens ("none", "list", anything else
// the number pad; absent reads as "numpad") and its dial (absent: the pad
// runs over 0 .. count - 1 without a letter).
struct KnobDial {
    int count = 0;
    std::optional<std::string> dbl_kind;
    std::optional<NumpadDial> dial;
};

}  // namespace zelvane::ui

namespace zelvane::ui::numpad {

using Address = std::int64_t;

// The first four elements of a dial entry.
struct DialInfo {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;  // maximum - minimum + 1 is the dial's count
    std::string kind;          // double-click kind
    std::optional<std::string> letter;
    friend bool operator==(const DialInfo&, const DialInfo&) = default;
};

struct DialEntry {
    DialInfo info;
    std::optional<Address> address;  // none: reached by its dial id only
};

// The file as read: `types` and `assign` stay JSON until their readers need
// them (absent members stay absent); `dials` is checked at load, five
// elements each, and indexed by address in file order.
struct Table {
    std::optional<Json> types;
    util::OrderedMap<std::string, DialEntry> dials;
    std::optional<Json> assign;
    std::unordered_map<Address, std::vector<std::string>> by_addr;
};

// The dial id and pad letter an assign target's TARGET MIN and MAX knobs use.
struct AssignPad {
    std::optional<std::string> dial_id;
    std::optional<std::string> letter;
    friend bool operator==(const AssignPad&, const AssignPad&) = default;
};

// The table of the DATA folder, read on first use and kept (a missing file is
// an empty table, kept likewise). A file that cannot be read or parsed, has
// no `dials` object or a dial that is not [integer, integer, text, text or
// null, integer or null] fails with its error and keeps nothing.
const Table& _data();

// The table of any DATA folder, read and checked the same way, not kept.
Table read_table(const std::filesystem::path& data_dir);

// The first four elements of the dial, or none for an unknown or absent id.
std::optional<DialInfo> dial_info(const std::optional<std::string>& dial_id);

// `dial_id` when it is given and known; else the first dial, in file order,
// at `address` whose count equals `count`; else none.
std::optional<std::string> dial_for(Address address, int count,
                                    const std::optional<std::string>& dial_id = std::nullopt);

// The `assign` entry under the decimal text of `value`, or none. An entry
// that is an object picks its `md` member "a,b" (falling back to "0,0",
// which must exist). KeyError for a table without `assign` or a missing
// "md"/"0,0"; ValueError for an entry that is not [dial id, letter, ...].
std::optional<AssignPad> assign_target_numpad(std::int64_t value,
                                              std::pair<std::int64_t, std::int64_t> md = {0, 0});

namespace testing {
// Forget the table so that the next lookup reads the file again.
void reset();
}  // namespace testing

}  // namespace zelvane::ui::numpad

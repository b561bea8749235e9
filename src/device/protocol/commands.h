#pragma once

// The unit's protocol as the session speaks it: command and status
// addresses, the blocks and limits of a read, the communication levels the
// program accepts, the session's defaults and the liveset preview's order.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvane::device::gt1000 {

namespace detail {
// Four 7-bit bytes as one number in base 128, at compile time (the constants
// below are fixed when the module is built).
constexpr std::int64_t addr(int b0, int b1, int b2, int b3) {
    return ((std::int64_t(b0) * 128 + b1) * 128 + b2) * 128 + b3;
}
}  // namespace detail

// ------------------------------------------------------------- addresses ----

inline constexpr std::int64_t EDITOR_LEVEL = detail::addr(0x7F, 0x00, 0x00, 0x00);
inline constexpr std::int64_t EDITOR_MODE = detail::addr(0x7F, 0x00, 0x00, 0x01);
inline constexpr std::int64_t RUNNING_MODE = detail::addr(0x7F, 0x00, 0x00, 0x02);
inline constexpr std::int64_t EDITOR_REVISION = detail::addr(0x7F, 0x00, 0x00, 0x03);
inline constexpr std::int64_t PATCH_WRITE = detail::addr(0x7F, 0x00, 0x01, 0x04);
inline constexpr std::int64_t TUNER_DATA = detail::addr(0x7F, 0x00, 0x03, 0x00);
inline constexpr std::int64_t DEVICE_ID_CHANGE = detail::addr(0x7F, 0x00, 0x07, 0x02);
inline constexpr std::int64_t IS_RQ1_ACCEPT = detail::addr(0x7F, 0x00, 0x07, 0x03);
inline constexpr std::int64_t LOOPER_CONTROL = detail::addr(0x7F, 0x00, 0x07, 0x05);
inline constexpr std::int64_t EDITOR_PAGE = detail::addr(0x7F, 0x00, 0x07, 0x06);
inline constexpr std::int64_t PATCH_TEMP_CLEAR = detail::addr(0x7F, 0x01, 0x00, 0x03);
inline constexpr std::int64_t FACTORY_RESET = detail::addr(0x7F, 0x02, 0x00, 0x7C);
inline constexpr std::int64_t PATCH_NAMES = detail::addr(0x52, 0x00, 0x00, 0x00);
inline constexpr std::int64_t TUNER_TYPE = detail::addr(0x00, 0x00, 0x00, 0x05);
inline constexpr std::int64_t MODE_SWITCH = detail::addr(0x00, 0x00, 0x10, 0x36);
inline constexpr std::int64_t CHAIN = detail::addr(0x10, 0x00, 0x10, 0x68);

// Patch-memory commands; a DT1 to any of them means the names changed.
inline constexpr std::array<std::int64_t, 4> NAME_COMMANDS = {
    detail::addr(0x7F, 0x00, 0x01, 0x04), detail::addr(0x7F, 0x00, 0x01, 0x06),
    detail::addr(0x7F, 0x00, 0x01, 0x08), detail::addr(0x7F, 0x00, 0x01, 0x0C)};

// STOMPBOX loaded notices (first two) and the STOMPBOX copy commands.
inline constexpr std::array<std::int64_t, 4> STOMPBOX_LOADED = {
    detail::addr(0x7F, 0x02, 0x00, 0x12), detail::addr(0x7F, 0x02, 0x00, 0x34),
    detail::addr(0x7F, 0x02, 0x00, 0x20), detail::addr(0x7F, 0x02, 0x00, 0x38)};

template <std::size_t N>
constexpr bool member(const std::array<std::int64_t, N>& set, std::int64_t a) {
    for (std::int64_t x : set)
        if (x == a) return true;
    return false;
}

// Base of each patch section in the pedalboard area.
inline constexpr std::array<std::pair<std::string_view, std::int64_t>, 3> PDLBD_BASE = {{
    {"Patch", detail::addr(0x28, 0x00, 0x00, 0x00)},
    {"Patch2", detail::addr(0x28, 0x01, 0x00, 0x00)},
    {"Patch3", detail::addr(0x28, 0x02, 0x00, 0x00)},
}};

// ---------------------------------------------------- blocks and params ----

inline constexpr std::array<std::string_view, 16> PATCH_BLOCKS = {
    "PatchCommon", "PatchEfct",    "PatchEfct2", "PatchComp",     "PatchDist",   "PatchPreamp",
    "PatchNs",     "PatchEq",      "PatchDelay", "PatchMstDelay", "PatchChorus", "PatchReverb",
    "PatchFx",     "PatchPedalFx", "PatchLed",   "PatchAssign"};

// Name prefixes of parameters a block read leaves out.
inline constexpr std::array<std::string_view, 2> SKIP = {"N/A", "Patch Name"};
// Name prefixes of parameters kept as raw numbers.
inline constexpr std::array<std::string_view, 1> RAW_ONLY = {"CHAIN ELEMENT"};

// Offsets at which a block read is cut, besides every SYSEX_MAXLEN bytes.
const std::map<std::string, std::vector<int>>& READ_SPLIT();

// ------------------------------------------------ limits, levels, names ----

inline constexpr int SYSEX_MAXLEN = 128;
inline constexpr int MIN_LEVEL = 9;
inline constexpr int LEVEL = 10;
inline constexpr std::string_view PRESET = "preset";
inline constexpr std::array<std::string_view, 12> NOTES = {"C",  "C#", "D",  "D#", "E",  "F",
                                                           "F#", "G",  "G#", "A",  "A#", "B"};

// ---------------------------------------------------- session defaults ----

inline constexpr double DEFAULT_TIMEOUT = 2.0;
inline constexpr int DEFAULT_DEV = 16;
inline constexpr double DEFAULT_SETTLE = 0.0;
inline constexpr std::string_view DEFAULT_VIA = "usb";
inline constexpr int DEFAULT_PIPELINE = 0;
inline constexpr int PIPE_BYTES = 256;
inline constexpr double PIPE_STALL = 1.0;
inline constexpr int PIPE_RETRIES = 3;

// Inclusive byte ranges (first, last) of liveset blocks that the liveset
// preview writes before, and after, all other blocks.
using ByteRanges = std::vector<std::pair<int, int>>;
const std::vector<std::pair<std::string, ByteRanges>>& PREVIEW_FIRST();
const std::vector<std::pair<std::string, ByteRanges>>& PREVIEW_LAST();
// Liveset blocks the preview fills with the table's initial bytes.
inline constexpr std::array<std::string_view, 3> PREVIEW_STOMPBOX = {
    "User_patch%stompBox", "User_patch2%stompBox", "User_patch3%stompBox"};

}  // namespace zelvane::device::gt1000

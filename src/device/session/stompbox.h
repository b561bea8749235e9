#pragma once

// Where the unit keeps its STOMPBOX memories and how it is told to use them:
// ten stored settings per effect family (per FX type for the FX blocks),
// their names, the select byte of each block of the temporary patch, and the
// WRITE and COPY TO PATCH commands. Pure functions over constant tables; the
// session does the talking.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/protocol/commands.h"

namespace zelvane::device::stompbox {

using gt1000::detail::addr;

inline constexpr int COUNT = 10;  // memories per family
inline constexpr int DIST = 32;   // the FX type whose memories have ids of their own
inline constexpr int BASS_FIRST = 26;
inline constexpr int BASS_LAST = 31;

// The three select areas of the temporary patch and the extents they are read in.
inline constexpr std::int64_t TEMP_STOMP = addr(0x10, 0x00, 0x01, 0x00);
inline constexpr std::int64_t TEMP_STOMP_2 = addr(0x10, 0x01, 0x00, 0x00);
inline constexpr std::int64_t TEMP_STOMP_3 = addr(0x10, 0x02, 0x00, 0x00);
inline constexpr int TEMP_STOMP_SIZE = 104;
inline constexpr int TEMP_STOMP_2_SIZE = 17;
inline constexpr int TEMP_STOMP_3_SIZE = 37;

// Editor commands.
inline constexpr std::int64_t WRITE_NAME = addr(0x7F, 0x02, 0x00, 0x00);
inline constexpr std::int64_t WRITE_CMD = addr(0x7F, 0x02, 0x00, 0x10);
inline constexpr std::int64_t WRITE_CMD_2 = addr(0x7F, 0x02, 0x00, 0x30);
inline constexpr std::int64_t COPY_CMD = addr(0x7F, 0x02, 0x00, 0x20);
inline constexpr std::int64_t COPY_CMD_2 = addr(0x7F, 0x02, 0x00, 0x38);

// Start of the memory names area.
inline constexpr std::int64_t NAMES = addr(0x60, 0x10, 0x00, 0x00);

// One row of a node table.
struct NodeValue {
    std::string_view nid;
    int value;
};

// Node -> name key; its nodes, in this order, are the ones with memories.
inline constexpr std::array<NodeValue, 26> NAME_KEY = {{
    {"CMP", 0},  {"DS1", 1},  {"DS2", 1},   {"AMP1", 2},  {"AMP2", 2},  {"NS1", 3},  {"NS2", 3},
    {"EQ1", 4},  {"EQ2", 4},  {"EQ3", 4},   {"EQ4", 4},   {"DLY1", 5},  {"DLY2", 5}, {"DLY3", 5},
    {"DLY4", 5}, {"MDLY", 6}, {"CHO", 7},   {"FX1", 8},   {"FX2", 8},   {"FX3", 8},  {"FX4", 8},
    {"REV", 34}, {"PFX", 35}, {"DIV1", 36}, {"DIV2", 36}, {"DIV3", 36},
}};

// Node -> place in the unit's family numbering (all nodes but FX1..FX4).
inline constexpr std::array<NodeValue, 22> KEY = {{
    {"CMP", 0},   {"DS1", 1},   {"DS2", 2},   {"AMP1", 3},  {"AMP2", 4}, {"NS1", 5},
    {"NS2", 6},   {"EQ1", 7},   {"EQ2", 8},   {"EQ3", 9},   {"EQ4", 10}, {"DLY1", 11},
    {"DLY2", 12}, {"DLY3", 13}, {"DLY4", 14}, {"MDLY", 15}, {"CHO", 16}, {"REV", 20},
    {"PFX", 21},  {"DIV1", 22}, {"DIV2", 23}, {"DIV3", 24},
}};

// The FX blocks: their number, the raw id of type 0, of the first bass type
// (FX4 has no ids of its own for those) and of the DISTORTION type.
inline constexpr std::array<NodeValue, 4> FX_NUM = {
    {{"FX1", 1}, {"FX2", 2}, {"FX3", 3}, {"FX4", 4}}};
inline constexpr std::array<NodeValue, 4> FX_BASE = {
    {{"FX1", 17}, {"FX2", 43}, {"FX3", 69}, {"FX4", 121}}};
inline constexpr std::array<NodeValue, 3> FX_BASS = {{{"FX1", 100}, {"FX2", 106}, {"FX3", 112}}};
inline constexpr std::array<NodeValue, 4> FX_DIST = {
    {{"FX1", 154}, {"FX2", 155}, {"FX3", 156}, {"FX4", 157}}};

// (address, data bytes) of one DT1 to send.
using Message = std::pair<std::int64_t, std::vector<std::uint8_t>>;

// "STOMPBOX deve ser de {first} a 10": the refusal of a memory number.
std::string range_message(int first = 1);

// Whether the node (with this FX type, for FX1..FX4) has memories; false for
// any node outside the tables.
bool has_stompbox(std::string_view nid, std::optional<int> fx_type = std::nullopt);

// The functions below expect a node and type for which has_stompbox holds:
// a node outside the tables is a KeyError, an FX block without a type or
// with a type that has no memories a ValueError.

// The unit's number of the node's memory family.
int raw_id(std::string_view nid, std::optional<int> fx_type = std::nullopt);
// The key of the family's ten names.
int name_key(std::string_view nid, std::optional<int> fx_type = std::nullopt);
// Where the names of memories 1..10 of a name key lie, 16 bytes each.
std::array<std::int64_t, COUNT> names_address(int key);
// The block's select byte in the temporary patch.
std::int64_t select_address(std::string_view nid, std::optional<int> fx_type = std::nullopt);

// The raw id as command data: one byte, or two (high 7 bits first) for FX4
// and for the DISTORTION type; the flag tells the two-byte form.
std::pair<std::vector<std::uint8_t>, bool> _id_bytes(std::string_view nid,
                                                     std::optional<int> fx_type, int rid);
// The memory index 0..9 the commands carry for memory 1..10; ValueError
// otherwise.
int _index(int number);

// WRITE of the block's settings as memory `number` under `name`: the name
// message, then the command.
std::array<Message, 2> write_messages(std::string_view nid, std::optional<int> fx_type, int number,
                                      const std::optional<std::string>& name);
// COPY TO PATCH of memory `number` into the block.
Message copy_message(std::string_view nid, std::optional<int> fx_type, int number);

}  // namespace zelvane::device::stompbox

#pragma once

// The compact description of the DATA folder (data-src/*.txt) as the
// generator reads it: blocks with their parameters, value labels, model
// marks and initial values, and the layout of blocks in the unit's memory.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zelvane::datagen {

namespace fs = std::filesystem;

struct Label {
    std::string text;
    std::int64_t raw = 0;
    std::int64_t count = 1;  // raw values the label stands for
};

struct Param {
    std::string name;
    int offset = 0;  // inside the block, in data bytes
    int width = 1;
    std::vector<Label> labels;
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    std::string mark;  // "gt1000", "core" or empty
    std::vector<std::pair<std::string, std::vector<std::string>>> value_marks;
    std::optional<Json> init;  // display value of the unit's initial patch
    std::optional<std::string> hint;
    std::optional<std::string> unit;
    bool texts = false;  // emit screen value texts for every raw value
    std::string where;   // file:line, for messages
};

struct BlockDef {
    std::string name;
    std::vector<Param> params;
    std::string where;

    const Param* find(const std::string& param) const;
    // End of the farthest parameter; with `model` ("gt1000"/"core") the
    // parameters marked for the other model are left out.
    int size(const std::string& model = "") const;
};

// One placed block instance of a patch section.
struct Placement {
    std::string section;  // "Patch", "Patch2", "Patch3"
    std::string key;      // section-table key
    std::string block;
    int offset = 0;
    bool liveset = true;  // gets a liveset block of its own
};

struct Reserved {
    std::string section;
    int offset = 0;
    int length = 0;
    std::string liveset;  // liveset block name
};

struct LivesetBlock {
    std::string name;
    std::string section;
    int offset = 0;
    int length = 0;
};

struct SystemPlace {
    std::string block;
    std::int64_t base = 0;
    int count = 1;
    std::int64_t stride = 0;
};

struct InitText {
    std::string section;
    int offset = 0;
    std::string text;
};

struct Source {
    std::vector<BlockDef> blocks;  // in source order
    std::vector<Placement> places;
    std::vector<Reserved> reserved;
    std::vector<LivesetBlock> liveset;  // explicit liveset blocks
    std::vector<SystemPlace> system;
    std::vector<InitText> init_texts;
    std::vector<std::string> system_init_blocks;  // blocks of system_init.json, in order

    const BlockDef* find(const std::string& block) const;
};

// Reads every *.txt file of `dir` in name order. Fails with ValueError
// naming the file and line of the first problem.
Source read_source(const fs::path& dir);

}  // namespace zelvane::datagen

#pragma once

#include <map>
#include <string>

#include "source.h"

namespace zelvane::datagen {

// Relative path inside the DATA folder -> the file's whole text.
using Files = std::map<std::string, std::string>;

// Every file the generator owns. Fails with ValueError on a description that
// cannot be laid out (a model mark naming a missing label, a value that does
// not fit its width, an initial value that does not convert).
Files emit(const Source& src);

// An object with one member per line, each member's value on one line.
std::string member_lines(const Json& obj);

// An object whose members are objects or lists, each of their members or
// elements on a line of its own.
std::string grouped_lines(const Json& obj);

// The screen tables: disable_rules.json, two_line.json, param_order.json,
// dial_kinds.json and numpad_dials.json. ValueError for a parameter, label
// or instance the description lacks, or a break outside its text.
void emit_screen(const Source& src, Files& files);

// Base of a patch section in the temporary patch; ValueError for another name.
std::int64_t temp_base(const std::string& section);
// "10 00 2A 00": an address as its four 7-bit bytes in hexadecimal.
std::string hex_address(std::int64_t a);

}  // namespace zelvane::datagen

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

}  // namespace zelvane::datagen

#pragma once

// ParamSets laid out like the block table: every block of the table, in table
// order, and nothing else. The library's liveset read builds each patch in
// this shape as it parses, so that completing it is a pass by position over
// lists it owns, with no lookups by name and no copies of the texts.

#include <string_view>

#include "files/tsl.h"

namespace zelvane::files::tsl::shape {

// Every block of the table, in table order, each with an empty list.
ParamSet empty_table_shape();

// True when `ps` holds exactly the table's blocks in the table's order.
bool has_table_shape(const ParamSet& ps);

// Completes a paramSet of table shape the way full_param_set completes its
// own: each list cut to its block's length or continued from the initial
// bytes (blanks in common 4 to 19), then standardised.
void complete_table_shape(ParamSet& ps);

// The liveset reader (like _parse_liveset_text), with every paramSet it
// takes out of the tree in table shape: the lists of the table's blocks as
// the file holds them (empty when it lacks them), blocks the table does not
// know checked and left out.
ParsedText parse_liveset_text_in_table_shape(std::string_view text);

}  // namespace zelvane::files::tsl::shape

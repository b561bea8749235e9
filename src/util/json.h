#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelvane {

// The one dynamic value type: keeps member order and tells 3 from 3.0 from true.
using Json = nlohmann::ordered_json;

namespace util::json {

// How a JSON text is laid out. The presets cover every form the program's
// files need; each is pinned byte for byte by tests.
struct Style {
    int indent = -1;              // < 0: everything on one line
    std::string item_sep = ", ";  // between elements and members
    std::string key_sep = ": ";   // between a member name and its value
    bool ascii = true;            // characters outside ASCII as \u escapes

    // {"a":1,"b":[1,2]}
    static Style compact(bool ascii = true) { return {-1, ",", ":", ascii}; }
    // {"a": 1, "b": [1, 2]}
    static Style one_line(bool ascii = true) { return {-1, ", ", ": ", ascii}; }
    // one member or element per line, `n` blanks per level
    static Style indented(int n, bool ascii = true) { return {n, ",", ": ", ascii}; }
};

std::string dump(const Json& value, const Style& style = Style::one_line());

// Parses a JSON text; `what` (a file name, usually) goes into the error
// message. Fails with ValueError.
Json parse(std::string_view text, std::string_view what = "texto");

// Reads a UTF-8 file and parses it. A missing or unreadable file fails with
// std::filesystem::filesystem_error; bad JSON with ValueError naming the file.
Json read_file(const std::filesystem::path& path);

// The plain text of a value as the program shows it in messages and matches
// it against labels: a text is itself, 12 is "12", 2.5 is "2.5", 100.0 is
// "100.0", true is "True", null is "None"; lists and objects in one-line form.
std::string to_text(const Json& value);

// Whether a value counts as set where a file may leave a member empty: null,
// false, zero, the empty text and an empty list or object do not; anything
// else does. (nlohmann's empty() is false for "", so it cannot serve alone.)
bool truthy(const Json& value);

}  // namespace util::json
}  // namespace zelvane

#pragma once

// Reads the links' traffic log back as (direction, bytes) pairs, for tests.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::testsupport {

using LogLine = std::pair<std::string, std::string>;

std::string hex_of(const std::string& text);

// The lines of the default log since its last "nova sessao " note (the last
// link opened), without their time of day.
inline std::vector<LogLine> midi_log_lines() {
    std::vector<LogLine> out;
    const auto path = util::paths::documents_dir() / "midi_log.txt";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return out;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        // "HH:MM:SS.mmm DIR BYTES"
        const auto a = line.find(' ');
        const auto b = line.find(' ', a + 1);
        LogLine l(line.substr(a + 1, b - a - 1), b == std::string::npos ? "" : line.substr(b + 1));
        if (l.first == "##" && l.second.rfind(hex_of("nova sessao "), 0) == 0) out.clear();
        out.push_back(std::move(l));
    }
    return out;
}

// The hex form of a note's text, as the log writes it.
inline std::string hex_of(const std::string& text) {
    std::string s;
    static const char* digits = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (!s.empty()) s += ' ';
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

}  // namespace zelvane::testsupport

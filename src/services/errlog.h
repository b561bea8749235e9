#pragma once

// The program's error log, erros.log in the program's documents folder: one
// entry per caught failure, with the date and time, what was being done and
// what went wrong. Keys of the model service are masked before anything is
// written, and every logged exception also goes to the problem reports.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvane::services::errlog {

// documents_dir()/erros.log; its folders are made when missing.
std::filesystem::path LOG();

// A log larger than this before a write is moved aside to erros.1.log (one
// such copy, replaced each time) and a new one begun.
inline constexpr std::uintmax_t LIMIT = 1048576;

// Appends one entry: "YYYY-MM-DD HH:MM:SS", two blanks, `context`, and ": "
// and the detail when there is one; with `exc`, the detail defaults to the
// exception's kind name, ": " and its message, a closing line of the same
// kind name and message follows the header (C++ exceptions carry no frames),
// and a report of kind "erro" goes to the diagnostics. Returns the masked
// header line. Never throws: an entry that cannot be written is lost.
std::string log(std::string_view context, std::optional<std::string_view> detail = std::nullopt,
                const std::exception* exc = nullptr) noexcept;
inline std::string log(std::string_view context, const std::exception& exc) noexcept {
    return log(context, std::nullopt, &exc);
}

// The name of an exception's own class, without namespaces ("TslError").
std::string kind_name(const std::exception& exc);

// A short reason for reports, empty or beginning with a blank, to stand right
// after the kind name: the system code and text of an operating-system error
// (std::system_error; never its what(), which names paths), the cause of a
// liveset error (TslError, known by name), else nothing.
std::string _reason(const std::exception& exc);

}  // namespace zelvane::services::errlog

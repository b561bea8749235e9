// The patch name inside a liveset paramSet: the first 16 bytes of the common
// block, one character code each, read and written without the simulated
// unit.

#include "tsl_document.h"

namespace zelvane::tsl {
namespace {

constexpr std::string_view COMMON = "User_patch%common";
constexpr std::size_t NAME_SIZE = 16;

}  // namespace

std::string ascii_only(std::string_view text) {
    // Every byte of a UTF-8 character outside ASCII is 80 or above, so
    // keeping the bytes 32 to 127 keeps exactly the characters 32 to 127.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 127) out += c;
    }
    return out;
}

std::string patch_name(const ParamSet& param_set) {
    const std::vector<std::string>* common = param_set.get(std::string(COMMON));
    std::string name;
    if (!common) return name;
    for (std::size_t i = 0; i < common->size() && i < NAME_SIZE; ++i) {
        const std::string& entry = (*common)[i];
        const auto code = read_hex(entry);
        if (!code) throw ValueError("valor hexadecimal invalido no nome do patch: '" + entry + "'");
        const std::int64_t c = code->clamped();
        name += c >= 32 && c <= 126 ? char(c) : ' ';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace zelvane::tsl

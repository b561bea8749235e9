// The patch name inside a liveset paramSet: the first 16 bytes of the common
// block, one character code each, read and written without the simulated
// unit.

#include <stdexcept>

#include "files/tsl.h"
#include "util/text.h"

namespace zelvane::files::tsl {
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

ParamSet& set_patch_name(ParamSet& param_set, std::string_view name) {
    const std::string key(COMMON);
    if (!param_set.contains(key)) {
        std::vector<std::string> init;
        for (const std::uint8_t b : blocks().at(key).init) init.push_back(hex_byte(b));
        param_set.insert_or_assign(key, std::move(init));
    }
    std::vector<std::string>& common = param_set.at(key);
    // Checked before anything changes, so a short block is never half-named.
    if (common.size() < NAME_SIZE)
        throw std::out_of_range("User_patch%common tem menos de 16 valores");
    const std::u32string chars = util::text::q(name).toStdU32String();
    static constexpr char DIGITS[] = "0123456789abcdef";
    for (std::size_t i = 0; i < NAME_SIZE; ++i) {
        char32_t c = i < chars.size() ? chars[i] : U' ';
        if (c < 32 || c > 127) c = U' ';
        // Name bytes go in lower case, unlike every other byte of a
        // paramSet; every reader takes either case.
        common[i] = {DIGITS[c >> 4], DIGITS[c & 15]};
    }
    return param_set;
}

}  // namespace zelvane::files::tsl

// Tuner readings and the unit's 16-byte name fields.

#include <charconv>

#include <QString>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"
#include "util/errors.h"
#include "util/numtext.h"
#include "util/text.h"

namespace zelvane::device::gt1000 {

namespace {

constexpr std::size_t NAME_LEN = 16;

bool printable(char32_t c) {
    return c >= 32 && c <= 126;
}

// The quotient rounded to one decimal the way a correctly rounded decimal
// conversion does it (the binary value decides; exact ties go to even).
double one_decimal(double x) {
    const std::string text = util::numtext::fixed(x, 1);
    double out = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

}  // namespace

std::array<TunerReading, 8> parse_tuner(std::span<const std::uint8_t> data) {
    std::array<TunerReading, 8> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (data.size() < 6 * (i + 1)) continue;
        const auto g = data.subspan(6 * i, 6);
        if (g[0] == 0) continue;
        const int pitch = (g[1] << 12) | (g[2] << 8) | (g[3] << 4) | g[4];
        out[i] = TunerReading{std::string(NOTES[g[0] % 12]), one_decimal((pitch - 5000) / 100.0),
                              g[5] == 1};
    }
    return out;
}

std::vector<std::uint8_t> name_bytes(const std::optional<std::string>& name, std::string_view sub) {
    for (char c : sub)
        if (!printable(static_cast<unsigned char>(c)))
            throw ValueError("caractere de troca fora do ASCII visivel");
    // Characters, not bytes: "ç" is one character and becomes one `sub`.
    const QList<uint> chars = util::text::q(name.value_or("")).toUcs4();
    std::vector<std::uint8_t> out;
    out.reserve(NAME_LEN);
    for (uint c : chars) {
        if (printable(c)) {
            out.push_back(std::uint8_t(c));
        } else {
            out.insert(out.end(), sub.begin(), sub.end());
        }
        if (out.size() >= NAME_LEN) break;
    }
    out.resize(NAME_LEN, ' ');
    return out;
}

std::string name_text(std::span<const std::uint8_t> data) {
    std::string out;
    out.reserve(data.size());
    for (std::uint8_t b : data) out.push_back(printable(b) ? char(b) : ' ');
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace zelvane::device::gt1000

namespace zelvane::device {

std::string GT1000::read_name(const Area& area) {
    const std::int64_t at = gt1000::block_address("PatchCommon", 1, area);
    const Bytes data = request(at, 16);
    return gt1000::name_text(data);
}

}  // namespace zelvane::device

#include "device/protocol/sysex.h"

#include <string>

#include "params/address.h"
#include "util/errors.h"

namespace zelvane::device::sysex {

namespace {

constexpr std::int64_t LIMIT_28_BITS = std::int64_t{1} << 28;

void check_seven_bit(int value, const char* what) {
    if (value < 0 || value > 0x7F)
        throw ValueError(std::string(what) + " fora de 0..127: " + std::to_string(value));
}

void check_28_bits(std::int64_t value, const char* what) {
    if (value < 0 || value >= LIMIT_28_BITS)
        throw ValueError(std::string(what) + " fora de 0..268435455: " + std::to_string(value));
}

// Four 7-bit bytes, most significant first.
void put_number(SysexMessage& out, std::int64_t value) {
    for (std::uint8_t b : params::address::to_bytes(value, 4)) out.push_back(b);
}

SysexMessage roland_head(int dev, std::uint8_t command) {
    check_seven_bit(dev, "device id");
    SysexMessage m;
    m.reserve(18);
    m.push_back(0xF0);
    m.push_back(ROLAND);
    m.push_back(std::uint8_t(dev));
    for (std::uint8_t b : MODEL) m.push_back(b);
    m.push_back(command);
    return m;
}

// Appends the checksum of everything after the command byte, and F7.
void close_frame(SysexMessage& m) {
    m.push_back(std::uint8_t(checksum(std::span(m).subspan(8))));
    m.push_back(0xF7);
}

}  // namespace

int checksum(std::span<const std::uint8_t> payload) {
    unsigned sum = 0;
    for (std::uint8_t b : payload) sum += b;
    return int((128 - sum % 128) % 128);
}

SysexMessage dt1(int dev, std::int64_t address, std::span<const std::uint8_t> data) {
    check_28_bits(address, "endereco");
    for (std::uint8_t b : data) check_seven_bit(b, "byte de dados");
    SysexMessage m = roland_head(dev, DT1);
    m.reserve(m.size() + 6 + data.size());
    put_number(m, address);
    m.insert(m.end(), data.begin(), data.end());
    close_frame(m);
    return m;
}

SysexMessage rq1(int dev, std::int64_t address, std::int64_t size) {
    check_28_bits(address, "endereco");
    check_28_bits(size, "tamanho");
    SysexMessage m = roland_head(dev, RQ1);
    put_number(m, address);
    put_number(m, size);
    close_frame(m);
    return m;
}

SysexMessage identity_reply(int dev, std::span<const std::uint8_t> family,
                            std::span<const std::uint8_t> model,
                            std::span<const std::uint8_t> version) {
    SysexMessage m{0xF0, 0x7E, std::uint8_t(dev), 0x06, 0x02, ROLAND};
    m.reserve(m.size() + family.size() + model.size() + version.size() + 1);
    m.insert(m.end(), family.begin(), family.end());
    m.insert(m.end(), model.begin(), model.end());
    m.insert(m.end(), version.begin(), version.end());
    m.push_back(0xF7);
    return m;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::identity:
            return "identity";
        case Kind::identity_request:
            return "identity_request";
        case Kind::dt1:
            return "dt1";
        case Kind::rq1:
            return "rq1";
    }
    return "";
}

std::optional<ParsedSysex> parse(std::span<const std::uint8_t> m) {
    const std::size_t n = m.size();
    if (n < 6 || m[0] != 0xF0 || m[n - 1] != 0xF7) return std::nullopt;
    if (m[1] == 0x7E && m[3] == 0x06 && m[4] == 0x02 && m[5] == ROLAND)
        return ParsedSysex{Kind::identity, m[2], 0, {}, 0};
    if (m[1] == 0x7E && m[2] == 0x7F && m[3] == 0x06 && m[4] == 0x01)
        return ParsedSysex{Kind::identity_request, 0, 0, {}, 0};
    if (m[1] != ROLAND || n < 14) return std::nullopt;
    for (std::size_t i = 0; i < MODEL.size(); ++i)
        if (m[3 + i] != MODEL[i]) return std::nullopt;
    const int dev = m[2];
    const std::uint8_t command = m[7];
    const auto body = m.subspan(8, n - 10);
    if (checksum(body) != m[n - 2]) return std::nullopt;
    if (command == DT1) {
        return ParsedSysex{Kind::dt1, dev, params::address::to_int(body.first(4)),
                           std::vector<std::uint8_t>(body.begin() + 4, body.end()), 0};
    }
    if (command == RQ1 && body.size() == 8)
        return ParsedSysex{Kind::rq1,
                           dev,
                           params::address::to_int(body.first(4)),
                           {},
                           params::address::to_int(body.last(4))};
    return std::nullopt;
}

}  // namespace zelvane::device::sysex

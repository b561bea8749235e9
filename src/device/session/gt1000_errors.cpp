// The session's tables that are not plain numbers, and its failure texts.

#include <cstdio>

#include "device/session/gt1000.h"
#include "device/session/gt1000_session_detail.h"

namespace zelvane::device::gt1000 {

const std::map<std::string, std::vector<int>>& READ_SPLIT() {
    // CHAIN ELEMENT1 begins at offset 104 of PatchEfct: cutting there keeps the
    // whole chain in one piece.
    static const std::map<std::string, std::vector<int>> table{{"PatchEfct", {104}}};
    return table;
}

const std::vector<std::pair<std::string, ByteRanges>>& PREVIEW_FIRST() {
    static const std::vector<std::pair<std::string, ByteRanges>> table{
        {"User_patch%efct", {{0, 103}}},
        {"User_patch%efctB", {{0, 52}, {54, 56}}},
    };
    return table;
}

const std::vector<std::pair<std::string, ByteRanges>>& PREVIEW_LAST() {
    static const std::vector<std::pair<std::string, ByteRanges>> table{
        {"User_patch%efctB", {{53, 53}}},
    };
    return table;
}

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

// 10 00 01 68
std::string address_text(std::int64_t a) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : params::address::to_bytes(a)) {
        std::snprintf(buf, sizeof buf, "%02X", unsigned(b));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

}  // namespace

std::string msg_level_unanswered(std::string_view label) {
    return joined({"A ", label,
                   " não respondeu o nível de comunicação. Confira o cabo USB e se a pedaleira "
                   "está ligada."});
}

std::string msg_assign_write_failed(int assign, std::string_view failure) {
    return joined({"nao foi possivel gravar o ASSIGN ", std::to_string(assign), ": ", failure});
}

std::string msg_firmware_old(std::string_view label, std::string_view version) {
    return joined({"A ", label,
                   " está com uma versão antiga do System Program. Atualize para a versão ",
                   version, " ou mais recente do System Program."});
}

std::string msg_firmware_new(std::string_view label, std::string_view app_name) {
    return joined({"A ", label,
                   " tem um System Program mais novo do que este programa conhece. Atualize o ",
                   app_name, " para a versão mais recente."});
}

std::string msg_read_incomplete(std::string_view label, std::int64_t address, std::size_t got,
                                std::size_t asked) {
    return joined({"A ", label, " não respondeu a leitura de ", address_text(address), " (",
                   std::to_string(got), " de ", std::to_string(asked), " bytes)."});
}

std::string msg_not_ready(std::string_view label, int tries) {
    return joined({"A ", label, " não liberou a leitura (sem resposta em ", std::to_string(tries),
                   " tentativas)."});
}

std::string msg_write_unconfirmed(std::string_view slot_name) {
    return joined({"A pedaleira não confirmou a gravação em ", slot_name, "."});
}

}  // namespace zelvane::device::gt1000

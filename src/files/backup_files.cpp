// ALL DATA (.alb) and STOMPBOX DATA (.stx) files: reading and checking them,
// bringing older format revisions up to date, writing them in the exact form
// the unit maker's editor writes, and telling a backup file's kind.

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "files/backup.h"
#include "files/backup_detail.h"
#include "files/tsl.h"
#include "params/spec.h"
#include "util/cp1252.h"

namespace zelvane::files::backup {

namespace {

using detail::truthy;

constexpr std::string_view INVALID = "Arquivo inválido: ";
constexpr std::string_view NOT_AN_OBJECT = "Arquivo inválido.";
constexpr std::string_view NOT_ALB = "Este arquivo não é um ALL DATA BACKUP da GT-1000.";
constexpr std::string_view NOT_STX = "Este arquivo não é um STOMPBOX DATA BACKUP da GT-1000.";
// What the liveset reader puts before its description of a JSON fault.
constexpr std::string_view TSL_INVALID = "Arquivo .tsl inválido: ";
constexpr std::string_view BOM = "\xEF\xBB\xBF";

constexpr int CURRENT_REV = 8;
constexpr std::size_t OLD_MST_DELAY = 48;
// A standardised list keeps an entry that is not a text where the
// standardisation left it; this mark, which no hexadecimal text begins with,
// stands for it meanwhile.
constexpr char KEPT = '\x7F';

// The parts an .alb file holds, in the order they are written.
constexpr std::array<std::string_view, 5> ALB_PARTS = {"system", "userPatch", "stompBoxPatch",
                                                       "stompBoxCommon", "pedalBoardPatch"};
constexpr std::array<std::string_view, 2> STX_PARTS = {"stompBoxPatch", "stompBoxCommon"};
constexpr std::array<std::string_view, 6> ALB_REQUIRED = {
    "formatRev", "device", "system", "userPatch", "stompBoxPatch", "stompBoxCommon"};
constexpr std::array<std::string_view, 4> STX_REQUIRED = {"formatRev", "device", "stompBoxPatch",
                                                          "stompBoxCommon"};

std::string read_bytes(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        throw fs::filesystem_error("leitura", path,
                                   std::make_error_code(std::errc::is_a_directory));
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw fs::filesystem_error(
            "leitura", path,
            std::error_code(errno ? errno : int(std::errc::io_error), std::generic_category()));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw fs::filesystem_error("leitura", path, std::make_error_code(std::errc::io_error));
    return std::move(text).str();
}

// The revision in `formatRev`; anything that is no whole number counts as 0,
// so that the file is brought up to date.
std::int64_t revision(const Json& v) {
    if (v.is_array() || v.is_object()) throw BackupError(std::string(NOT_AN_OBJECT));
    return detail::whole_number(v).value_or(0);
}

void check_kind(const Json& doc, std::span<const std::string_view> required,
                std::string_view message) {
    for (std::string_view key : required)
        if (!doc.contains(key)) throw BackupError(std::string(message));
    const Json& device = doc["device"];
    if (!device.is_string() || device.get_ref<const std::string&>() != DEVICE)
        throw BackupError(std::string(message));
}

// The elements of a part to convert: none unless it is a list.
Json* part_list(Json& doc, std::string_view key) {
    const auto it = doc.find(key);
    return it != doc.end() && it->is_array() ? &*it : nullptr;
}

std::string kept_mark(const Json& e) {
    return KEPT + util::json::dump(e);
}

bool unchanged(const Json& before, const std::string& after) {
    return before.is_string() ? before.get_ref<const std::string&>() == after
                              : kept_mark(before) == after;
}

// Brings a user row of an old file to the current block layout through the
// liveset standardisation. Only the blocks it completes change; every other
// member and every entry it leaves in place stays as the file has it.
void standardize_row(Json& row, std::size_t r) {
    const tsl::LivesetBlockTable& table = tsl::blocks();
    tsl::ParamSet ps;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!table.contains(it.key()) || !truthy(*it)) continue;
        if (!it->is_array()) throw BackupError(detail::invalid_at("userPatch", r, it.key()));
        std::vector<std::string> texts;
        texts.reserve(it->size());
        for (const Json& e : *it)
            texts.push_back(e.is_string() ? e.get<std::string>() : kept_mark(e));
        ps.insert_or_assign(it.key(), std::move(texts));
    }
    tsl::standardize_model(ps);
    for (auto& [name, texts] : ps) {
        const auto it = row.find(name);
        if (it == row.end() || !truthy(*it)) {
            row[name] = std::move(texts);
            continue;
        }
        Json& list = *it;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i >= list.size())
                list.push_back(texts[i]);
            else if (!unchanged(list[i], texts[i]))
                list[i] = texts[i];
        }
    }
}

std::string document_text(const Json& doc, std::span<const std::string_view> parts) {
    std::string out = "{";
    for (std::string_view key : parts) {
        if (!doc.is_object()) break;
        const auto it = doc.find(key);
        if (it == doc.end()) continue;
        out += tsl::dumps(Json(key));
        out += ':';
        out += tsl::dumps(*it);
        out += ',';
    }
    out += "\"formatRev\":" + tsl::dumps(Json(FORMAT_REV));
    out += ",\"device\":" + tsl::dumps(Json(DEVICE));
    out += '}';
    return out;
}

}  // namespace

Json _load(const fs::path& path) {
    std::string text;
    try {
        text = read_bytes(path);
    } catch (const fs::filesystem_error& e) {
        std::throw_with_nested(
            BackupError(std::string(INVALID) + e.code().message() + ": '" + path.string() + "'"));
    }
    if (!util::cp1252::is_strict_utf8(text))
        throw BackupError(std::string(INVALID) + "o texto não está em UTF-8.");
    if (text.starts_with(BOM))
        throw BackupError(std::string(INVALID) +
                          "o texto começa com uma marca BOM (U+FEFF), que não é JSON.");
    Json doc;
    try {
        doc = tsl::_parse_json(text);
    } catch (const tsl::TslError& e) {
        std::string_view what = e.what();
        if (what.starts_with(TSL_INVALID)) what.remove_prefix(TSL_INVALID.size());
        std::throw_with_nested(BackupError(std::string(INVALID) + std::string(what)));
    }
    if (!doc.is_object()) throw BackupError(std::string(NOT_AN_OBJECT));
    return doc;
}

void _cut_mst_delay(Json& row, std::string_view prefix) {
    if (!row.is_object()) return;
    const auto it = row.find(std::string(prefix) + "%mstDelay");
    if (it == row.end() || !it->is_array() || it->size() <= OLD_MST_DELAY) return;
    Json cut = Json::array();
    for (std::size_t i = 0; i < OLD_MST_DELAY; ++i) cut.push_back(std::move((*it)[i]));
    *it = std::move(cut);
}

Json load_alb(const fs::path& path) {
    Json doc = _load(path);
    check_kind(doc, ALB_REQUIRED, NOT_ALB);
    if (revision(doc["formatRev"]) >= CURRENT_REV) return doc;
    if (Json* rows = part_list(doc, "userPatch")) {
        for (std::size_t r = 0; r < rows->size(); ++r) {
            Json& row = (*rows)[r];
            _cut_mst_delay(row, "User_patch");
            if (row.is_object()) standardize_row(row, r);
        }
    }
    if (Json* rows = part_list(doc, "stompBoxPatch"))
        for (Json& row : *rows) _cut_mst_delay(row, "StompBox_patch");
    if (Json* rows = part_list(doc, "pedalBoardPatch"))
        for (Json& row : *rows) _cut_mst_delay(row, "PdlBd_patch");
    return doc;
}

Json load_stx(const fs::path& path) {
    Json doc = _load(path);
    check_kind(doc, STX_REQUIRED, NOT_STX);
    if (revision(doc["formatRev"]) >= CURRENT_REV) return doc;
    if (Json* rows = part_list(doc, "stompBoxPatch"))
        for (Json& row : *rows) _cut_mst_delay(row, "StompBox_patch");
    return doc;
}

fs::path save_alb(const fs::path& path, const Json& doc) {
    return params::spec::atomic_write_text(path, document_text(doc, ALB_PARTS));
}

fs::path save_stx(const fs::path& path, const Json& doc) {
    for (std::string_view key : STX_PARTS)
        if (!doc.is_object() || !doc.contains(key)) throw KeyError(std::string(key));
    return params::spec::atomic_write_text(path, document_text(doc, STX_PARTS));
}

std::string detail::extension(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

std::string kind_of(const fs::path& path) {
    const std::string ext = detail::extension(path);
    return ext == ALB || ext == STX ? ext : std::string("json");
}

}  // namespace zelvane::files::backup

// ALL DATA and STOMPBOX DATA between the unit and their documents, row by row
// through the memory tables, with progress and cancel between blocks.
//
// A write turns the whole document into its block writes before it sends the
// first one: a fault anywhere in a file then leaves the unit as it was,
// rather than half restored up to the faulty block.

#include <algorithm>
#include <span>

#include "device/session/gt1000.h"
#include "files/backup.h"
#include "files/backup_detail.h"
#include "params/models.h"

namespace zelvane::files::backup {

namespace {

using detail::BlockWrite;
using detail::invalid_at;
using detail::truthy;

using RowWrites = std::vector<BlockWrite>;

constexpr std::string_view SYSTEM = "system";
constexpr std::string_view USER_PATCH = "userPatch";
constexpr std::string_view STOMPBOX_PATCH = "stompBoxPatch";
constexpr std::string_view STOMPBOX_COMMON = "stompBoxCommon";
constexpr std::string_view PEDALBOARD_PATCH = "pedalBoardPatch";
constexpr int STOMPBOX_TOTAL = 2 * STOMPBOX_ROWS;

const Json& empty_row() {
    static const Json empty = Json::object();
    return empty;
}

const Json* member(const Json& doc, std::string_view key) {
    if (!doc.is_object()) return nullptr;
    const auto it = doc.find(key);
    return it == doc.end() ? nullptr : &*it;
}

// The document's list for a part, or none when it holds nothing there.
const Json* part_rows(const Json& doc, std::string_view key) {
    const Json* rows = member(doc, key);
    if (!rows || !truthy(*rows)) return nullptr;
    if (!rows->is_array()) throw BackupError(invalid_at(key));
    return rows;
}

// The bytes of one row's blocks that have data, cut to each block's size.
RowWrites plan_row(std::span<const BackupTableEntry> entries, const Json& row,
                   std::string_view part, std::optional<std::size_t> r) {
    RowWrites out;
    for (const BackupTableEntry& e : entries) {
        const auto it = row.find(e.name);
        if (it == row.end() || !truthy(*it)) continue;
        if (!it->is_array()) throw BackupError(invalid_at(part, r, e.name));
        std::vector<std::uint8_t> bytes;
        try {
            bytes = _bytes(*it);
        } catch (const ValueError&) {
            throw BackupError(invalid_at(part, r, e.name));
        }
        bytes.resize(std::min(bytes.size(), std::size_t(e.size)));
        out.push_back({e.addr, std::move(bytes)});
    }
    return out;
}

// A row of an ALL DATA part: null or empty counts as a row with no blocks.
const Json& all_data_row(const Json& row, std::string_view part, std::optional<std::size_t> r) {
    if (!truthy(row)) return empty_row();
    if (!row.is_object()) throw BackupError(invalid_at(part, r));
    return row;
}

// A STOMPBOX row as it is sent: each block the document's entries, then the
// block's initial bytes beyond them, cut to the block's size.
RowWrites plan_stompbox_row(const BackupTable& table, const Json& source, std::string_view part,
                            std::size_t r) {
    if (!source.is_object()) throw BackupError(invalid_at(part, r));
    RowWrites out;
    for (const BackupTableEntry& e : table) {
        const std::vector<std::uint8_t> init = stompbox_init(e.name);
        std::vector<std::uint8_t> bytes;
        std::size_t given = 0;
        if (const auto it = source.find(e.name); it != source.end() && truthy(*it)) {
            if (!it->is_array()) throw BackupError(invalid_at(part, r, e.name));
            given = it->size();
            try {
                bytes = detail::hex_entries(*it, std::size_t(e.size));
            } catch (const ValueError&) {
                throw BackupError(invalid_at(part, r, e.name));
            }
        }
        for (std::size_t i = given; i < init.size() && bytes.size() < std::size_t(e.size); ++i)
            bytes.push_back(init[i]);
        if (!bytes.empty()) out.push_back({e.addr, std::move(bytes)});
    }
    return out;
}

// "System_common" read from the unit holds 29 bytes; a document holds 49.
void complete_system_common(Json& system) {
    const auto it = system.find("System_common");
    if (it == system.end() || !it->is_array()) return;
    const std::size_t n = it->size();
    const std::size_t read = std::size_t(SYSTEM_BLOCKS[0].size);
    if (n < read || n >= std::size_t(SYSTEM_COMMON_FULL)) return;
    for (Json& h : detail::hex_json(std::span(SYSTEM_COMMON_TAIL).subspan(n - read)))
        it->push_back(std::move(h));
}

void add_format(Json& doc) {
    doc["formatRev"] = FORMAT_REV;
    doc["device"] = DEVICE;
}

}  // namespace

// ------------------------------------------------------------- the job ----

void detail::BackupJob::check() const {
    if (cancelled_ && cancelled_()) throw Cancelled();
}

Json detail::BackupJob::read(const BackupTable& table) const {
    Json row = Json::object();
    for (const BackupTableEntry& e : table) {
        check();
        row[e.name] = hex_json(dev_.request(e.addr, e.size));
    }
    return row;
}

void detail::BackupJob::write(const std::vector<BlockWrite>& blocks) const {
    for (const BlockWrite& b : blocks) {
        check();
        dev_.send_data(b.addr, b.bytes);
    }
}

std::string detail::invalid_at(std::string_view part, std::optional<std::size_t> row,
                               std::string_view block) {
    std::string out = "Arquivo inválido: " + std::string(part);
    if (row) out += ", linha " + std::to_string(*row + 1);
    if (!block.empty()) out += ", bloco " + std::string(block);
    return out + ".";
}

// ------------------------------------------------------------ ALL DATA ----

std::vector<DocPart> _parts() {
    std::vector<DocPart> out = {
        {USER_PATCH, params::address::USER_SLOTS, [](int r) { return user_table(r + 1); }},
        {STOMPBOX_PATCH, STOMPBOX_ROWS, [](int r) { return stompbox_table(r); }},
        {STOMPBOX_COMMON, STOMPBOX_ROWS, [](int r) { return names_table(r); }},
    };
    if (!params::models::is_core())
        out.push_back({PEDALBOARD_PATCH, 1, [](int) { return pedalboard_table(); }});
    return out;
}

Json read_all_data(device::GT1000& dev, const Progress& progress, const CancelCheck& cancelled) {
    const detail::BackupJob job(dev, progress, cancelled);
    const std::vector<DocPart> parts = _parts();
    int total = 1;
    for (const DocPart& p : parts) total += p.rows;

    Json doc = Json::object();
    Json system = job.read(system_table());
    complete_system_common(system);
    doc[SYSTEM] = std::move(system);
    int done = 1;
    job.report(done, total);
    for (const DocPart& p : parts) {
        Json& rows = doc[p.key] = Json::array();
        for (int r = 0; r < p.rows; ++r) {
            rows.push_back(job.read(p.table(r)));
            job.report(++done, total);
        }
    }
    add_format(doc);
    return doc;
}

void write_all_data(device::GT1000& dev, const Json& doc, const Progress& progress,
                    const CancelCheck& cancelled) {
    if (!doc.is_object()) throw BackupError("Arquivo inválido.");
    const detail::BackupJob job(dev, progress, cancelled);

    const Json* system_member = member(doc, SYSTEM);
    const Json& system =
        system_member ? all_data_row(*system_member, SYSTEM, std::nullopt) : empty_row();
    const BackupTable table = system_table();
    const RowWrites system_rest =
        plan_row(std::span(table).subspan(1), system, SYSTEM, std::nullopt);
    const RowWrites system_common =
        plan_row(std::span(table).first(1), system, SYSTEM, std::nullopt);

    std::vector<RowWrites> rows;
    for (const DocPart& p : _parts()) {
        const Json* list = part_rows(doc, p.key);
        if (!list) continue;
        const std::size_t n = std::min(std::size_t(p.rows), list->size());
        for (std::size_t r = 0; r < n; ++r) {
            const Json& row = all_data_row((*list)[r], p.key, r);
            rows.push_back(plan_row(p.table(int(r)), row, p.key, r));
        }
    }

    const int total = 2 + int(rows.size());
    job.write(system_rest);
    int done = 1;
    job.report(done, total);
    for (const RowWrites& row : rows) {
        job.write(row);
        job.report(++done, total);
    }
    // The unit takes the patch number from "System_common": sent last, once
    // everything else is in place.
    job.write(system_common);
    job.report(total, total);
}

// ------------------------------------------------------- STOMPBOX DATA ----

Json read_stompbox_data(device::GT1000& dev, const Progress& progress,
                        const CancelCheck& cancelled) {
    const detail::BackupJob job(dev, progress, cancelled);
    Json doc = {{STOMPBOX_PATCH, Json::array()}, {STOMPBOX_COMMON, Json::array()}};
    for (int r = 0; r < STOMPBOX_ROWS; ++r) {
        doc[STOMPBOX_PATCH].push_back(job.read(stompbox_table(r)));
        job.report(r + 1, STOMPBOX_TOTAL);
    }
    for (int r = 0; r < STOMPBOX_ROWS; ++r) {
        doc[STOMPBOX_COMMON].push_back(job.read(names_table(r)));
        job.report(STOMPBOX_ROWS + r + 1, STOMPBOX_TOTAL);
    }
    add_format(doc);
    return doc;
}

std::vector<std::uint8_t> write_stompbox_data(device::GT1000& dev, const Json& doc,
                                              const Progress& progress,
                                              const CancelCheck& cancelled) {
    if (!doc.is_object()) throw BackupError("Arquivo inválido.");
    const detail::BackupJob job(dev, progress, cancelled);
    struct StompPart {
        std::string_view key;
        BackupTable (*table)(int);
    };
    static constexpr std::array<StompPart, 2> PARTS = {{
        {STOMPBOX_PATCH, &stompbox_table},
        {STOMPBOX_COMMON, &names_table},
    }};

    std::vector<RowWrites> rows;
    rows.reserve(STOMPBOX_TOTAL);
    for (const StompPart& p : PARTS) {
        const Json* list = part_rows(doc, p.key);
        for (std::size_t r = 0; r < std::size_t(STOMPBOX_ROWS); ++r) {
            const Json& source = list && r < list->size() ? (*list)[r] : empty_row();
            rows.push_back(plan_stompbox_row(p.table(int(r)), source, p.key, r));
        }
    }

    int k = 0;
    for (const RowWrites& row : rows) {
        job.write(row);
        job.report(++k, STOMPBOX_TOTAL);
    }
    // The unit has taken every write once it answers a read.
    return dev.request(params::address::SYSTEM_COMMON, 4);
}

}  // namespace zelvane::files::backup

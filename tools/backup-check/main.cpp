// backup-check FILE [--model ZI-1000VUVI]: loads an ALL DATA (.alb) or
// STOMPBOX DATA (.stx) backup, prints its kind, revision and rows, writes it
// into a simulated unit of the model, reads it back and names every block that
// did not come back as the file holds it.
//
// backup-check [--model ZI-1000VUVI]: fills a simulated unit with seeded
// bytes, takes ALL DATA and STOMPBOX DATA through read, save, load and write
// into a fresh unit, and compares what both units hold.
//
// Prints "roundtrip ok" when nothing differs. Exit status: 0 then, 1 when
// something differs, 2 when the file cannot be loaded or the arguments are
// wrong.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "files/backup.h"
#include "params/models.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;
namespace backup = files::backup;
using Bytes = std::vector<std::uint8_t>;

struct Unit {
    std::shared_ptr<device::GT1000Simulator> sim;
    std::unique_ptr<device::GT1000> dev;
};

Unit fresh_unit(const std::string& model) {
    Unit u;
    u.sim = std::make_shared<device::GT1000Simulator>(16, 256, false, model);
    u.dev = std::make_unique<device::GT1000>(std::make_shared<device::SimTransport>(u.sim), 0.5);
    return u;
}

// The parts of a document of `kind` with their tables, as the writers take
// them for the current model.
std::vector<backup::DocPart> parts_of(const std::string& kind) {
    if (kind == backup::STX)
        return {{"stompBoxPatch", backup::STOMPBOX_ROWS, &backup::stompbox_table},
                {"stompBoxCommon", backup::STOMPBOX_ROWS, &backup::names_table}};
    std::vector<backup::DocPart> parts = backup::_parts();
    parts.insert(parts.begin(), {"system", 1, [](int) { return backup::system_table(); }});
    return parts;
}

std::size_t rows_of(const Json& doc, std::string_view key) {
    const auto it = doc.find(key);
    if (it == doc.end()) return 0;
    return it->is_array() ? it->size() : it->is_object() ? 1 : 0;
}

const Json* row_at(const Json& doc, std::string_view key, std::size_t r) {
    const auto it = doc.find(key);
    if (it == doc.end()) return nullptr;
    if (it->is_object()) return r == 0 ? &*it : nullptr;
    if (!it->is_array() || r >= it->size() || !(*it)[r].is_object()) return nullptr;
    return &(*it)[r];
}

// The bytes a writer sends for one block of the document (none when it
// sends nothing there).
std::optional<Bytes> sent_bytes(const std::string& kind, const Json* row,
                                const backup::BackupTableEntry& e) {
    const Json* given = nullptr;
    if (row)
        if (const auto it = row->find(e.name); it != row->end() && !it->empty() && !it->is_null())
            given = &*it;
    Bytes out = given ? backup::_bytes(*given) : Bytes{};
    if (kind == backup::STX) {
        const Bytes init = backup::stompbox_init(e.name);
        for (std::size_t i = out.size(); i < init.size(); ++i) out.push_back(init[i]);
    } else if (!given) {
        return std::nullopt;
    }
    out.resize(std::min(out.size(), std::size_t(e.size)));
    return out;
}

int check_file(const fs::path& file, const std::string& model) {
    const std::string kind = backup::kind_of(file);
    if (kind != backup::ALB && kind != backup::STX) {
        std::fprintf(stderr, "%s: not an .alb or .stx file\n", file.c_str());
        return 2;
    }
    Json doc;
    try {
        doc = kind == backup::ALB ? backup::load_alb(file) : backup::load_stx(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), e.what());
        return 2;
    }
    std::printf("kind: %s\nrevision: %s\n", kind.c_str(),
                util::json::dump(doc["formatRev"]).c_str());
    for (const backup::DocPart& p : parts_of(kind))
        std::printf("%s: %zu rows\n", std::string(p.key).c_str(), rows_of(doc, p.key));

    Unit unit = fresh_unit(model);
    Json back;
    if (kind == backup::ALB) {
        backup::write_all_data(*unit.dev, doc);
        back = backup::read_all_data(*unit.dev);
    } else {
        backup::write_stompbox_data(*unit.dev, doc);
        back = backup::read_stompbox_data(*unit.dev);
    }

    std::size_t differ = 0;
    for (const backup::DocPart& p : parts_of(kind)) {
        const std::size_t rows = kind == backup::STX
                                     ? std::size_t(p.rows)
                                     : std::min(std::size_t(p.rows), rows_of(doc, p.key));
        for (std::size_t r = 0; r < rows; ++r) {
            const Json* row = row_at(doc, p.key, r);
            const Json* got = row_at(back, p.key, r);
            for (const backup::BackupTableEntry& e : p.table(int(r))) {
                const std::optional<Bytes> want = sent_bytes(kind, row, e);
                if (!want) continue;
                Bytes read =
                    got && got->contains(e.name) ? backup::_bytes((*got)[e.name]) : Bytes{};
                read.resize(std::min(read.size(), want->size()));
                if (read == *want) continue;
                ++differ;
                std::printf("differs: %s row %zu %s\n", std::string(p.key).c_str(), r + 1,
                            e.name.c_str());
            }
        }
    }
    if (differ) return 1;
    std::printf("roundtrip ok\n");
    return 0;
}

// Every block a backup reads, each row once.
std::vector<backup::BackupTable> every_table() {
    std::vector<backup::BackupTable> out = {backup::system_table(), backup::pedalboard_table()};
    for (int slot = 1; slot <= params::address::USER_SLOTS; ++slot)
        out.push_back(backup::user_table(slot));
    for (int r = 0; r < backup::STOMPBOX_ROWS; ++r) {
        out.push_back(backup::stompbox_table(r));
        out.push_back(backup::names_table(r));
    }
    return out;
}

int seeded_round_trip(const std::string& model) {
    Unit from = fresh_unit(model);
    std::mt19937 random(1000);
    for (const backup::BackupTable& table : every_table())
        for (const backup::BackupTableEntry& e : table) {
            Bytes bytes(std::size_t(e.size));
            for (std::uint8_t& b : bytes) b = std::uint8_t(random() % 128);
            from.sim->write(e.addr, bytes);
        }

    const fs::path dir =
        util::paths::temp_dir() / ("backup-check-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    Unit to = fresh_unit(model);
    try {
        const fs::path alb = backup::save_alb(dir / "all.alb", backup::read_all_data(*from.dev));
        const fs::path stx =
            backup::save_stx(dir / "stompbox.stx", backup::read_stompbox_data(*from.dev));
        backup::write_all_data(*to.dev, backup::load_alb(alb));
        backup::write_stompbox_data(*to.dev, backup::load_stx(stx));
    } catch (...) {
        fs::remove_all(dir);
        throw;
    }
    fs::remove_all(dir);

    const bool pedalboard = !params::models::is_core();
    std::size_t differ = 0;
    for (const backup::BackupTable& table : every_table())
        for (const backup::BackupTableEntry& e : table) {
            if (!pedalboard && e.name.starts_with("PdlBd_patch")) continue;
            if (from.sim->read(e.addr, e.size) == to.sim->read(e.addr, e.size)) continue;
            ++differ;
            std::printf("differs: %s at %lld\n", e.name.c_str(), static_cast<long long>(e.addr));
        }
    if (differ) return 1;
    std::printf("roundtrip ok\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string model = std::string(params::models::GT1000);
    std::optional<fs::path> file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            model = argv[++i];
        } else if (!arg.starts_with("--") && !file) {
            file = arg;
        } else {
            std::fprintf(stderr, "usage: backup-check [FILE.alb|FILE.stx] [--model ZI-1000VUVI]\n");
            return 2;
        }
    }
    try {
        params::models::set_current(model);
        return file ? check_file(*file, model) : seeded_round_trip(model);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup-check: %s\n", e.what());
        return 2;
    }
}

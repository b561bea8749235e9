// ALL DATA and STOMPBOX DATA files come from disk and from other software.
// Any bytes loaded as .alb and as .stx either load or fail with a value
// error. A loaded document written into the simulated unit sends every block
// it holds or, refused, nothing at all; saved and loaded again it gives back
// its known parts. Describing the file never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "device/link/simulator.h"
#include "device/link/transport.h"
#include "device/session/gt1000.h"
#include "files/backup.h"
#include "util/errors.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;
namespace backup = files::backup;
using Bytes = std::vector<std::uint8_t>;

class CountingLink : public device::SimTransport {
public:
    using SimTransport::SimTransport;
    void send(const device::SysexMessage& msg) override {
        ++sent;
        SimTransport::send(msg);
    }
    std::size_t sent = 0;
};

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("backup-files-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

bool truthy(const Json& v) {
    return !(v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_number() && v == 0) ||
             ((v.is_string() || v.is_array() || v.is_object()) && v.empty()));
}

const Json* find(const Json& obj, const std::string& key) {
    if (!obj.is_object()) return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The unit must hold, at each block, what the document gives for it.
void expect_block(const device::GT1000Simulator& sim, const backup::BackupTableEntry& e,
                  Bytes want) {
    want.resize(std::min(want.size(), std::size_t(e.size)));
    if (sim.read(e.addr, std::int64_t(want.size())) != want) std::abort();
}

void check_all_data(const device::GT1000Simulator& sim, const Json& doc) {
    const auto row_blocks = [&](const Json& row, const backup::BackupTable& table) {
        if (!truthy(row)) return;
        for (const auto& e : table)
            if (const Json* v = find(row, e.name); v && truthy(*v))
                expect_block(sim, e, backup::_bytes(*v));
    };
    if (const Json* system = find(doc, "system")) row_blocks(*system, backup::system_table());
    for (const backup::DocPart& p : backup::_parts()) {
        const Json* rows = find(doc, std::string(p.key));
        if (!rows || !truthy(*rows)) continue;
        for (std::size_t r = 0; r < rows->size() && r < std::size_t(p.rows); ++r)
            row_blocks((*rows)[r], p.table(int(r)));
    }
}

void check_stompbox_data(const device::GT1000Simulator& sim, const Json& doc) {
    const std::pair<const char*, backup::BackupTable (*)(int)> parts[] = {
        {"stompBoxPatch", &backup::stompbox_table}, {"stompBoxCommon", &backup::names_table}};
    for (const auto& [key, table] : parts) {
        const Json* rows = find(doc, key);
        for (int r = 0; r < backup::STOMPBOX_ROWS; ++r) {
            const Json* row = rows && truthy(*rows) && std::size_t(r) < rows->size()
                                  ? &(*rows)[std::size_t(r)]
                                  : nullptr;
            for (const auto& e : table(r)) {
                Bytes want;
                std::size_t given = 0;
                if (const Json* v = row ? find(*row, e.name) : nullptr; v && truthy(*v)) {
                    given = v->size();
                    Json head = Json::array();
                    for (std::size_t i = 0; i < v->size() && i < std::size_t(e.size); ++i)
                        head.push_back((*v)[i]);
                    want = backup::_bytes(head);
                }
                const Bytes init = backup::stompbox_init(e.name);
                for (std::size_t i = given; i < init.size(); ++i) want.push_back(init[i]);
                expect_block(sim, e, want);
            }
        }
    }
}

void round_trip(const Json& doc, bool alb) {
    const fs::path p = scratch() / (alb ? "again.alb" : "again.stx");
    alb ? backup::save_alb(p, doc) : backup::save_stx(p, doc);
    const Json again = alb ? backup::load_alb(p) : backup::load_stx(p);
    Json want = Json::object();
    for (const char* key :
         {"system", "userPatch", "stompBoxPatch", "stompBoxCommon", "pedalBoardPatch"})
        if (doc.contains(key) && (alb || std::string_view(key).starts_with("stompBox")))
            want[key] = doc[key];
    want["formatRev"] = backup::FORMAT_REV;
    want["device"] = backup::DEVICE;
    if (again != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A short block list keeps each write into the simulated unit quick.
    const fs::path data = util::paths::executable_path().parent_path() / ".." / ".." / "tests" /
                          "fixtures" / "backup";
    // For the life of the process.
    static const util::paths::ScopedDataDir folder(fs::weakly_canonical(data));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        const fs::path p = scratch() / "20250131_142501_000000_x.json";
        std::ofstream(p, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        (void)backup::describe(p);
    }
    for (const bool alb : {true, false}) {
        const fs::path p = scratch() / (alb ? "input.alb" : "input.stx");
        {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        }
        (void)backup::describe(p);
        Json doc;
        try {
            doc = alb ? backup::load_alb(p) : backup::load_stx(p);
        } catch (const ValueError&) {
            continue;
        }
        auto sim = std::make_shared<device::GT1000Simulator>();
        auto link = std::make_shared<CountingLink>(sim);
        device::GT1000 session(link, 0.01);
        try {
            if (alb)
                backup::write_all_data(session, doc);
            else
                backup::write_stompbox_data(session, doc);
        } catch (const backup::BackupError&) {
            if (link->sent != 0) std::abort();
            continue;
        }
        alb ? check_all_data(*sim, doc) : check_stompbox_data(*sim, doc);
        round_trip(doc, alb);
    }
    return 0;
}

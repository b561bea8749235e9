// tsl-check FILE: checks a liveset against the block table and checks that
// the program writes it back unchanged. Lists, per patch, the blocks the table
// does not know, the blocks missing and the blocks of another length; then
// writes the liveset to a temporary file, reads that again and names every
// patch that differs. Prints "roundtrip ok" when nothing does.
//
// Exit status: 0 when the round trip is exact, 1 when it is not, 2 when the
// file cannot be read as a liveset.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

#include "files/tsl.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

void list_layout(const files::tsl::Liveset& liveset) {
    const files::tsl::LivesetBlockTable& table = files::tsl::blocks();
    for (std::size_t r = 0; r < liveset.rows.size(); ++r) {
        const files::tsl::ParamSet& ps = liveset.rows[r].param_set;
        std::string unknown, missing, length;
        std::size_t n_unknown = 0, n_missing = 0, n_length = 0;
        for (const auto& [name, values] : ps) {
            const files::tsl::LivesetBlock* block = table.get(name);
            if (!block) {
                unknown += " " + name;
                ++n_unknown;
            } else if (values.size() != block->init.size()) {
                ++n_length;
                length += " " + name + "(" + std::to_string(values.size()) + "/" +
                          std::to_string(block->init.size()) + ")";
            }
        }
        for (const auto& [name, block] : table) {
            if (ps.contains(name)) continue;
            missing += " " + name;
            ++n_missing;
        }
        if (unknown.empty() && missing.empty() && length.empty()) continue;
        std::printf("patch %zu \"%s\":\n", r + 1, files::tsl::patch_name(ps).c_str());
        if (n_unknown) std::printf("  %zu unknown blocks:%s\n", n_unknown, unknown.c_str());
        if (n_missing) std::printf("  %zu missing blocks:%s\n", n_missing, missing.c_str());
        if (n_length)
            std::printf("  %zu of another length (have/table):%s\n", n_length, length.c_str());
    }
}

int round_trip(const fs::path& file) {
    const files::tsl::Liveset first = files::tsl::read_liveset_full(file);
    const fs::path tmp =
        util::paths::temp_dir() / ("tsl-check-" + std::to_string(std::random_device{}()) + ".tsl");
    files::tsl::write_liveset(tmp, first.name, first.rows, first.extra);
    files::tsl::Liveset again;
    try {
        again = files::tsl::read_liveset_full(tmp);
    } catch (...) {
        fs::remove(tmp);
        throw;
    }
    fs::remove(tmp);
    bool same = true;
    if (again.name != first.name) {
        std::printf("liveset name differs\n");
        same = false;
    }
    if (again.extra != first.extra) {
        std::printf("extra lists differ\n");
        same = false;
    }
    if (again.rows.size() != first.rows.size()) {
        std::printf("patch count differs: %zu, then %zu\n", first.rows.size(), again.rows.size());
        same = false;
    }
    for (std::size_t r = 0; r < first.rows.size() && r < again.rows.size(); ++r) {
        if (first.rows[r] == again.rows[r]) continue;
        std::printf("patch %zu differs after the round trip\n", r + 1);
        same = false;
    }
    if (same) std::printf("roundtrip ok\n");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tsl-check FILE.tsl\n");
        return 2;
    }
    const fs::path file = argv[1];
    try {
        const files::tsl::Liveset as_read = files::tsl::_read_rows_for_patches(file);
        std::printf("%zu patches\n", as_read.rows.size());
        std::fflush(stdout);
        list_layout(as_read);
        return round_trip(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-check: %s\n", e.what());
        return 2;
    }
}

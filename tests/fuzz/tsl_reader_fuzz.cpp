// Liveset files come from anywhere: any bytes must either read as a liveset
// or fail with the reader's own errors, and whatever reads must come back the
// same after being written out and read again. The liveset's own JSON reader
// must also agree with the general one on every valid UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "files/tsl.h"
#include "util/cp1252.h"
#include "util/errors.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

// The block table of the source tree: the fuzz executables live in
// build-fuzz/fuzz/ without a data folder beside them.
std::optional<fs::path> source_data() {
    const fs::path exe = util::paths::executable_path();
    const fs::path data = exe.parent_path().parent_path().parent_path() / "data";
    if (fs::exists(data / "tsl_blocks.json")) return data;
    return std::nullopt;
}

void use_source_data() {
    // For the life of the process.
    static const util::paths::ScopedDataDir folder(source_data());
}

const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("tsl-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void compare_readers(std::string_view text) {
    if (!util::cp1252::is_strict_utf8(text) || text.rfind("\xEF\xBB\xBF", 0) == 0) return;
    Json general;
    bool general_ok = true;
    try {
        general = Json::parse(text);
    } catch (const Json::exception&) {
        general_ok = false;
    }
    try {
        const Json own = files::tsl::_parse_json(text);
        if (!general_ok || !(own == general)) std::abort();
    } catch (const files::tsl::TslError& e) {
        // Only the nesting limit is the liveset reader's own.
        if (general_ok && std::string(e.what()).find("aninhados") == std::string::npos)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    compare_readers(std::string_view(reinterpret_cast<const char*>(data), size));
    const fs::path in = scratch() / "in.tsl";
    const fs::path out = scratch() / "out.tsl";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    use_source_data();
    files::tsl::Liveset first;
    try {
        first = files::tsl::_read_rows_for_patches(in);
    } catch (const ValueError&) {  // TslError included
        return 0;
    }
    files::tsl::write_liveset(out, first.name, first.rows);
    const files::tsl::Liveset again = files::tsl::_read_rows_for_patches(out);
    if (!(again.name == first.name) || !(again.rows == first.rows)) std::abort();
    for (const auto& row : first.rows) (void)files::tsl::patch_name(row.param_set);

    // The library's reader completes the same rows; its own round trip is
    // exact too.
    files::tsl::Liveset full;
    try {
        full = files::tsl::read_liveset_full(in);
    } catch (const ValueError&) {  // an unreadable "formatRev"
        return 0;
    }
    if (full.rows.size() != first.rows.size()) std::abort();
    // It builds its rows in the table's layout as it parses: each must be the
    // completion of the row as the patch-level reader gives it.
    for (std::size_t r = 0; r < full.rows.size(); ++r)
        if (!(full.rows[r].memo == first.rows[r].memo) ||
            !(full.rows[r].param_set == files::tsl::full_param_set(first.rows[r].param_set)))
            std::abort();
    files::tsl::write_liveset(out, full.name, full.rows, full.extra);
    const files::tsl::Liveset full_again = files::tsl::read_liveset_full(out);
    if (!(full_again.rows == full.rows) || full_again.extra != full.extra) std::abort();
    return 0;
}

// The model marks, the system block table, the section tables, the greying
// rules, the screen cases, the number-pad dials and the assign targets are data files: any bytes
// in them must either give a table or fail with the program's own errors (or
// the JSON reader's file error), never crash. The rules and cases resolve
// their addresses in the index of the real DATA folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "params/address.h"
#include "params/models.h"
#include "ui/logic/assign_model.h"
#include "ui/logic/disable_rules.h"
#include "ui/logic/numpad.h"
#include "ui/logic/screen_layout.h"
#include "util/errors.h"
#include "util/json.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

const fs::path& folder() {
    static const fs::path dir = [] {
        const fs::path d =
            fs::temp_directory_path() / ("zelvane-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d / "specs");
        for (const char* s : {"Patch.json", "Patch2.json", "Patch3.json"})
            std::ofstream(d / "specs" / s) << "{}";
        return d;
    }();
    return dir;
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

template <class F>
void expect_own_errors(F&& f) {
    try {
        f();
    } catch (const ValueError&) {
    } catch (const KeyError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path& dir = folder();

    put(dir / "model_marks.json", text);
    expect_own_errors([&] { (void)params::models::read_marks(dir); });

    put(dir / "system_blocks.json", text);
    const params::address::SystemBlockTable none;
    expect_own_errors([&] { (void)params::address::build_system_blocks(dir); });

    put(dir / "specs" / "Patch2.json", text);
    expect_own_errors([&] { (void)params::address::build_locations(dir, none); });
    put(dir / "specs" / "Patch2.json", "{}");

    expect_own_errors([&] { (void)ui::disable_rules::read_rules(util::json::parse(text)); });
    expect_own_errors([&] { (void)ui::screen_layout::read_screens(util::json::parse(text)); });
    put(dir / "numpad_dials.json", text);
    expect_own_errors([&] { (void)ui::numpad::read_table(dir); });
    expect_own_errors([&] { (void)ui::ctl_exp::parse_catalogue(text); });
    return 0;
}

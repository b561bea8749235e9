// Patches and AI replies are outside input: any JSON must be checked, made
// canonical and converted value by value without a crash, failing only with
// the program's own value errors.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "params/address.h"
#include "params/display.h"
#include "params/models.h"
#include "params/spec.h"
#include "params/validate.h"
#include "util/errors.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace zelvane;

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A small DATA folder with each kind of value: labels, ranges, quantities,
// screen texts, knob ranges, assigns, a system block and a section table.
void use_small_data() {
    const fs::path d =
        fs::temp_directory_path() / ("zelvane-fuzz-patch-" + std::to_string(::getpid()));
    fs::create_directories(d / "specs");
    put(d / "overrides.json", "{}");
    put(d / "system_blocks.json", R"j({"SysControl": [1000, 1, 0]})j");
    put(d / "specs/Patch.json", R"j({"fx1": {"table": "PatchFx", "address": [15, 0]},
        "rev": {"table": "PatchReverb", "address": [2, 0]},
        "mst": {"table": "PatchMstDelay", "address": [13, 0]},
        "dly": {"table": "PatchDelay", "address": [12, 0]}})j");
    put(d / "specs/Patch2.json", "{}");
    put(d / "specs/Patch3.json", "{}");
    put(d / "specs/PatchFx.json",
        R"j({"SW": {"offset": [0, 0], "value_range": [0, 1], "values": {"OFF": 0, "ON": 1}},
        "TYPE": {"offset": [0, 1], "value_range": [0, 40], "values": {"C(Am)": 0, "HALL": 1}}})j");
    put(d / "specs/PatchReverb.json",
        R"j({"TIME": {"offset": [0, 0], "value_range": [0, 99], "values": {"0.1s-10.0s": 0}},
        "CUT": {"offset": [0, 1], "value_range": [0, 3], "values": {"100Hz": 0, "1.6kHz": 1, "4.00kHz": 2, "FLAT": 3}},
        "RATE": {"offset": [0, 2], "value_range": [0, 200]}})j");
    put(d / "specs/PatchDelay.json",
        R"j({"TIME": {"offset": [0, 0], "bytes": 4, "value_range": [1, 2001], "values": {"1ms-2000ms": 1, "1/16": 2001}}})j");
    put(d / "specs/PatchMstDelay.json",
        R"j({"TIME": {"offset": [0, 0], "bytes": 4, "value_range": [1, 4018]}})j");
    put(d / "specs/PatchAssign.json",
        R"j({"SOURCE": {"offset": [0, 0], "value_range": [0, 2], "values": {"CTL1": 0, "CTL6": 1, "CURRENT NUMBER": 2}},
        "MIDI PC#": {"offset": [0, 1], "value_range": [0, 127]}})j");
    put(d / "specs/SysControl.json",
        R"j({"X PREFERENCE": {"offset": [0, 0], "value_range": [0, 1]}})j");
    put(d / "value_texts.json",
        R"j({"33554688": {"0": "0.1 s", "1": "+ 0.2s"}, "33556224": {"2001": "1/16 note"}})j");
    put(d / "screens.json", R"j({"s": [{"items": [[33554690, "RATE", "knob", 0, 100]]}]})j");
    put(d / "model_marks.json",
        R"j({"fields": {"PatchFx": {"TYPE": "gt1000"}}, "values": {}, "knob_items": {"gt1000": [], "core": []}})j");
    // For the life of the process.
    static const util::paths::ScopedDataDir folder(d);
    params::display::set_screen_log_hook(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (use_small_data(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json doc;
    try {
        doc = util::json::parse(text, "fuzz");
    } catch (const ValueError&) {
        doc = Json(text);
    }
    (void)params::validate::validate_patch(doc);
    (void)params::validate::validate_patch(Json{{"blocks", {{"PatchReverb", {{"TIME", doc}}}}}});
    (void)params::validate::model_issues(doc, "ZI-1000VUVI");
    try {
        (void)params::spec::canonical_blocks(doc);
    } catch (const ValueError&) {
    }
    const params::spec::ParamDatabase& db = params::spec::load_spec();
    for (const auto& [block, params] : db)
        for (const auto& [name, entry] : params) {
            if (!entry.value_range) continue;
            try {
                (void)params::validate::to_raw(entry, doc);
            } catch (const ValueError&) {
            }
        }
    (void)params::validate::_suggest(text, {"OFF", "ON", text});
    return 0;
}

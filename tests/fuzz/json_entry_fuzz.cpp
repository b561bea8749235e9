// Data files are outside input: any bytes must either parse into a parameter
// entry or fail with the program's own errors, and the label readers must
// accept any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "params/display.h"
#include "params/spec.h"
#include "util/errors.h"
#include "util/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using namespace zelvane;
    try {
        const Json doc = util::json::parse(text, "fuzz");
        if (doc.is_object()) {
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                try {
                    params::spec::ParamEntry e =
                        params::spec::ParamEntry::from_json(it.value(), it.key());
                    (void)params::display::repair_sequence(e);
                    (void)util::json::dump(e.to_json(), util::json::Style::indented(2));
                } catch (const ValueError&) {
                }
            }
        }
        (void)util::json::dump(doc, util::json::Style::compact(true));
    } catch (const ValueError&) {
    }
    (void)params::display::parse_qty(text);
    (void)params::display::parse_range(text);
    try {
        (void)params::display::_count(text);
    } catch (const ValueError&) {
        // A range too wide to count ("0-99999999999999999999") is refused.
    }
    return 0;
}

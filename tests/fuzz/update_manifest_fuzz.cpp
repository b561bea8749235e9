// A manifest body is outside input: any bytes must come out of the fetch's
// reading and judgement as null, an offer whose installer address is allowed,
// an up-to-date form that offers nothing, or the one error of an entry table
// that is not a map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/updater.h"
#include "services/updater_detail.h"
#include "util/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvane;
    using namespace zelvane::services::updater;
    // Judged as on a Mac with Apple silicon, so every branch is reachable here.
    static ScopedTestSeams* seams = [] {
        auto* s = new ScopedTestSeams;
        s->platform({"mac", "arm64"});
        s->endpoints({"https://a.invalid/update.json", {}});
        return s;
    }();
    (void)seams;
    const std::string_view body(reinterpret_cast<const char*>(data),
                                std::min<std::size_t>(size, READ_LIMIT));
    const std::optional<Json> m = detail::strict_json(body);
    if (!m) return 0;
    try {
        const std::optional<Json> judged = detail::judge_manifest(*m);
        if (!judged) return 0;
        const Json& url = (*judged)["url"];
        if (!url.is_string()) std::abort();
        if (url.get<std::string>().empty()) {
            // Nothing to download is only ever said of a version not newer.
            if (newer((*judged)["version"])) std::abort();
        } else if (!_allowed(url.get<std::string>())) {
            std::abort();
        }
        (void)notes(*judged, "en");
        (void)version_line("1.0.2", version_info(judged, "1.0.2"));
    } catch (const ValueError&) {
        // The entry table of this system is neither empty nor a map.
        const Json mac = detail::member(*m, "mac");
        if (!detail::truthy(mac) || mac.is_object()) std::abort();
    }
    return 0;
}

// Texts that reach the error log and the reports come from anywhere: masking
// and the short reasons must take any bytes, and no vendor key may survive
// scrubbing with more than the six characters its mask shows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "services/credstore.h"
#include "services/errlog.h"

namespace {

struct TslError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvane::services;
    static const bool clean = [] {
        ::unsetenv("ANTHROPIC_API_KEY");
        ::unsetenv("OPENAI_API_KEY");
        return true;
    }();
    (void)clean;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string scrubbed = credstore::scrub(text);
    const std::string_view prefix = credstore::KEY_PREFIX;
    for (std::size_t at = scrubbed.find(prefix); at != std::string::npos;
         at = scrubbed.find(prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < scrubbed.size() && key_char(scrubbed[end])) ++end;
        if (end - at - prefix.size() > 6) std::abort();
    }
    (void)credstore::mask(text);
    (void)credstore::scrub(text, text);
    (void)errlog::_reason(TslError(text));
    return 0;
}

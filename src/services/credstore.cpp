#include "services/credstore.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace zelvane::services {
namespace {

// Vault errors carry no system code; their text is the message itself.
class VaultCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "vault"; }
    std::string message(int) const override { return {}; }
};

const std::error_category& vault_category() {
    static const VaultCategory category;
    return category;
}

}  // namespace

VaultError::VaultError(std::string message)
    : std::system_error(std::error_code(0, vault_category()), message),
      message_(std::move(message)) {}

namespace credstore {
namespace {

constexpr std::string_view BLANKS = " \t\n\v\f\r";
constexpr std::string_view BULLET = "\u2022";

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(BLANKS) - first + 1);
}

// Byte offsets of each character's start (plus the end), so that lengths and
// cuts count characters as the user sees them. A stray byte counts as one.
std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (!s.empty() && starts.empty()) starts.push_back(0);
    starts.push_back(s.size());
    return starts;
}

bool key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
}

std::optional<std::string> env_value(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::string target_or_default(std::optional<std::string_view> target) {
    return std::string(target && !target->empty() ? *target : TARGET);
}

std::mutex g_vault_mutex;
Vault* g_vault_override = nullptr;

Vault& vault() {
    {
        std::lock_guard lock(g_vault_mutex);
        if (g_vault_override != nullptr) return *g_vault_override;
    }
    static const std::unique_ptr<Vault> real = platform_vault();
    return *real;
}

}  // namespace

std::string mask(std::string_view key) {
    key = trim(key);
    if (key.empty()) return {};
    const std::vector<std::size_t> starts = char_starts(key);
    const std::size_t n = starts.size() - 1;
    std::string out;
    if (n <= 12) {
        for (std::size_t i = 0; i < n; ++i) out += BULLET;
        return out;
    }
    const std::size_t head = key.starts_with(KEY_PREFIX) ? KEY_PREFIX.size() + 6 : 4;
    out.append(key.substr(0, starts[head]));
    for (int i = 0; i < 8; ++i) out += BULLET;
    out.append(key.substr(starts[n - 4]));
    return out;
}

std::string scrub(std::string_view text, std::optional<std::string_view> extra) {
    // Vendor keys first: the prefix and at least six key characters, as many
    // as follow.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t found = text.find(KEY_PREFIX, pos);
        if (found == std::string_view::npos) break;
        std::size_t end = found + KEY_PREFIX.size();
        while (end < text.size() && key_char(text[end])) ++end;
        if (end - found - KEY_PREFIX.size() >= 6) {
            out.append(text.substr(pos, found - pos));
            out += mask(text.substr(found, end - found));
            pos = end;
        } else {
            out.append(text.substr(pos, found + 1 - pos));
            pos = found + 1;
        }
    }
    out.append(text.substr(pos));

    std::vector<std::string> values;
    if (extra) values.emplace_back(*extra);
    for (std::string_view name : {ENV, OPENAI_ENV})
        if (auto v = env_value(name)) values.push_back(std::move(*v));
    for (const std::string& v : values)
        if (char_starts(v).size() - 1 > 8) replace_all(out, v, mask(v));
    return out;
}

bool available() {
    return vault().available();
}

std::optional<std::string> read(std::optional<std::string_view> target) {
    Vault& v = vault();
    if (!v.available()) return std::nullopt;
    const std::optional<std::string> stored = v.read(target_or_default(target));
    if (!stored) return std::nullopt;
    const std::string_view key = trim(*stored);
    if (key.empty()) return std::nullopt;
    return std::string(key);
}

void write(std::string_view key, std::optional<std::string_view> target, std::string_view comment) {
    Vault& v = vault();
    if (!v.available()) throw VaultError(std::string(SRC_VAULT) + " indisponível");
    v.write(target_or_default(target), std::string(trim(key)), std::string(comment));
}

bool delete_(std::optional<std::string_view> target) {
    Vault& v = vault();
    if (!v.available()) return false;
    return v.remove(target_or_default(target));
}

std::optional<FoundKey> get_key(std::optional<std::string_view> target) {
    if (auto key = read(target)) return FoundKey{std::move(*key), SRC_VAULT};
    const std::string env = env_value(ENV).value_or(std::string());
    if (const std::string_view key = trim(env); !key.empty())
        return FoundKey{std::string(key), SRC_ENV};
    return std::nullopt;
}

ScopedVaultForTests::ScopedVaultForTests(Vault& vault) {
    std::lock_guard lock(g_vault_mutex);
    previous_ = std::exchange(g_vault_override, &vault);
}

ScopedVaultForTests::~ScopedVaultForTests() {
    std::lock_guard lock(g_vault_mutex);
    g_vault_override = previous_;
}

}  // namespace credstore
}  // namespace zelvane::services

#pragma once

// The user's key for the language-model service: kept in the operating
// system's credential vault (never in a file of ours), read back with the
// environment variable as the second source, removed, and masked in any text
// before that text is logged or sent. No state of its own: the vault and the
// environment are the only stores, and each call reaches them anew.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zelvane::services {

// A vault that refused or cannot do what was asked; the message is the
// Portuguese text for the user. It carries no system code of its own.
class VaultError : public std::system_error {
public:
    explicit VaultError(std::string message);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The vault did not answer within credstore::BOUND; a failure of its own kind,
// not a refusal.
class VaultTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system's credential vault behind one small interface: the keychain on
// macOS, the Credential Manager on Windows, the Secret Service elsewhere.
// Targets are never empty and keys arrive trimmed. Every call may raise
// VaultTimeout when the vault stays silent.
class Vault {
public:
    virtual ~Vault() = default;
    // Whether the vault can be used now.
    virtual bool available() = 0;
    // The stored key (as stored), or none when nothing is stored.
    virtual std::optional<std::string> read(const std::string& target) = 0;
    // Stores or replaces the key; a refusal raises VaultError.
    virtual void write(const std::string& target, const std::string& key,
                       const std::string& comment) = 0;
    // True when a stored key was removed; a refusal other than "nothing
    // there" raises VaultError.
    virtual bool remove(const std::string& target) = 0;
};

namespace credstore {

inline constexpr std::string_view TARGET = "ZELVANE/AnthropicAPIKey";
// The account of the stored item (the Windows credential's user name).
inline constexpr std::string_view MAC_ACCOUNT = "ZELVANE";
inline constexpr std::string_view ENV = "ANTHROPIC_API_KEY";
// The other provider's variable: its value is masked in texts too.
inline constexpr std::string_view OPENAI_ENV = "OPENAI_API_KEY";
inline constexpr std::string_view DEFAULT_COMMENT = "Zelvane - chave da API do Claude";
// What the model vendor's keys begin with.
inline constexpr std::string_view KEY_PREFIX = "sk-ant-";

// The source label of a key from the vault, in the running system's words.
#if defined(__APPLE__)
inline constexpr std::string_view SRC_VAULT = "Chaves do macOS";
#elif defined(_WIN32)
inline constexpr std::string_view SRC_VAULT = "Cofre de Credenciais do Windows";
#else
inline constexpr std::string_view SRC_VAULT = "Chaveiro do sistema";
#endif
inline constexpr std::string_view SRC_ENV = "variável de ambiente ANTHROPIC_API_KEY";

// How long a vault may take to answer one call.
inline constexpr std::chrono::milliseconds BOUND{15000};

// A display form of a key that shows only its ends: "" for an empty key; one
// "•" per character up to 12 characters; otherwise the head (13 characters
// for a vendor key, else 4), eight bullets and the last 4 characters.
std::string mask(std::string_view key);

// `text` with every key masked: whatever looks like a vendor key, then every
// occurrence of `extra` and of the current values of ANTHROPIC_API_KEY and
// OPENAI_API_KEY when longer than 8 characters. Needs no vault; never fails.
std::string scrub(std::string_view text, std::optional<std::string_view> extra = std::nullopt);

// Whether the vault can be used now.
bool available();

// The key stored under `target` (TARGET when absent or empty), trimmed; none
// when the vault is unavailable or holds no non-empty key there.
std::optional<std::string> read(std::optional<std::string_view> target = std::nullopt);

// Stores `key` trimmed under `target`, replacing what was there. An
// unavailable vault raises VaultError(SRC_VAULT + " indisponível"); a
// refusal raises VaultError with the vault's own text.
void write(std::string_view key, std::optional<std::string_view> target = std::nullopt,
           std::string_view comment = DEFAULT_COMMENT);

// True when a stored key was removed; false when the vault is unavailable or
// nothing was there.
bool delete_(std::optional<std::string_view> target = std::nullopt);

// The key to use and where it came from: the vault's key with SRC_VAULT, else
// the environment's (trimmed, blanks count as none) with SRC_ENV, else none.
struct FoundKey {
    std::string key;
    std::string_view source;
};
std::optional<FoundKey> get_key(std::optional<std::string_view> target = std::nullopt);

// The build platform's vault, each call bounded by `bound`.
std::unique_ptr<Vault> platform_vault(std::chrono::milliseconds bound = BOUND);

// Test seam: while alive, every call above uses `vault`.
class ScopedVaultForTests {
public:
    explicit ScopedVaultForTests(Vault& vault);
    ~ScopedVaultForTests();
    ScopedVaultForTests(const ScopedVaultForTests&) = delete;
    ScopedVaultForTests& operator=(const ScopedVaultForTests&) = delete;

private:
    Vault* previous_;
};

}  // namespace credstore
}  // namespace zelvane::services

// The vault on Windows: the Credential Manager, one generic credential per
// target whose blob is the key in UTF-16 little-endian without a terminator.

#if defined(_WIN32)

#include <windows.h>

#include <wincred.h>

#include <string>
#include <vector>

#include "services/credstore.h"
#include "util/errors.h"

// The record's type and persistence and the "no such credential" code are the
// system's own names; the stored records depend on these values.
static_assert(CRED_TYPE_GENERIC == 1);
static_assert(CRED_PERSIST_LOCAL_MACHINE == 2);
static_assert(ERROR_NOT_FOUND == 1168);

namespace zelvane::services::credstore {
namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

// Fails on a blob that is not valid UTF-16.
std::string narrow_blob(const BYTE* blob, DWORD size) {
    if (size % 2 != 0) throw ValueError("chave do cofre com tamanho impar");
    std::wstring w(size / 2, L'\0');
    for (DWORD i = 0; i < size / 2; ++i) w[i] = wchar_t(blob[2 * i] | (blob[2 * i + 1] << 8));
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), int(w.size()),
                                      nullptr, 0, nullptr, nullptr);
    if (n <= 0) throw ValueError("chave do cofre nao e UTF-16 valido");
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w.data(), int(w.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

class CredentialManagerVault : public Vault {
public:
    // Part of the system: always there.
    bool available() override { return true; }

    std::optional<std::string> read(const std::string& target) override {
        PCREDENTIALW cred = nullptr;
        if (!CredReadW(widen(target).c_str(), CRED_TYPE_GENERIC, 0, &cred)) return std::nullopt;
        struct Release {
            PCREDENTIALW c;
            ~Release() { CredFree(c); }
        } release{cred};
        std::string key = narrow_blob(cred->CredentialBlob, cred->CredentialBlobSize);
        if (key.empty()) return std::nullopt;
        return key;
    }

    void write(const std::string& target, const std::string& key,
               const std::string& comment) override {
        std::wstring wtarget = widen(target), wcomment = widen(comment),
                     wuser = widen(std::string(MAC_ACCOUNT));
        std::vector<BYTE> blob;
        for (wchar_t c : widen(key)) {
            blob.push_back(BYTE(c & 0xFF));
            blob.push_back(BYTE((c >> 8) & 0xFF));
        }
        CREDENTIALW cred{};
        cred.Type = CRED_TYPE_GENERIC;
        cred.TargetName = wtarget.data();
        cred.Comment = wcomment.data();
        cred.CredentialBlobSize = DWORD(blob.size());
        cred.CredentialBlob = blob.data();
        cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
        cred.UserName = wuser.data();
        const BOOL ok = CredWriteW(&cred, 0);
        SecureZeroMemory(blob.data(), blob.size());
        if (!ok)
            throw VaultError("CredWriteW falhou (erro " + std::to_string(GetLastError()) + ")");
    }

    bool remove(const std::string& target) override {
        if (CredDeleteW(widen(target).c_str(), CRED_TYPE_GENERIC, 0)) return true;
        const DWORD error = GetLastError();
        if (error == DWORD(ERROR_NOT_FOUND)) return false;
        throw VaultError("CredDeleteW falhou (erro " + std::to_string(error) + ")");
    }
};

}  // namespace

std::unique_ptr<Vault> platform_vault(std::chrono::milliseconds) {
    return std::make_unique<CredentialManagerVault>();
}

}  // namespace zelvane::services::credstore

#endif

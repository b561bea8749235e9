// The vault on macOS: the login keychain. Reads and removals go through the
// system's `security` command; a write goes through the keychain's
// programming interface, so that the key never stands on a command line.

#if defined(__APPLE__)

#include <cerrno>

#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "services/credstore.h"

namespace zelvane::services::credstore {
namespace {

// Releases a Core Foundation object at scope end.
template <class T>
struct CfRef {
    T ref;
    explicit CfRef(T r) : ref(r) {}
    ~CfRef() {
        if (ref != nullptr) CFRelease(ref);
    }
    CfRef(const CfRef&) = delete;
    CfRef& operator=(const CfRef&) = delete;
};

CFStringRef cf_text(const std::string& s) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()),
                                   CFIndex(s.size()), kCFStringEncodingUTF8, false);
}

class KeychainVault : public Vault {
public:
    explicit KeychainVault(std::chrono::milliseconds bound) : bound_(bound) {}

    // The keychain is usable where its command is found; looked up every time.
    bool available() override { return !QStandardPaths::findExecutable("security").isEmpty(); }

    std::optional<std::string> read(const std::string& target) override {
        const auto [code, out] = security(
            {"find-generic-password", "-s", q(target), "-a", q(std::string(MAC_ACCOUNT)), "-w"});
        if (code != 0 || out.empty()) return std::nullopt;
        return out;
    }

    void write(const std::string& target, const std::string& key,
               const std::string& comment) override {
        CfRef service(cf_text(target));
        CfRef account(cf_text(std::string(MAC_ACCOUNT)));
        CfRef label(cf_text(comment));
        CfRef data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(key.data()), CFIndex(key.size())));
        const void* query_keys[] = {kSecClass, kSecAttrService, kSecAttrAccount};
        const void* query_values[] = {kSecClassGenericPassword, service.ref, account.ref};
        CfRef query(CFDictionaryCreate(nullptr, query_keys, query_values, 3,
                                       &kCFTypeDictionaryKeyCallBacks,
                                       &kCFTypeDictionaryValueCallBacks));
        const void* change_keys[] = {kSecAttrLabel, kSecValueData};
        const void* change_values[] = {label.ref, data.ref};
        CfRef change(CFDictionaryCreate(nullptr, change_keys, change_values, 2,
                                        &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks));
        // An item of the same service and account is updated in place.
        OSStatus status = SecItemUpdate(query.ref, change.ref);
        if (status == errSecItemNotFound) {
            const void* add_keys[] = {kSecClass, kSecAttrService, kSecAttrAccount, kSecAttrLabel,
                                      kSecValueData};
            const void* add_values[] = {kSecClassGenericPassword, service.ref, account.ref,
                                        label.ref, data.ref};
            CfRef add(CFDictionaryCreate(nullptr, add_keys, add_values, 5,
                                         &kCFTypeDictionaryKeyCallBacks,
                                         &kCFTypeDictionaryValueCallBacks));
            status = SecItemAdd(add.ref, nullptr);
        }
        if (status != errSecSuccess)
            throw VaultError("Keychain: não foi possível gravar (código " + std::to_string(status) +
                             ")");
    }

    bool remove(const std::string& target) override {
        return security(
                   {"delete-generic-password", "-s", q(target), "-a", q(std::string(MAC_ACCOUNT))})
                   .first == 0;
    }

private:
    static QString q(const std::string& s) { return QString::fromStdString(s); }

    // Runs `security` and returns its exit code and its trimmed output. A run
    // longer than the bound is stopped and raises VaultTimeout.
    std::pair<int, std::string> security(const QStringList& args) const {
        QProcess process;
        process.start("security", args);
        if (!process.waitForStarted(int(bound_.count())))
            throw std::system_error(std::error_code(ENOENT, std::generic_category()), "security");
        process.closeWriteChannel();
        if (!process.waitForFinished(int(bound_.count()))) {
            process.kill();
            process.waitForFinished(1000);
            throw VaultTimeout(std::string(SRC_VAULT) + " não respondeu a tempo.");
        }
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return {code, process.readAllStandardOutput().trimmed().toStdString()};
    }

    std::chrono::milliseconds bound_;
};

}  // namespace

std::unique_ptr<Vault> platform_vault(std::chrono::milliseconds bound) {
    return std::make_unique<KeychainVault>(bound);
}

}  // namespace zelvane::services::credstore

#endif

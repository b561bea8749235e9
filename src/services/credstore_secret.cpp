// The vault on systems other than macOS and Windows: the Secret Service of
// the desktop session (GNOME Keyring, KWallet), reached over the session bus
// through libsecret. Without one the vault is simply unavailable; the key is
// never kept in a file of ours instead.

#if !defined(_WIN32) && !defined(__APPLE__)

#include <condition_variable>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

#include "services/credstore.h"

namespace zelvane::services::credstore {
namespace {

constexpr const char* SECRETS_NAME = "org.freedesktop.secrets";
constexpr const char* SECRETS_PATH = "/org/freedesktop/secrets";

const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "org.zelvane.ModelServiceKey";
        // Items are found by their attributes alone.
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Cancels the calls that use it once `bound` has passed; a silent service
// then ends the call instead of holding the caller.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds bound) : cancellable_(g_cancellable_new()) {
        timer_ = std::thread([this, bound] {
            std::unique_lock lock(mutex_);
            if (!done_cv_.wait_for(lock, bound, [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        timer_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* get() const { return cancellable_; }

    // Raises VaultTimeout when `error` is the bound's doing.
    void check(const GError* error) const {
        if (g_cancellable_is_cancelled(cancellable_) ||
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT))
            throw VaultTimeout(std::string(SRC_VAULT) + " não respondeu a tempo.");
    }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread timer_;
};

class SecretServiceVault : public Vault {
public:
    explicit SecretServiceVault(std::chrono::milliseconds bound) : bound_(bound) {}

    bool available() override {
        Deadline deadline(bound_);
        GError* raw = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.get(), &raw);
        ErrorPtr error(raw);
        if (bus == nullptr) {
            deadline.check(error.get());
            return false;
        }
        // A session bus that goes away must not end the program.
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        raw = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, SECRETS_NAME, SECRETS_PATH, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NONE, int(bound_.count()), deadline.get(), &raw);
        error.reset(raw);
        g_object_unref(bus);
        if (reply != nullptr) {
            g_variant_unref(reply);
            return true;
        }
        deadline.check(error.get());
        return false;
    }

    std::optional<std::string> read(const std::string& target) override {
        Deadline deadline(bound_);
        GError* raw = nullptr;
        gchar* found =
            secret_password_lookup_sync(schema(), deadline.get(), &raw, "service", target.c_str(),
                                        "account", std::string(MAC_ACCOUNT).c_str(), nullptr);
        ErrorPtr error(raw);
        if (error) {
            deadline.check(error.get());
            return std::nullopt;
        }
        if (found == nullptr) return std::nullopt;
        std::string key(found);
        secret_password_free(found);  // wipes the library's copy
        return key;
    }

    void write(const std::string& target, const std::string& key,
               const std::string& comment) override {
        Deadline deadline(bound_);
        GError* raw = nullptr;
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, comment.c_str(), key.c_str(), deadline.get(), &raw,
            "service", target.c_str(), "account", std::string(MAC_ACCOUNT).c_str(), nullptr);
        ErrorPtr error(raw);
        if (stored) return;
        if (error) deadline.check(error.get());
        throw VaultError(std::string(SRC_VAULT) + ": não foi possível gravar (" +
                         (error ? error->message : "sem resposta") + ")");
    }

    bool remove(const std::string& target) override {
        Deadline deadline(bound_);
        GError* raw = nullptr;
        const gboolean removed =
            secret_password_clear_sync(schema(), deadline.get(), &raw, "service", target.c_str(),
                                       "account", std::string(MAC_ACCOUNT).c_str(), nullptr);
        ErrorPtr error(raw);
        if (error) deadline.check(error.get());
        return removed != FALSE && !error;
    }

private:
    std::chrono::milliseconds bound_;
};

}  // namespace

std::unique_ptr<Vault> platform_vault(std::chrono::milliseconds bound) {
    return std::make_unique<SecretServiceVault>(bound);
}

}  // namespace zelvane::services::credstore

#endif

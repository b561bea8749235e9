#pragma once

// Tests that need a session bus of their own run again in a child process
// under dbus-run-session, so that no test ever reaches the user's bus or
// keyring. The child is this same test program, filtered to the one test,
// with ZELVANE_TEST_PRIVATE_BUS set (test_main then keeps the bus it got).

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/paths.h"

extern char** environ;

namespace zelvane::testsupport {

inline bool under_private_bus() {
    return std::getenv("ZELVANE_TEST_PRIVATE_BUS") != nullptr;
}

inline std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

inline bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs(path);
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs `test` in a child of this program on a private session bus, with GNOME
// Keyring's Secret Service on it when `keyring`; the test passes when the
// child's run passes. Skips when the tools are missing (scripts/setup
// installs them).
inline void rerun_under_private_bus(const std::string& test, bool keyring) {
    if (!on_path("dbus-run-session")) GTEST_SKIP() << "dbus-run-session is not installed";
    if (keyring && !on_path("gnome-keyring-daemon"))
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    // The keyring's password arrives on its standard input; its files go into
    // this test's temporary home.
    const std::string script =
        "if [ \"$ZELVANE_TEST_KEYRING\" = 1 ]; then\n"
        "  printf 'zelvane-test' | gnome-keyring-daemon --unlock --replace "
        "--components=secrets >/dev/null || exit 1\n"
        "fi\n"
        "exec \"$1\" --gtest_filter=\"$2\" --gtest_brief=1\n";
    std::vector<std::string> argv = {"dbus-run-session",
                                     "--",
                                     "sh",
                                     "-c",
                                     script,
                                     "sh",
                                     util::paths::executable_path().string(),
                                     test};
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    env_text.emplace_back("ZELVANE_TEST_PRIVATE_BUS=1");
    env_text.emplace_back(std::string("ZELVANE_TEST_KEYRING=") + (keyring ? "1" : "0"));
    std::vector<char*> args, env;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);

    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the run on a private bus did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the run on a private bus was killed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run on a private bus failed (its output is above)";
}

inline bool wait_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Owns the Secret Service's name on the session bus and never answers a call
// to it: calls are dispatched to a main context nobody runs. (The bus library
// itself still answers the generic Peer.Ping.)
class SilentSecretService {
public:
    SilentSecretService() {
        context_ = g_main_context_new();
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address == nullptr) {
            fail(error);
            return;
        }
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
        if (connection_ == nullptr) {
            fail(error);
            return;
        }
        g_dbus_connection_set_exit_on_close(connection_, FALSE);
        node_ = g_dbus_node_info_new_for_xml(SERVICE_XML, &error);
        if (node_ == nullptr) {
            fail(error);
            return;
        }
        static GDBusInterfaceVTable vtable = [] {
            GDBusInterfaceVTable v{};
            v.method_call = [](GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant*, GDBusMethodInvocation*, gpointer) {};
            return v;
        }();
        g_main_context_push_thread_default(context_);
        const guint id = g_dbus_connection_register_object(connection_, "/org/freedesktop/secrets",
                                                           node_->interfaces[0], &vtable, nullptr,
                                                           nullptr, &error);
        g_main_context_pop_thread_default(context_);
        if (id == 0) {
            fail(error);
            return;
        }
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply == nullptr) {
            fail(error);
            return;
        }
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        owns_ = result == 1;  // primary owner
    }
    ~SilentSecretService() {
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        if (node_ != nullptr) g_dbus_node_info_unref(node_);
        g_main_context_unref(context_);
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    bool owns_name() const { return owns_; }

private:
    static constexpr const char* SERVICE_XML =
        "<node><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "<method name='SearchItems'><arg type='a{ss}' direction='in'/>"
        "<arg type='ao' direction='out'/><arg type='ao' direction='out'/></method>"
        "<method name='ReadAlias'><arg type='s' direction='in'/>"
        "<arg type='o' direction='out'/></method>"
        "<property name='Collections' type='ao' access='read'/>"
        "</interface></node>";

    void fail(GError* error) {
        ADD_FAILURE() << "silent service: " << (error != nullptr ? error->message : "?");
        if (error != nullptr) g_error_free(error);
    }

    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    bool owns_ = false;
};

}  // namespace zelvane::testsupport

// The keychain fall-back: the certificates of the macOS system keychains,
// exported by the `security` tool into a PEM file once a run.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern char** environ;
#endif

#include "services/net.h"
#include "services/net_detail.h"
#include "util/paths.h"

namespace zelvane::services::net {
namespace fs = std::filesystem;
namespace {

constexpr const char* KEYCHAINS[] = {
    "/System/Library/Keychains/SystemRootCertificates.keychain",
    "/Library/Keychains/System.keychain",
};

std::mutex g_mutex;  // guards the values below; never held across an export
std::optional<fs::path> g_pem;
std::optional<std::shared_ptr<KeychainExport>> g_exporter_override;

std::shared_ptr<KeychainExport> exporter() {
    {
        std::lock_guard lock(g_mutex);
        if (g_exporter_override) return *g_exporter_override;
    }
#if defined(__APPLE__)
    static const std::shared_ptr<KeychainExport> tool = security_tool("/usr/bin/security", 20);
    return tool;
#else
    // No keychain here: the step yields nothing without starting a process.
    return nullptr;
#endif
}

#if !defined(_WIN32)

class SecurityTool : public KeychainExport {
public:
    SecurityTool(std::string program, double limit) : program_(std::move(program)), limit_(limit) {}

    std::string run(const std::string& keychain) override {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::string a1 = "find-certificate", a2 = "-a", a3 = "-p", kc = keychain;
        char* argv[] = {program_.data(), a1.data(), a2.data(), a3.data(), kc.data(), nullptr};
        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            throw std::runtime_error("security: " + std::to_string(rc));
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_);
        std::string out;
        bool open = true;
        int status = 0;
        bool reaped = false;
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            if (open) {
                pollfd p{fds[0], POLLIN, 0};
                if (::poll(&p, 1, int(std::min<long long>(left.count(), 100))) > 0) {
                    char buf[65536];
                    const ssize_t n = ::read(fds[0], buf, sizeof buf);
                    if (n > 0)
                        out.append(buf, std::size_t(n));
                    else if (n == 0 || errno != EINTR)
                        open = false;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!open && ::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                break;
            }
        }
        ::close(fds[0]);
        if (!reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            throw std::runtime_error("security: tempo esgotado");
        }
        return out;
    }

private:
    std::string program_;
    double limit_;
};

fs::path write_unique_pem(const std::string& pem) {
    std::string name = (util::paths::temp_dir() / "zelvane-keychain-XXXXXX.pem").string();
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) throw std::runtime_error("mkstemps");
    std::size_t done = 0;
    while (done < pem.size()) {
        const ssize_t n = ::write(fd, pem.data() + done, pem.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            throw std::runtime_error("write");
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0) throw std::runtime_error("close");
    return name;
}

#else

fs::path write_unique_pem(const std::string&) {
    throw std::runtime_error("no keychain");
}

#endif

}  // namespace

#if !defined(_WIN32)
std::shared_ptr<KeychainExport> security_tool(std::string program, double limit_seconds) {
    return std::make_shared<SecurityTool>(std::move(program), limit_seconds);
}
#else
std::shared_ptr<KeychainExport> security_tool(std::string, double) {
    return nullptr;
}
#endif

std::optional<TlsTrust> _keychain_context() {
    try {
        std::optional<fs::path> pem;
        {
            std::lock_guard lock(g_mutex);
            pem = g_pem;
        }
        if (!pem) {
            const std::shared_ptr<KeychainExport> tool = exporter();
            if (!tool) return std::nullopt;
            std::string bytes;
            for (const char* keychain : KEYCHAINS) bytes += tool->run(keychain);
            // Nothing is remembered, so the next request tries the export again.
            if (bytes.find("BEGIN CERTIFICATE") == std::string::npos) return std::nullopt;
            pem = write_unique_pem(bytes);
            std::lock_guard lock(g_mutex);
            g_pem = pem;
        }
        if (!detail::holds_certificate(*pem)) return std::nullopt;
        return TlsTrust{*pem};
    } catch (...) {
        return std::nullopt;
    }
}

ScopedKeychainExport::ScopedKeychainExport(std::shared_ptr<KeychainExport> tool) {
    std::lock_guard lock(g_mutex);
    old_exporter_ = std::exchange(g_exporter_override, std::move(tool));
    old_pem_ = std::exchange(g_pem, std::nullopt);
}

ScopedKeychainExport::~ScopedKeychainExport() {
    std::lock_guard lock(g_mutex);
    g_exporter_override = std::move(old_exporter_);
    g_pem = std::move(old_pem_);
}

}  // namespace zelvane::services::net

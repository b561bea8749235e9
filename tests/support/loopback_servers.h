#pragma once

// Servers on 127.0.0.1 for the network tests, all started and stopped by the
// test itself: HTTP and HTTPS servers (cpp-httplib; the HTTPS one presents a
// 127.0.0.1 certificate signed by a CA that `openssl` makes at test time), and
// a raw TCP server that treats each connection by its number (forward it to
// another port, hold it silent, reset it, or answer it with fixed bytes).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

extern char** environ;

namespace zelvane::testsupport {

// Runs a program found on PATH, without a shell, its output dropped; true
// when it exits with 0.
inline bool run_program(std::vector<std::string> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Certificates made once per test process in its temporary folder.
struct TestCerts {
    fs::path ca;           // the test CA (PEM)
    fs::path server_cert;  // CN and subjectAltName 127.0.0.1, signed by the test CA
    fs::path server_key;
    fs::path other_ca;  // a CA that signed nothing the servers present
};

namespace detail {

inline bool make_ca(const fs::path& dir, const std::string& stem, const std::string& cn) {
    return run_program({"openssl",
                        "req",
                        "-x509",
                        "-newkey",
                        "ec",
                        "-pkeyopt",
                        "ec_paramgen_curve:prime256v1",
                        "-nodes",
                        "-days",
                        "2",
                        "-subj",
                        "/CN=" + cn,
                        "-addext",
                        "basicConstraints=critical,CA:TRUE",
                        "-addext",
                        "keyUsage=critical,keyCertSign,cRLSign",
                        "-keyout",
                        (dir / (stem + ".key")).string(),
                        "-out",
                        (dir / (stem + ".pem")).string()});
}

inline TestCerts make_certs() {
    const fs::path dir = fs::temp_directory_path() / "zelvane-test-certs";
    fs::create_directories(dir);
    TestCerts c{dir / "ca.pem", dir / "server.pem", dir / "server.key", dir / "other_ca.pem"};
    write_file(dir / "server.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    const bool made =
        make_ca(dir, "ca", "Zelvane Test CA") && make_ca(dir, "other_ca", "Zelvane Other CA") &&
        run_program({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", c.server_key.string(), "-out",
                     (dir / "server.csr").string()}) &&
        run_program({"openssl", "x509", "-req", "-in", (dir / "server.csr").string(), "-CA",
                     c.ca.string(), "-CAkey", (dir / "ca.key").string(), "-set_serial", "1",
                     "-days", "2", "-extfile", (dir / "server.ext").string(), "-out",
                     c.server_cert.string()});
    if (!made) throw std::runtime_error("openssl could not make the test certificates");
    return c;
}

}  // namespace detail

inline const TestCerts& test_certs() {
    static const TestCerts certs = detail::make_certs();
    return certs;
}

// An HTTP server, or with `tls` an HTTPS server with the test certificate,
// listening on 127.0.0.1 from construction to destruction. `routes` adds
// the handlers before it starts.
class HttpServer {
public:
    using Routes = std::function<void(httplib::Server&)>;

    explicit HttpServer(const Routes& routes, bool tls = false) : tls_(tls) {
        if (tls) {
            const TestCerts& c = test_certs();
            server_ =
                std::make_unique<httplib::SSLServer>(c.server_cert.c_str(), c.server_key.c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        if (!server_->is_valid()) throw std::runtime_error("test server not valid");
        routes(*server_);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("test server could not bind");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() only reaches a server that is running.
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HttpServer() {
        server_->stop();
        thread_.join();
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
               path;
    }

private:
    bool tls_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

// What the scripted server does with one connection.
struct ConnStep {
    enum Action { Forward, Silent, Reset, Answer } action;
    int port = 0;        // Forward: where to
    std::string answer;  // Answer: the bytes sent after the request's head

    static ConnStep forward(int to) { return {Forward, to, {}}; }
    static ConnStep silent() { return {Silent, 0, {}}; }
    // Reads the first bytes the client sends (a request, a TLS hello), then
    // resets the connection.
    static ConnStep reset() { return {Reset, 0, {}}; }
    static ConnStep reply(std::string raw) { return {Answer, 0, std::move(raw)}; }
};

// A TCP server on 127.0.0.1 that takes connection n (from 1) by script[n-1],
// and every connection past the script by `otherwise`.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<ConnStep> script, ConnStep otherwise = ConnStep::reset())
        : script_(std::move(script)), otherwise_(std::move(otherwise)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = loopback(0);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("scripted server could not listen");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        accepter_ = std::thread([this] { accept_loop(); });
    }
    ~ScriptedServer() {
        stop_ = true;
        accepter_.join();
        for (auto& w : workers_) w.join();
        ::close(fd_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& scheme, const std::string& path = "/") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Connections accepted so far.
    int connections() const { return count_; }

    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

private:
    void accept_loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            const int n = ++count_;
            const ConnStep step =
                std::size_t(n) <= script_.size() ? script_[std::size_t(n) - 1] : otherwise_;
            workers_.emplace_back([this, c, step] { serve(c, step); });
        }
    }

    // Waits up to `ms` for bytes from `fd`; 1 data, 0 nothing yet, -1 closed.
    int wait_read(int fd, int ms, std::string* into = nullptr) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return 0;
        char buf[16384];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return -1;
        if (into) into->append(buf, std::size_t(n));
        return 1;
    }

    void serve(int c, const ConnStep& step) {
        switch (step.action) {
            case ConnStep::Forward:
                pump(c, step.port);
                break;
            case ConnStep::Silent:
                while (!stop_ && wait_read(c, 50) >= 0) {
                }
                break;
            case ConnStep::Reset: {
                for (int i = 0; i < 40 && !stop_; ++i)
                    if (wait_read(c, 50) != 0) break;
                const linger hard{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                break;
            }
            case ConnStep::Answer: {
                std::string head;
                for (int i = 0; i < 40 && !stop_ && head.find("\r\n\r\n") == std::string::npos; ++i)
                    if (wait_read(c, 50, &head) < 0) break;
                std::size_t done = 0;
                while (done < step.answer.size()) {
                    const ssize_t n = ::send(c, step.answer.data() + done,
                                             step.answer.size() - done, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    done += std::size_t(n);
                }
                ::shutdown(c, SHUT_WR);
                for (int i = 0; i < 40 && !stop_; ++i)
                    if (wait_read(c, 50) < 0) break;
                break;
            }
        }
        ::close(c);
    }

    void pump(int c, int to) {
        const int up = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(to);
        if (::connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(up);
            return;
        }
        bool open[2] = {true, true};  // client to upstream, upstream to client
        while (!stop_ && (open[0] || open[1])) {
            pollfd p[2] = {{c, short(open[0] ? POLLIN : 0), 0},
                           {up, short(open[1] ? POLLIN : 0), 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            for (int side = 0; side < 2; ++side) {
                if (!open[side] || !(p[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const int from = side == 0 ? c : up, dest = side == 0 ? up : c;
                char buf[16384];
                const ssize_t n = ::recv(from, buf, sizeof buf, 0);
                if (n <= 0) {
                    open[side] = false;
                    ::shutdown(dest, SHUT_WR);
                    continue;
                }
                for (ssize_t done = 0; done < n;) {
                    const ssize_t w = ::send(dest, buf + done, std::size_t(n - done), MSG_NOSIGNAL);
                    if (w <= 0) {
                        open[0] = open[1] = false;
                        break;
                    }
                    done += w;
                }
            }
        }
        ::close(up);
    }

    std::vector<ConnStep> script_;
    ConnStep otherwise_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> count_{0};
    std::atomic<bool> stop_{false};
    std::thread accepter_;
    std::vector<std::thread> workers_;  // touched by the accepting thread until it is joined
};

// A port on 127.0.0.1 where nothing listens.
inline int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = ScriptedServer::loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace zelvane::testsupport

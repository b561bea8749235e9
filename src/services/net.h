#pragma once

// The one road of the program's own HTTP(S) requests: the update manifest and
// installer, the server link and the self-test. Each call makes its own
// libcurl handle on the calling thread and holds no lock across a request, so
// calls from several threads overlap freely.
//
// When the default trust settings cannot verify a site's certificate, the
// request is made again trusting the CA bundle shipped with the program, then
// the certificates exported from the macOS system keychains. The last
// failure's short Portuguese text is kept for the callers to show.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvane::services {

// Every failure of an exchange with a server.
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server answered with an error status (4xx or 5xx). Its body can be read.
class HttpStatusError : public NetError {
public:
    HttpStatusError(long status, const std::string& reason, std::string body);
    long status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    long status_;
    std::string body_;
};

enum class TransportKind { Certificate, Dns, Timeout, Refused, Reset, Tls, Other };

// Anything else that stopped the exchange; `reason` is the lower-level text.
class TransportError : public NetError {
public:
    TransportError(TransportKind kind, std::string reason);
    TransportKind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

private:
    TransportKind kind_;
    std::string reason_;
};

}  // namespace zelvane::services

namespace zelvane::services::net {

// A URL alone makes a GET. The method is POST when a body is given and no
// other method is named. Callers set their own headers.
struct Request {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;

    Request(std::string u) : url(std::move(u)) {}  // NOLINT: a URL is a request
    Request(const char* u) : url(u) {}             // NOLINT
};

// Response headers, looked up by name without regard to case.
class Headers {
public:
    void add(std::string name, std::string value);
    // The first header of that name.
    std::optional<std::string> get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

struct Response {
    long status = 0;
    Headers headers;
    std::string body;
};

inline constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

// Opens every `main`, before any thread: removes SSLKEYLOGFILE (libcurl opens
// the key log when it starts, so removing it later is too late) and starts
// libcurl. Later calls do nothing; a request that finds it not done runs it.
void init();

// Makes the request with up to three trust stores. `timeout` (seconds) bounds
// the connection and each wait for data, not the whole call. The body is read
// up to `max_bytes`; a longer body is cut there, which is no failure.
// An error status raises HttpStatusError and leaves last_error as it was; a
// transport failure stores its text and raises TransportError. Redirects are
// followed (at most 10), never from https to http.
Response urlopen(const Request& req, double timeout, std::size_t max_bytes = UNLIMITED);

// The same request, with the body handed over in pieces of at most 65536
// bytes. `on_response` is called once the final response is open (status and
// headers), before the first piece; `on_chunk` gets each piece and stops the
// transfer by answering false. Returns false when `on_chunk` stopped it.
// Whatever the callbacks throw ends the transfer and reaches the caller
// unchanged; a transport failure after the response opened is raised without
// touching last_error.
using OnResponse = std::function<void(long status, const Headers& headers)>;
using OnChunk = std::function<bool(std::string_view bytes)>;
bool stream(const Request& req, double timeout, const OnResponse& on_response,
            const OnChunk& on_chunk);

// One short Portuguese sentence for any failure.
std::string describe(const std::exception& e);

// The stored text of the last failure ("" when none).
std::string last_error();
// Empties the stored text.
void ok();
// Stores the first 200 characters of `msg`; none or "" stores "".
void _set(std::optional<std::string_view> msg);
// Whether the failure is a certificate-verification failure.
bool _is_cert_error(const std::exception& e);

// A trust store for one attempt: the PEM file whose certificates, and only
// they, are trusted.
struct TlsTrust {
    std::filesystem::path ca_file;
};

// The CA bundle shipped beside the DATA folder (zelvane/cacert.pem), or none
// when it is missing or holds no certificate. Never raises.
std::optional<TlsTrust> _bundle_context();

// The certificates of the macOS system keychains, exported once a run into a
// PEM file in the temporary folder and reused; none where there is no
// keychain or the export finds no certificate. Never raises.
std::optional<TlsTrust> _keychain_context();

// Removes SSLKEYLOGFILE from the environment (done once by init()).
void _drop_keylog();

// Runs the keychain export for one keychain file and returns its standard
// output. Throws when the export cannot run or runs too long.
class KeychainExport {
public:
    virtual ~KeychainExport() = default;
    virtual std::string run(const std::string& keychain) = 0;
};

// The system tool: `program find-certificate -a -p KEYCHAIN`, standard error
// dropped, exit status ignored, stopped after `limit_seconds`. POSIX only.
std::shared_ptr<KeychainExport> security_tool(std::string program, double limit_seconds);

// Test seam: the bundle file for the life of the guard.
class ScopedBundlePath {
public:
    explicit ScopedBundlePath(std::filesystem::path path);
    ~ScopedBundlePath();
    ScopedBundlePath(const ScopedBundlePath&) = delete;
    ScopedBundlePath& operator=(const ScopedBundlePath&) = delete;

private:
    std::optional<std::filesystem::path> old_;
};

// Test seam: the keychain export (none: no keychain) for the life of the
// guard, starting with no exported file; the real ones come back after.
class ScopedKeychainExport {
public:
    explicit ScopedKeychainExport(std::shared_ptr<KeychainExport> exporter);
    ~ScopedKeychainExport();
    ScopedKeychainExport(const ScopedKeychainExport&) = delete;
    ScopedKeychainExport& operator=(const ScopedKeychainExport&) = delete;

private:
    std::optional<std::shared_ptr<KeychainExport>> old_exporter_;
    std::optional<std::filesystem::path> old_pem_;
};

}  // namespace zelvane::services::net

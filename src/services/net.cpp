#include "services/net.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "services/net_detail.h"
#include "util/paths.h"

namespace zelvane::services {

HttpStatusError::HttpStatusError(long status, const std::string& reason, std::string body)
    : NetError("HTTP Error " + std::to_string(status) + (reason.empty() ? "" : ": " + reason)),
      status_(status),
      body_(std::move(body)) {}

TransportError::TransportError(TransportKind kind, std::string reason)
    : NetError(reason), kind_(kind), reason_(std::move(reason)) {}

}  // namespace zelvane::services

namespace zelvane::services::net {
namespace fs = std::filesystem;
namespace {

constexpr long CHUNK = 65536;
constexpr long MAX_REDIRECTS = 10;
// What of an error status's body a stream keeps; urlopen keeps its own cap.
constexpr std::size_t STREAM_ERROR_BODY = 1 << 20;

std::mutex g_mutex;  // guards the two values below; never held across a request
std::string g_last;
std::optional<fs::path> g_bundle_override;

std::once_flag g_init;

bool iequals(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The last part of the failure's type name ("TransportError", "runtime_error").
std::string kind_name(const std::exception& e) {
    std::string name = typeid(e).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    if (char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status)) {
        name = plain;
        std::free(plain);
    }
#endif
    if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    if (const auto blank = name.rfind(' '); blank != std::string::npos) name.erase(0, blank + 1);
    return name;
}

// One attempt's receiving state. Exceptions never cross libcurl: a callback
// keeps what it caught and ends the transfer.
struct Transfer {
    CURL* handle = nullptr;
    const OnResponse* on_response = nullptr;
    const OnChunk* on_chunk = nullptr;
    std::size_t error_cap = 0;

    Headers headers;  // of the response being received
    std::string reason;
    std::string error_body;
    bool opened = false;
    bool stopped = false;
    std::exception_ptr thrown;

    long status() const {
        long s = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &s);
        return s;
    }
    void open(long s) {
        opened = true;
        (*on_response)(s, headers);
    }
};

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    try {
        const std::string_view line = trim(std::string_view(data, len));
        if (line.starts_with("HTTP/")) {
            // A new response (a redirect's, an interim one's or the final):
            // only the last one's headers count.
            t->headers = Headers();
            t->reason.clear();
            const auto sp1 = line.find(' ');
            const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            if (sp2 != std::string_view::npos) t->reason = std::string(trim(line.substr(sp2 + 1)));
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            t->headers.add(std::string(trim(line.substr(0, colon))),
                           std::string(trim(line.substr(colon + 1))));
        }
        return len;
    } catch (...) {
        t->thrown = std::current_exception();
        return 0;
    }
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t len = size * n;
    try {
        const long s = t->status();
        if (s >= 400) {
            const std::size_t room = t->error_cap - t->error_body.size();
            t->error_body.append(data, std::min(room, len));
            if (t->error_body.size() < t->error_cap) return len;
            t->stopped = true;
            return 0;
        }
        if (!t->opened) t->open(s);
        if ((*t->on_chunk)(std::string_view(data, len))) return len;
        t->stopped = true;
        return 0;
    } catch (...) {
        t->thrown = std::current_exception();
        return 0;
    }
}

struct CurlHandle {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
};

// What one attempt came to. At most one of the three failures is set.
struct Outcome {
    bool finished = false;     // the response was read (or stopped by on_chunk)
    std::exception_ptr as_is;  // raised unchanged, nothing stored
    std::optional<HttpStatusError> status_error;
    std::optional<TransportError> transport_error;
};

Outcome attempt(const Request& req, double timeout, const std::optional<TlsTrust>& trust,
                Transfer& t) {
    CurlHandle c;
    if (!c.h) throw std::bad_alloc();
    t.handle = c.h;
    t.headers = Headers();
    t.reason.clear();
    t.error_body.clear();
    t.opened = t.stopped = false;
    t.thrown = nullptr;

    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* h = c.h;
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // A redirect never leaves TLS: a downgraded answer could name anything.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, CHUNK);
    // The timeout bounds each wait, never the whole exchange: a long
    // download that keeps moving is not cut.
    const double secs = std::max(timeout, 0.001);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(std::ceil(secs * 1000)));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(std::ceil(secs)));
    if (trust) {
        // Exactly this file: Debian's libcurl would also trust the system folder.
        curl_easy_setopt(h, CURLOPT_CAINFO, trust->ca_file.string().c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    for (const auto& [name, value] : req.headers)
        c.headers = curl_slist_append(c.headers, (name + ": " + value).c_str());
    c.headers = curl_slist_append(c.headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, c.headers);
    if (req.body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
    }
    if (!req.method.empty()) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    const CURLcode code = curl_easy_perform(h);
    Outcome out;
    if (t.thrown) {
        out.as_is = t.thrown;
        return out;
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.stopped)) {
        const long s = t.status();
        if (s >= 400) {
            out.status_error.emplace(s, t.reason, std::move(t.error_body));
            return out;
        }
        try {
            if (!t.opened) t.open(s);
        } catch (...) {
            out.as_is = std::current_exception();
            return out;
        }
        out.finished = true;
        return out;
    }
    long os_errno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
    std::string reason = curl_easy_strerror(code);
    if (const std::string_view detail = trim(errbuf); !detail.empty())
        reason += ": " + std::string(detail);
    TransportError e(detail::classify(code, os_errno), std::move(reason));
    // Once the response is open the failure is the reader's, as a failed read.
    if (t.opened)
        out.as_is = std::make_exception_ptr(e);
    else
        out.transport_error.emplace(std::move(e));
    return out;
}

// The request with the certificate fall-backs. Returns whether the body was
// read to its end (false: on_chunk stopped it).
bool run(const Request& req, double timeout, Transfer& t) {
    init();
    Outcome first = attempt(req, timeout, std::nullopt, t);
    if (first.finished) return !t.stopped;
    if (first.as_is) std::rethrow_exception(first.as_is);
    if (first.status_error) throw *first.status_error;

    TransportError last = *first.transport_error;
    if (!_is_cert_error(last)) {
        _set(describe(last));
        throw last;
    }
    struct Fallback {
        std::string_view label;
        std::optional<TlsTrust> (*make)();
    };
    std::vector<std::string> notes;
    for (const Fallback& f :
         {Fallback{"bundle", _bundle_context}, Fallback{"keychain", _keychain_context}}) {
        const std::optional<TlsTrust> trust = f.make();
        if (!trust) {
            notes.push_back(std::string(f.label) + " indisponível");
            continue;
        }
        Outcome o = attempt(req, timeout, trust, t);
        if (o.finished) return !t.stopped;
        if (o.as_is) std::rethrow_exception(o.as_is);
        if (o.status_error) throw *o.status_error;
        last = *o.transport_error;
        notes.push_back(std::string(f.label) + " recusou");
        if (!_is_cert_error(last)) break;
    }
    std::string text = describe(last);
    if (!notes.empty()) {
        text += " (";
        for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? ", " : "") + notes[i];
        text += ")";
    }
    _set(text);
    throw last;
}

}  // namespace

namespace detail {

TransportKind classify(CURLcode code, long os_errno) {
#if defined(_WIN32)
    constexpr long REFUSED = 10061;  // WSAECONNREFUSED
    constexpr long RESET = 10054;    // WSAECONNRESET
#else
    constexpr long REFUSED = ECONNREFUSED;
    constexpr long RESET = ECONNRESET;
#endif
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
            return TransportKind::Certificate;
        case CURLE_COULDNT_RESOLVE_HOST:
            return TransportKind::Dns;
        case CURLE_OPERATION_TIMEDOUT:
            return TransportKind::Timeout;
        default:
            break;
    }
    if (code == CURLE_COULDNT_CONNECT && os_errno == REFUSED) return TransportKind::Refused;
    if (os_errno == RESET) return TransportKind::Reset;
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
            return TransportKind::Tls;
        default:
            return TransportKind::Other;
    }
}

bool holds_certificate(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && pem.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

std::string first_chars(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool continuation = (b & 0xC0) == 0x80 && i > 0;
        if (continuation) continue;
        if (count == n) return std::string(text.substr(0, i));
        ++count;
    }
    return std::string(text);
}

}  // namespace detail

void Headers::add(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& [k, v] : items_)
        if (iequals(k, name)) return v;
    return std::nullopt;
}

void init() {
    std::call_once(g_init, [] {
        _drop_keylog();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

void _drop_keylog() {
#if defined(_WIN32)
    _putenv_s("SSLKEYLOGFILE", "");
#else
    ::unsetenv("SSLKEYLOGFILE");
#endif
}

Response urlopen(const Request& req, double timeout, std::size_t max_bytes) {
    Response r;
    const OnResponse on_response = [&r](long status, const Headers& headers) {
        r.status = status;
        r.headers = headers;
    };
    const OnChunk on_chunk = [&r, max_bytes](std::string_view bytes) {
        r.body.append(bytes.substr(0, max_bytes - r.body.size()));
        return r.body.size() < max_bytes;
    };
    Transfer t;
    t.on_response = &on_response;
    t.on_chunk = &on_chunk;
    t.error_cap = max_bytes;
    run(req, timeout, t);
    return r;
}

bool stream(const Request& req, double timeout, const OnResponse& on_response,
            const OnChunk& on_chunk) {
    Transfer t;
    t.on_response = &on_response;
    t.on_chunk = &on_chunk;
    t.error_cap = STREAM_ERROR_BODY;
    return run(req, timeout, t);
}

bool _is_cert_error(const std::exception& e) {
    const auto* t = dynamic_cast<const TransportError*>(&e);
    if (t && t->kind() == TransportKind::Certificate) return true;
    const std::string_view reason = t ? std::string_view(t->reason()) : std::string_view(e.what());
    return reason.find("CERTIFICATE_VERIFY_FAILED") != std::string_view::npos;
}

std::string describe(const std::exception& e) {
    if (_is_cert_error(e)) return "certificado do site não pôde ser verificado";
    const auto* t = dynamic_cast<const TransportError*>(&e);
    const TransportKind kind = t ? t->kind() : TransportKind::Other;
    const std::string reason = t ? t->reason() : std::string(e.what());
    if (kind == TransportKind::Dns) return "o nome do servidor não foi encontrado (DNS)";
    if (kind == TransportKind::Timeout || reason.find("timed out") != std::string::npos)
        return "o servidor demorou demais para responder";
    if (kind == TransportKind::Refused) return "a conexão foi recusada";
    if (kind == TransportKind::Reset)
        return "a conexão foi interrompida (antivírus, firewall ou proxy)";
    if (kind == TransportKind::Tls) return "falha na conexão segura (SSL)";
    return detail::first_chars(kind_name(e) + ": " + reason, 160);
}

std::string last_error() {
    std::lock_guard lock(g_mutex);
    return g_last;
}

void ok() {
    _set(std::nullopt);
}

void _set(std::optional<std::string_view> msg) {
    std::string text = msg ? detail::first_chars(*msg, 200) : std::string();
    std::lock_guard lock(g_mutex);
    g_last = std::move(text);
}

std::optional<TlsTrust> _bundle_context() {
    try {
        fs::path file;
        {
            std::lock_guard lock(g_mutex);
            if (g_bundle_override) file = *g_bundle_override;
        }
        if (file.empty()) file = util::paths::data_dir().parent_path() / "cacert.pem";
        if (!detail::holds_certificate(file)) return std::nullopt;
        return TlsTrust{file};
    } catch (...) {
        return std::nullopt;
    }
}

ScopedBundlePath::ScopedBundlePath(fs::path path) {
    std::lock_guard lock(g_mutex);
    old_ = std::exchange(g_bundle_override, std::move(path));
}

ScopedBundlePath::~ScopedBundlePath() {
    std::lock_guard lock(g_mutex);
    g_bundle_override = std::move(old_);
}

}  // namespace zelvane::services::net

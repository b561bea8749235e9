#include "services/net.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/net_detail.h"
#include "support/loopback_servers.h"
#include "support/test_support.h"
#include "util/paths.h"

namespace zelvane::services::net {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testsupport::ConnStep;
using testsupport::HttpServer;
using testsupport::ScriptedServer;
using testsupport::TempDir;
using testsupport::test_certs;

constexpr const char* CERT_TEXT = "certificado do site não pôde ser verificado";
constexpr const char* TIMEOUT_TEXT = "o servidor demorou demais para responder";
constexpr const char* REFUSED_TEXT = "a conexão foi recusada";
constexpr const char* RESET_TEXT = "a conexão foi interrompida (antivírus, firewall ou proxy)";

// The keychain export as the test wants it: the first keychain prints the
// given PEM file (or nothing), the second nothing; every run is counted.
class FakeKeychain : public KeychainExport {
public:
    explicit FakeKeychain(std::string pem = "", bool fail = false)
        : pem_(std::move(pem)), fail_(fail) {}
    std::string run(const std::string& keychain) override {
        ++runs;
        asked.push_back(keychain);
        if (fail_) throw std::runtime_error("security: tempo esgotado");
        return keychain.find("SystemRoot") != std::string::npos ? pem_ : "";
    }
    int runs = 0;
    std::vector<std::string> asked;

private:
    std::string pem_;
    bool fail_;
};

void routes(httplib::Server& s) {
    s.Get("/ola", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("olá", "text/plain; charset=utf-8");
    });
    s.Get("/grande", [](const httplib::Request&, httplib::Response& r) {
        std::string body(300000, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
        r.set_content(body, "application/octet-stream");
    });
    s.Get("/sem-tamanho", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            sink.write("primeiro,", 9);
            sink.write("segundo", 7);
            sink.done();
            return true;
        });
    });
    s.Get("/falta", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content(R"({"erro": "não há"})", "application/json");
    });
    s.Post("/eco", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_header_value("Content-Type") + "|" + q.body, "text/plain");
    });
}

std::string pem_of(const fs::path& file) {
    return testsupport::read_file(file);
}

class NetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init();
        test_certs();
    }
    void SetUp() override { _set("antes"); }

    // No bundle and no keychain unless a test gives them.
    ScopedBundlePath no_bundle_{"/nonexistent/cacert.pem"};
    std::shared_ptr<FakeKeychain> keychain_ = std::make_shared<FakeKeychain>();
    std::unique_ptr<ScopedKeychainExport> no_keychain_ =
        std::make_unique<ScopedKeychainExport>(nullptr);
};

// The failure urlopen raises, or a test failure when it returns.
template <class E>
E failure_of(const Request& req, double timeout = 5, std::size_t cap = UNLIMITED) {
    try {
        urlopen(req, timeout, cap);
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "no " << typeid(E).name() << " from " << req.url;
    throw std::runtime_error("no failure");
}

TEST_F(NetTest, PlainHttpAnswersAtTheFirstAttemptWithoutAnyFallback) {
    HttpServer http(routes);
    ScriptedServer front({}, ConnStep::forward(http.port()));
    ScopedKeychainExport kc(keychain_);
    const Response r = urlopen(front.url("http", "/ola"), 5);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "olá");
    EXPECT_EQ(r.headers.get("CONTENT-TYPE"), "text/plain; charset=utf-8");
    EXPECT_EQ(front.connections(), 1);
    EXPECT_EQ(keychain_->runs, 0);
    EXPECT_EQ(last_error(), "antes");
}

TEST_F(NetTest, DefaultTrustRefusesTheTestCaAndTheShippedBundleServes) {
    HttpServer https(routes, true);
    ScriptedServer front({}, ConnStep::forward(https.port()));
    ScopedBundlePath bundle(test_certs().ca);
    ScopedKeychainExport kc(keychain_);
    const Response r = urlopen(front.url("https", "/ola"), 5);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "olá");
    EXPECT_EQ(front.connections(), 2);
    EXPECT_EQ(keychain_->runs, 0);
    EXPECT_EQ(last_error(), "antes");  // a good fall-back leaves the older text
}

// Every row of the outcome table of a certificate failure at the first try.
TEST_F(NetTest, CertificateFallbacksStoreTheirNotesInOrder) {
    HttpServer https(routes, true);
    const auto& certs = test_certs();
    struct Row {
        const char* name;
        std::optional<fs::path> bundle;    // none: missing
        std::optional<fs::path> keychain;  // none: no keychain
        bool bundle_conn_silent;
        std::optional<std::string> stored;  // none: success, text unchanged
        TransportKind raised;
        int connections;
        int keychain_runs;
    };
    const std::string cert = CERT_TEXT;
    const Row rows[] = {
        {"neither",
         {},
         {},
         false,
         cert + " (bundle indisponível, keychain indisponível)",
         TransportKind::Certificate,
         1,
         0},
        {"bundle refuses",
         certs.other_ca,
         {},
         false,
         cert + " (bundle recusou, keychain indisponível)",
         TransportKind::Certificate,
         2,
         0},
        {"both refuse", certs.other_ca, certs.other_ca, false,
         cert + " (bundle recusou, keychain recusou)", TransportKind::Certificate, 3, 2},
        {"bundle times out", certs.ca, certs.ca, true,
         std::string(TIMEOUT_TEXT) + " (bundle recusou)", TransportKind::Timeout, 2, 0},
        {"bundle serves", certs.ca, certs.ca, false, {}, {}, 2, 0},
        {"keychain serves", {}, certs.ca, false, {}, {}, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ConnStep> script = {ConnStep::forward(https.port())};
        if (row.bundle_conn_silent) script.push_back(ConnStep::silent());
        ScriptedServer front(script, ConnStep::forward(https.port()));
        ScopedBundlePath bundle(row.bundle.value_or("/nonexistent/cacert.pem"));
        auto fake = std::make_shared<FakeKeychain>(row.keychain ? pem_of(*row.keychain) : "");
        ScopedKeychainExport kc(row.keychain ? fake : nullptr);
        _set("antes");
        if (row.stored) {
            const auto e = failure_of<TransportError>(front.url("https", "/ola"), 1);
            EXPECT_EQ(e.kind(), row.raised) << e.reason();
            EXPECT_EQ(last_error(), *row.stored);
        } else {
            EXPECT_EQ(urlopen(front.url("https", "/ola"), 5).body, "olá");
            EXPECT_EQ(last_error(), "antes");
        }
        EXPECT_EQ(front.connections(), row.connections);
        EXPECT_EQ(fake->runs, row.keychain ? row.keychain_runs : 0);
    }
}

TEST_F(NetTest, AnErrorStatusIsRaisedAsSentWithoutFallbackOrStoredText) {
    HttpServer http(routes);
    const auto e = failure_of<HttpStatusError>(http.url("/falta"));
    EXPECT_EQ(e.status(), 404);
    EXPECT_EQ(e.body(), R"({"erro": "não há"})");
    EXPECT_EQ(std::string(e.what()), "HTTP Error 404: Not Found");
    EXPECT_EQ(last_error(), "antes");
}

TEST_F(NetTest, AnErrorStatusAtTheBundleEndsTheFallbacks) {
    HttpServer https(routes, true);
    ScriptedServer front({}, ConnStep::forward(https.port()));
    ScopedBundlePath bundle(test_certs().ca);
    auto fake = std::make_shared<FakeKeychain>(pem_of(test_certs().ca));
    ScopedKeychainExport kc(fake);
    const auto e = failure_of<HttpStatusError>(front.url("https", "/falta"));
    EXPECT_EQ(e.status(), 404);
    EXPECT_EQ(front.connections(), 2);
    EXPECT_EQ(fake->runs, 0);
    EXPECT_EQ(last_error(), "antes");
}

TEST_F(NetTest, TransportFailuresAreStoredAfterOneAttempt) {
    HttpServer https(routes, true);
    struct Row {
        const char* name;
        std::string scheme;
        ConnStep step;
        TransportKind kind;
        const char* text;
    };
    const Row rows[] = {
        {"reset over http", "http", ConnStep::reset(), TransportKind::Reset, RESET_TEXT},
        {"reset during the handshake", "https", ConnStep::reset(), TransportKind::Reset,
         RESET_TEXT},
        {"silence after the request", "http", ConnStep::silent(), TransportKind::Timeout,
         TIMEOUT_TEXT},
        {"silence during the handshake", "https", ConnStep::silent(), TransportKind::Timeout,
         TIMEOUT_TEXT},
    };
    ScopedBundlePath bundle(test_certs().ca);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer front({row.step}, ConnStep::forward(https.port()));
        _set("antes");
        const auto e = failure_of<TransportError>(front.url(row.scheme, "/ola"), 1);
        EXPECT_EQ(e.kind(), row.kind) << e.reason();
        EXPECT_EQ(describe(e), row.text);
        EXPECT_EQ(last_error(), row.text);
        EXPECT_EQ(front.connections(), 1);
    }
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::closed_port());
    const auto e = failure_of<TransportError>(refused + "/ola");
    EXPECT_EQ(e.kind(), TransportKind::Refused) << e.reason();
    EXPECT_EQ(last_error(), REFUSED_TEXT);
}

TEST_F(NetTest, BodiesAreReadWholeOrUpToTheCap) {
    HttpServer http(routes);
    const Response whole = urlopen(http.url("/grande"), 5);
    ASSERT_EQ(whole.body.size(), 300000u);
    EXPECT_EQ(whole.headers.get("content-length"), "300000");
    const Response cut = urlopen(http.url("/grande"), 5, 262144);
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body, whole.body.substr(0, 262144));

    const Response unsized = urlopen(http.url("/sem-tamanho"), 5);
    EXPECT_EQ(unsized.body, "primeiro,segundo");
    EXPECT_FALSE(unsized.headers.get("Content-Length"));
    EXPECT_EQ(unsized.headers.get("transfer-encoding"), "chunked");
}

TEST_F(NetTest, PostsTheBodyWithTheCallersHeaders) {
    HttpServer http(routes);
    Request req(http.url("/eco"));
    req.headers = {{"content-type", "application/json"}};
    req.body = R"({"a": 1})";
    EXPECT_EQ(urlopen(req, 5).body, R"(application/json|{"a": 1})");
}

TEST_F(NetTest, RedirectsAreFollowedButNeverFromHttpsToHttp) {
    HttpServer http(routes);
    ScriptedServer plain({}, ConnStep::forward(http.port()));
    HttpServer https(
        [&](httplib::Server& s) {
            routes(s);
            s.Get("/para-http", [&](const httplib::Request&, httplib::Response& r) {
                r.set_redirect(plain.url("http", "/ola"));
            });
            s.Get("/para-https",
                  [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/ola"); });
        },
        true);
    ScopedBundlePath bundle(test_certs().ca);
    const Response r = urlopen(https.url("/para-https"), 5);
    EXPECT_EQ(r.body, "olá");
    EXPECT_EQ(r.headers.get("location"), std::nullopt);  // the final answer's headers only

    const auto e = failure_of<TransportError>(https.url("/para-http"));
    EXPECT_EQ(e.kind(), TransportKind::Other);
    EXPECT_EQ(plain.connections(), 0);
    EXPECT_THAT(last_error(), StartsWith("TransportError: "));
    EXPECT_THAT(last_error(), ::testing::EndsWith(" (bundle recusou)"));
}

TEST_F(NetTest, StreamHandsOverPiecesAndStops) {
    HttpServer http(routes);
    long status = 0;
    std::size_t total = 0, pieces = 0, largest = 0, before_open = 0;
    const bool whole = stream(
        http.url("/grande"), 5,
        [&](long s, const Headers& h) {
            status = s;
            EXPECT_EQ(h.get("Content-Length"), "300000");
        },
        [&](std::string_view bytes) {
            if (status == 0) ++before_open;
            total += bytes.size();
            largest = std::max(largest, bytes.size());
            ++pieces;
            return true;
        });
    EXPECT_TRUE(whole);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(before_open, 0u);
    EXPECT_EQ(total, 300000u);
    EXPECT_LE(largest, 65536u);
    EXPECT_GE(pieces, 5u);

    pieces = 0;
    EXPECT_FALSE(stream(
        http.url("/grande"), 5, [](long, const Headers&) {},
        [&](std::string_view) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2u);

    struct Mine : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(stream(
                     http.url("/grande"), 5, [](long, const Headers&) { throw Mine("cheio"); },
                     [](std::string_view) { return true; }),
                 Mine);
    EXPECT_EQ(last_error(), "antes");
    // An empty answer opens too.
    bool opened = false;
    EXPECT_TRUE(stream(
        http.url("/sem-tamanho"), 5, [&](long, const Headers&) { opened = true; },
        [](std::string_view) { return true; }));
    EXPECT_TRUE(opened);
}

TEST(NetKinds, CurlCodesMapToKindsInOrder) {
    struct Row {
        CURLcode code;
        long os_errno;
        TransportKind kind;
    };
    const Row rows[] = {
        {CURLE_PEER_FAILED_VERIFICATION, 0, TransportKind::Certificate},
        {CURLE_PEER_FAILED_VERIFICATION, ECONNRESET, TransportKind::Certificate},
        {CURLE_COULDNT_RESOLVE_HOST, 0, TransportKind::Dns},
        {CURLE_OPERATION_TIMEDOUT, 0, TransportKind::Timeout},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, TransportKind::Refused},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, TransportKind::Other},
        {CURLE_SSL_CONNECT_ERROR, ECONNRESET, TransportKind::Reset},
        {CURLE_RECV_ERROR, ECONNRESET, TransportKind::Reset},
        {CURLE_SEND_ERROR, ECONNRESET, TransportKind::Reset},
        {CURLE_SSL_CONNECT_ERROR, 0, TransportKind::Tls},
        {CURLE_SSL_CACERT_BADFILE, 0, TransportKind::Tls},
        {CURLE_GOT_NOTHING, 0, TransportKind::Other},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, TransportKind::Other},
    };
    for (const Row& r : rows)
        EXPECT_EQ(detail::classify(r.code, r.os_errno), r.kind) << r.code << " " << r.os_errno;
}

TEST(NetDescribe, OneSentencePerKindAndTheKindNameOtherwise) {
    using K = TransportKind;
    EXPECT_EQ(describe(TransportError(K::Certificate, "x")), CERT_TEXT);
    EXPECT_EQ(describe(TransportError(K::Dns, "x")), "o nome do servidor não foi encontrado (DNS)");
    EXPECT_EQ(describe(TransportError(K::Timeout, "x")), TIMEOUT_TEXT);
    EXPECT_EQ(describe(TransportError(K::Refused, "x")), REFUSED_TEXT);
    EXPECT_EQ(describe(TransportError(K::Reset, "x")), RESET_TEXT);
    EXPECT_EQ(describe(TransportError(K::Tls, "x")), "falha na conexão segura (SSL)");
    // Words in the reason count too, and come before the kind.
    EXPECT_EQ(describe(TransportError(K::Tls, "[SSL: CERTIFICATE_VERIFY_FAILED] x")), CERT_TEXT);
    EXPECT_EQ(describe(std::runtime_error("read timed out")), TIMEOUT_TEXT);
    EXPECT_EQ(describe(TransportError(K::Refused, "Operation timed out")), TIMEOUT_TEXT);

    EXPECT_EQ(describe(TransportError(K::Other, "Server returned nothing")),
              "TransportError: Server returned nothing");
    EXPECT_EQ(describe(HttpStatusError(503, "Service Unavailable", "")),
              "HttpStatusError: HTTP Error 503: Service Unavailable");
    EXPECT_EQ(describe(std::runtime_error("falhou")), "runtime_error: falhou");
    // Cut to 160 characters, not bytes.
    std::string long_reason;
    for (int i = 0; i < 200; ++i) long_reason += "ã";
    const std::string text = describe(TransportError(K::Other, long_reason));
    EXPECT_EQ(text, "TransportError: " + long_reason.substr(0, 2 * (160 - 16)));
}

TEST(NetLastError, SetKeepsTwoHundredCharactersAndOkEmpties) {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "é.";  // 300 characters
    _set(text);
    EXPECT_EQ(last_error(), text.substr(0, 100 * 3));
    _set(std::string(300, 'x'));
    EXPECT_EQ(last_error(), std::string(200, 'x'));
    _set(std::nullopt);
    EXPECT_EQ(last_error(), "");
    _set("falhou");
    ok();
    EXPECT_EQ(last_error(), "");
    _set("falhou");
    _set("");
    EXPECT_EQ(last_error(), "");
}

TEST(NetKeychain, AnExportWithoutCertificatesIsTriedAgainNextTime) {
    TempDir none;
    auto fake = std::make_shared<FakeKeychain>("nada aqui");
    ScopedKeychainExport kc(fake);
    const auto before = std::distance(fs::directory_iterator(util::paths::temp_dir()), {});
    EXPECT_FALSE(_keychain_context());
    EXPECT_EQ(fake->asked,
              (std::vector<std::string>{"/System/Library/Keychains/SystemRootCertificates.keychain",
                                        "/Library/Keychains/System.keychain"}));
    EXPECT_FALSE(_keychain_context());
    EXPECT_EQ(fake->runs, 4);
    EXPECT_EQ(std::distance(fs::directory_iterator(util::paths::temp_dir()), {}), before);

    auto failing = std::make_shared<FakeKeychain>("", true);
    ScopedKeychainExport kc2(failing);
    EXPECT_FALSE(_keychain_context());
}

TEST(NetKeychain, TheExportIsWrittenOnceAndReused) {
    const std::string pem = pem_of(test_certs().ca);
    auto fake = std::make_shared<FakeKeychain>(pem);
    ScopedKeychainExport kc(fake);
    const auto first = _keychain_context();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ca_file.extension(), ".pem");
    EXPECT_EQ(first->ca_file.parent_path(), util::paths::temp_dir());
    EXPECT_EQ(testsupport::read_file(first->ca_file), pem);
    const auto again = _keychain_context();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ca_file, first->ca_file);
    EXPECT_EQ(fake->runs, 2);
    fs::remove(first->ca_file);
}

TEST(NetKeychain, TheSecurityToolRunsWithTheKeychainAndIsStoppedWhenSlow) {
    TempDir dir;
    const fs::path tool = dir / "security";
    testsupport::write_file(tool, "#!/bin/sh\necho \"$@\"\necho ruido >&2\nexit 3\n");
    fs::permissions(tool, fs::perms::owner_all);
    EXPECT_EQ(security_tool(tool.string(), 5)->run("/k.keychain"),
              "find-certificate -a -p /k.keychain\n");

    const fs::path slow = dir / "lento";
    testsupport::write_file(slow, "#!/bin/sh\necho parte\nexec sleep 30\n");
    fs::permissions(slow, fs::perms::owner_all);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(security_tool(slow.string(), 0.3)->run("/k"), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_THROW(security_tool((dir / "nao-existe").string(), 1)->run("/k"), std::runtime_error);
}

TEST(NetBundle, TheShippedBundleNeedsACertificate) {
    TempDir dir;
    {
        ScopedBundlePath p(dir / "cacert.pem");
        EXPECT_FALSE(_bundle_context());
        testsupport::write_file(dir / "cacert.pem", "não é um certificado");
        EXPECT_FALSE(_bundle_context());
        testsupport::write_file(dir / "cacert.pem", pem_of(test_certs().ca));
        ASSERT_TRUE(_bundle_context());
        EXPECT_EQ(_bundle_context()->ca_file, dir / "cacert.pem");
    }
    // The program's own lies beside the DATA folder.
    testsupport::write_file(dir / "zelvane" / "cacert.pem", pem_of(test_certs().ca));
    const auto found = [&] {
        const util::paths::ScopedDataDir beside(dir / "zelvane" / "data");
        return _bundle_context();
    }();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ca_file, dir / "zelvane" / "cacert.pem");
}

TEST_F(NetTest, OverlappingRequestsFromManyThreads) {
    HttpServer http(routes);
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(testsupport::closed_port()) + "/ola";
    std::atomic<int> good{0}, missing{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                try {
                    switch ((t + i) % 3) {
                        case 0:
                            if (urlopen(http.url("/ola"), 5).body == "olá") ++good;
                            break;
                        case 1:
                            urlopen(http.url("/falta"), 5);
                            break;
                        default:
                            urlopen(refused, 5);
                    }
                } catch (const HttpStatusError&) {
                    ++missing;
                } catch (const TransportError& e) {
                    if (e.kind() == TransportKind::Refused) ++failed;
                }
                (void)last_error();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good + missing + failed, 48);
    EXPECT_EQ(good, 16);
    EXPECT_EQ(missing, 16);
    EXPECT_EQ(failed, 16);
    EXPECT_EQ(last_error(), REFUSED_TEXT);
}

TEST_F(NetTest, NetprobeReportsAsTheSelfTestAndWritesNoKeyLog) {
    HttpServer http(routes);
    HttpServer https(routes, true);
    TempDir dir;
    const fs::path keylog = dir / "chaves.log";
    const fs::path out = dir / "saida.txt";
    const std::string probe = std::string(ZELVANE_BINARY_DIR) + "/tools/netprobe";
    const auto run = [&](const std::string& url) {
        const std::string cmd = "SSLKEYLOGFILE='" + keylog.string() + "' '" + probe + "' '" + url +
                                "' --timeout 5 > '" + out.string() + "'";
        const int rc = std::system(cmd.c_str());
        return std::make_pair(WEXITSTATUS(rc), testsupport::read_file(out));
    };
    EXPECT_EQ(run(http.url("/ola")), std::make_pair(0, std::string("200 4 bytes\n")));
    // The real bundle beside the tool is found, and refuses the test CA.
    const std::string cert = CERT_TEXT;
    EXPECT_EQ(
        run(https.url("/ola")),
        std::make_pair(1, cert + " | " + cert + " (bundle recusou, keychain indisponível)\n"));
    EXPECT_FALSE(fs::exists(keylog));
    EXPECT_EQ(run(http.url("/falta")),
              std::make_pair(1, std::string("HttpStatusError: HTTP Error 404: Not Found | \n")));
}

}  // namespace
}  // namespace zelvane::services::net

#include "services/errlog.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QString>

#include "services/credstore.h"
#include "services/services_support.h"
#include "services/telemetry.h"
#include "support/test_support.h"

namespace zelvane::services::errlog {
namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::write_file;

// The liveset error is known by its name alone.
struct TslError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Report {
    std::string kind, detail;
    bool operator==(const Report&) const = default;
};

// Each test logs into its own home and records the reports sent.
class ErrLog : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv home{"HOME", dir.path().string()};
    ScopedEnv no_sync{"ZELVANE_NO_SYNC", std::nullopt};
    ScopedEnv anthropic{"ANTHROPIC_API_KEY", std::nullopt};
    ScopedEnv openai{"OPENAI_API_KEY", std::nullopt};
    std::mutex mutex;
    std::vector<Report> reports;
    telemetry::Sender previous =
        telemetry::set_sender([this](const std::string& k, const std::string& d) {
            std::lock_guard lock(mutex);
            reports.push_back({k, d});
        });
    ~ErrLog() override { telemetry::set_sender(previous); }

    fs::path file() const { return dir / "Documents" / "Zelvane" / "erros.log"; }
    fs::path aside() const { return dir / "Documents" / "Zelvane" / "erros.1.log"; }
};

// "YYYY-MM-DD HH:MM:SS  " then `rest`.
bool stamped(const std::string& line, const std::string& rest) {
    static const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}  $"));
    return line.size() == 21 + rest.size() &&
           stamp.match(QString::fromStdString(line.substr(0, 21))).hasMatch() &&
           line.substr(21) == rest;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "every entry ends with a line break";
    return out;
}

TEST_F(ErrLog, HeaderFormsAndTheReport) {
    EXPECT_EQ(LOG(), file());
    const TslError tsl("Arquivo .tsl inválido: faltam name/formatRev/device/data.");
    const std::runtime_error plain("sem mensagem de ajuda");

    EXPECT_TRUE(stamped(log("PANIC: reler o patch"), "PANIC: reler o patch"));
    EXPECT_TRUE(stamped(log("Bluetooth", ""), "Bluetooth"));
    EXPECT_TRUE(stamped(log("Bluetooth", "sem adaptador"), "Bluetooth: sem adaptador"));
    EXPECT_TRUE(reports.empty()) << "no report without an exception";

    const std::string exc_header = log("importar /tmp/a b.tsl", tsl);
    EXPECT_TRUE(stamped(exc_header,
                        "importar /tmp/a b.tsl: TslError: Arquivo .tsl inválido: "
                        "faltam name/formatRev/device/data."));
    // A given detail wins over the message; the closing line and report stay.
    EXPECT_TRUE(
        stamped(log("provedor de IA", "tempo esgotado", &plain), "provedor de IA: tempo esgotado"));
    EXPECT_TRUE(stamped(log("COMO", "", &plain), "COMO"));

    const std::vector<std::string> lines = lines_of(read_file(file()));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], exc_header);
    EXPECT_EQ(lines[4], "TslError: Arquivo .tsl inválido: faltam name/formatRev/device/data.");
    EXPECT_EQ(lines[6], "runtime_error: sem mensagem de ajuda");
    EXPECT_TRUE(stamped(lines[7], "COMO"));
    EXPECT_EQ(lines[8], "runtime_error: sem mensagem de ajuda");

    EXPECT_EQ(reports, (std::vector<Report>{
                           {"erro",
                            "importar: TslError (faltam campos) - faltam "
                            "name/formatRev/device/data."},
                           {"erro", "provedor: runtime_error"},
                           {"erro", "COMO: runtime_error"},
                       }));
}

TEST_F(ErrLog, OperatingSystemErrorsReportTheirCodeAndSystemText) {
    const fs::filesystem_error denied("nao foi possivel abrir", "/home/ana/segredo.tsl",
                                      std::error_code(13, std::generic_category()));
    log("abrir /home/ana/segredo.tsl", denied);
    ASSERT_EQ(reports.size(), 1u);
    // The system text, never what(), which names the path.
    EXPECT_EQ(reports[0].detail, "abrir: filesystem_error (13) - Permission denied");
    EXPECT_EQ(_reason(VaultError("Chaveiro do sistema indisponível")),
              " - Chaveiro do sistema indisponível");
    EXPECT_EQ(_reason(VaultError("")), "");
    EXPECT_EQ(_reason(std::system_error(std::error_code(2, std::generic_category()), "x")),
              " (2) - No such file or directory");
}

TEST(ErrLogReason, LivesetErrorsAndOthers) {
    const std::string long_tail(150, 'x');
    struct Case {
        std::string message, reason;
    };
    const std::vector<Case> cases = {
        {"Arquivo .tsl inválido: faltam name/formatRev/device/data.",
         " (faltam campos) - faltam name/formatRev/device/data."},
        {"Arquivo .tsl inválido: Unexpected UTF-8 BOM (decode using utf-8-sig): line 1",
         " (com BOM) - Unexpected UTF-8 BOM (decode using utf-8-sig): line 1"},
        {"Arquivo .tsl inválido: formatRev 0002", " (formatRev invalido) - formatRev 0002"},
        {"Endereço fora do patch: 123.", " (endereco invalido) - 123."},
        {"Arquivo .tsl inválido: paramSet do patch 3.",
         " (paramSet invalido) - paramSet do patch 3."},
        {"'data' não é uma lista.", " (lista invalida)"},
        {"Arquivo .tsl inválido: o patch 2 não é um objeto.",
         " (patch invalido) - o patch 2 não é um objeto."},
        {"Este .tsl é de outro aparelho (GT-100 v2.0!/ção), não da GT-1000.",
         " (outro aparelho: GT-100 v2.0ção)"},
        {"Este .tsl é de outro aparelho (" + std::string(31, 'A') + "), não da GT-1000.",
         " (arquivo invalido)"},
        {"nada reconhecido", " (arquivo invalido)"},
        {"Arquivo .tsl inválido: " + long_tail,
         " (arquivo invalido) - " + long_tail.substr(0, 120)},
        {"Arquivo .tsl inválido: " + std::string(130, 'e') + "ção",
         " (arquivo invalido) - " + std::string(120, 'e')},
    };
    for (const Case& c : cases) EXPECT_EQ(_reason(TslError(c.message)), c.reason) << c.message;
    EXPECT_EQ(_reason(std::runtime_error("Arquivo .tsl inválido: BOM")), "");
    EXPECT_EQ(kind_name(std::runtime_error("x")), "runtime_error");
    EXPECT_EQ(kind_name(TslError("x")), "TslError");
}

TEST_F(ErrLog, KeysReachTheFileOnlyMasked) {
    const std::string key = "sk-ant-api03-" + std::string(40, 'Q') + "tail";
    ScopedEnv env("OPENAI_API_KEY", "openai-secret-value");
    const std::string header = log("teste da chave da API", "chave " + key + " recusada");
    log("API da IA", std::runtime_error("401 for openai-secret-value and " + key));
    const std::string text = read_file(file());
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_EQ(text.find("openai-secret-value"), std::string::npos);
    EXPECT_EQ(header.find(key), std::string::npos);
    EXPECT_NE(text.find(credstore::mask(key)), std::string::npos);
    EXPECT_NE(text.find(credstore::mask("openai-secret-value")), std::string::npos);
}

TEST_F(ErrLog, MovesTheLogAsideOnlyWhenLargerThanTheLimit) {
    write_file(file(), std::string(LIMIT, 'a'));
    write_file(aside(), "older copy");
    log("exato");
    EXPECT_EQ(read_file(aside()), "older copy");
    const std::string grown = read_file(file());
    EXPECT_GT(grown.size(), LIMIT);
    log("um a mais");
    EXPECT_EQ(read_file(aside()), grown);
    const std::vector<std::string> fresh = lines_of(read_file(file()));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(stamped(fresh[0], "um a mais"));
}

TEST_F(ErrLog, AnEntryThatCannotBeWrittenIsLostQuietly) {
    fs::create_directories(file());  // a folder where the log must go
    std::string header;
    EXPECT_NO_THROW(header = log("erro de arquivo", "disco cheio"));
    EXPECT_TRUE(stamped(header, "erro de arquivo: disco cheio"));
    ScopedEnv blocked("HOME", (dir / "plain-file").string());
    write_file(dir / "plain-file", "not a folder");
    EXPECT_NO_THROW(log("erro de arquivo", "sem pasta"));
}

TEST_F(ErrLog, EntriesFromSeveralThreadsNeverInterleave) {
    // Enough to cross the limit once while the threads write.
    constexpr int threads = 8, per_thread = 160;
    const std::string filler(900, 'z');
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &filler] {
            for (int i = 0; i < per_thread; ++i)
                log("linha " + std::to_string(t) + "-" + std::to_string(i), filler);
        });
    for (auto& th : pool) th.join();
    ASSERT_TRUE(fs::exists(aside()));
    std::vector<std::string> lines = lines_of(read_file(aside()));
    for (const std::string& l : lines_of(read_file(file()))) lines.push_back(l);
    ASSERT_EQ(lines.size(), std::size_t(threads * per_thread));
    std::vector<std::vector<bool>> seen(threads, std::vector<bool>(per_thread, false));
    for (const std::string& line : lines) {
        const auto dash = line.find('-', 21);
        const auto colon = line.find(": ", 21);
        ASSERT_TRUE(dash != std::string::npos && colon != std::string::npos) << line;
        const int t = std::stoi(line.substr(27, dash - 27));
        const int i = std::stoi(line.substr(dash + 1, colon - dash - 1));
        ASSERT_TRUE(
            stamped(line, "linha " + std::to_string(t) + "-" + std::to_string(i) + ": " + filler))
            << line.substr(0, 80);
        EXPECT_FALSE(seen[t][i]);
        seen[t][i] = true;
    }
}

TEST_F(ErrLog, ReportsFollowTheSwitchAndNeverFail) {
    {
        ScopedEnv off("ZELVANE_NO_SYNC", "1");
        EXPECT_FALSE(telemetry::enabled());
        log("erro interno", std::runtime_error("x"));
        telemetry::report("erro", "direto");
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(telemetry::enabled());
    telemetry::set_sender(
        [](const std::string&, const std::string&) { throw std::runtime_error("sender down"); });
    EXPECT_NO_THROW(telemetry::report("erro", "x"));
    std::string header;
    EXPECT_NO_THROW(header = log("erro interno", std::runtime_error("y")));
    EXPECT_TRUE(stamped(header, "erro interno: runtime_error: y"));
    telemetry::set_sender(nullptr);
    EXPECT_NO_THROW(telemetry::report("erro", "nobody listens"));
}

}  // namespace
}  // namespace zelvane::services::errlog

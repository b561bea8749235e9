// Translation lookups against a table of a few thousand entries: a repeated
// text answered from the cache (what every repaint asks), a new text that no
// entry knows (the whole pattern list walked), a new text that a pattern
// translates, and the one-time preparation of the table.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "util/json.h"
#include "util/paths.h"

namespace {

namespace fs = std::filesystem;
namespace i18n = zelvane::services::i18n;
using zelvane::Json;

constexpr int EXACT = 3000;
constexpr int PATTERNS = 300;
constexpr int FRESH = 100000;

std::string table_text() {
    Json table = Json::object();
    for (int i = 0; i < EXACT; ++i)
        table["Texto número " + std::to_string(i) + " da interface"] =
            "Interface text number " + std::to_string(i);
    for (int i = 0; i < PATTERNS; ++i)
        table["Grupo " + std::to_string(i) + ": {} de {} blocos ligados"] =
            "Group " + std::to_string(i) + ": {} of {} blocks on";
    return zelvane::util::json::dump(table, zelvane::util::json::Style::indented(1, false));
}

// The table as en.json in a DATA folder of its own, in force while it lives.
class BenchTable {
public:
    BenchTable() {
        dir_ = fs::temp_directory_path() / "zelvane-bench-i18n";
        fs::create_directories(dir_ / "i18n");
        std::ofstream(dir_ / "i18n" / "en.json", std::ios::binary) << table_text();
        folder_.emplace(dir_);
        i18n::testing::clear_caches();
    }
    ~BenchTable() {
        folder_.reset();
        i18n::testing::clear_caches();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    std::optional<zelvane::util::paths::ScopedDataDir> folder_;
    i18n::testing::ScopedLanguage language_{"en"};
};

std::vector<QString> fresh(const char* pattern) {
    std::vector<QString> out;
    out.reserve(FRESH);
    for (int i = 0; i < FRESH; ++i) out.push_back(QString::fromUtf8(pattern).arg(i));
    return out;
}

void BM_TrCacheHit(benchmark::State& state) {
    BenchTable table;
    const QString text = QStringLiteral("Texto número 1500 da interface");
    benchmark::DoNotOptimize(i18n::tr(text));
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(text));
}
BENCHMARK(BM_TrCacheHit);

void BM_TrPatternMiss(benchmark::State& state) {
    BenchTable table;
    const std::vector<QString> texts = fresh("Um texto que nenhuma entrada conhece, o %1º");
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(texts[i++]));
    state.counters["patterns"] = PATTERNS + 1;
}
BENCHMARK(BM_TrPatternMiss)->Iterations(FRESH);

void BM_TrPatternHit(benchmark::State& state) {
    BenchTable table;
    const std::vector<QString> texts = fresh("Grupo 150: %1 de 12 blocos ligados");
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(texts[i++]));
}
BENCHMARK(BM_TrPatternHit)->Iterations(FRESH);

void BM_TablePrepare(benchmark::State& state) {
    const std::string bytes = table_text();
    for (auto _ : state) benchmark::DoNotOptimize(i18n::prepare_table(bytes));
    state.counters["entries"] = EXACT + PATTERNS;
}
BENCHMARK(BM_TablePrepare)->Unit(benchmark::kMillisecond);

}  // namespace

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "services/i18n_support.h"

namespace zelvane::services::i18n {
namespace {

// Each table is the file of a language code of its own, so the cases share
// one folder and one cache.
const std::map<std::string, std::string> TABLES = {
    {"main", R"({
        "Salvar": "Save",
        "agora": "now",
        "Tempo": "Time",
        "Pronto.": "Ready.",
        "Pronto. {}": "PATTERN {}",
        "há {} minutos": "{} minutes ago",
        "{} de {}": "{} of {}",
        "com {}": "with {}",
        "Olá. <b>Mundo</b>\nfim {}": "WHOLE",
        "A\n\nB": "A2\n\nB2",
        "C": "C2",
        "{} x {}": "{}!",
        "{} y": "{} {} z",
        "Linha {}\nfim": "Line {}\nend"
    })"},
    {"knows", R"({"com {}": "with {}", "distorção": "distortion"})"},
    {"loops", R"({"{}": "<{}>", "{}{}": "[{}{}]", "x {}": "X {}"})"},
    {"reorder", R"({"{} para {}": "to {} from {}"})"},
};

struct Case {
    const char* table;  // "none": no file at all
    QString text;
    QString expected;
};

const QString ZWS = QString(ZW);

class Lookup : public ::testing::Test {
protected:
    Lookup() {
        for (const auto& [lang, json] : TABLES) data_.write(lang, json);
    }
    testsupport::TableFolder data_;
};

TEST_F(Lookup, Cases) {
    const Case cases[] = {
        // A key is found whole, whatever it holds.
        {"main", "Olá. <b>Mundo</b>\nfim {}", "WHOLE"},
        // Surrounding white space stays; white space alone is not a key.
        {"main", "  Salvar  ", "  Save  "},
        {"main", " \t ", " \t "},
        // Zero-width spaces go, also when nothing else is known.
        {"main", "Sal" + ZWS + "var", "Save"},
        {"main", "abc" + ZWS + "def", "abcdef"},
        // Mark-up stays; the texts between are looked up on their own.
        {"main", "<b>Salvar</b> agora", "<b>Save</b> now"},
        {"main", "<br>", "<br>"},
        // Patterns, with the checks of what they capture.
        {"main", "há 5 minutos", "5 minutes ago"},
        {"main", "3 de 8", "3 of 8"},
        {"main", "Volume de saída", "Volume de saída"},
        {"main", "1 2 3 4 de 5", "1 2 3 4 de 5"},
        {"main", "1 de 2 de 3", "1 of 2 of 3"},
        {"main", "com distorção", "com distorção"},
        {"knows", "com distorção", "with distortion"},
        {"main", "1 x 2", "1!"},
        {"main", "5 y", "5  z"},
        {"reorder", "A para B", "to A from B"},
        // Lines and paragraphs.
        {"main", "A\n\nB\n\nC", "A2\n\nB2\n\nC2"},
        {"main", "C\n\nA\n\nB", "C2\n\nA2\n\nB2"},
        {"main", "Salvar\nagora", "Save\nnow"},
        {"main", "Linha 1\n2\nfim", "Line 1\n2\nend"},
        {"main", "Linha 1\nfim\n", "Line 1\nend"},
        {"main", "Salvar\n\nx\nagora", "Save\n\nx\nnow"},
        // Sentences: a known run keeps the patterns off the whole line.
        {"main", "Pronto. Conectado.", "Ready. Conectado."},
        {"main", "Pronto. Salvar", "Ready. Save"},
        {"main", "Foo.  Bar!  Baz?", "Foo.  Bar!  Baz?"},
        {"main", "Foo.  Salvar", "Foo. Save"},
        // The default entry joins two parts around an em dash.
        {"main", "Delay — Tempo", "Delay — Time"},
        {"main", "Volume da saída — Tempo", "Volume da saída — Tempo"},
        // A table file that is missing.
        {"none", "Delay — Tempo", "Delay — Tempo"},
        {"none", "x" + ZWS + "y", "xy"},
        {"none", "Pronto. Feito.", "Pronto. Feito."},
        // Entries of placeholders alone are skipped where they would take
        // the whole text.
        {"loops", "abc", "abc"},
        {"loops", "x abc", "X abc"},
        {"loops", "a — b", "a — b"},
        {"loops", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_tr(c.table, c.text), c.expected) << c.table << ": " << c.text.toStdString();
}

TEST_F(Lookup, TrTranslatesOnlyOutsidePortuguese) {
    data_.write("en", R"({"Salvar": "Save"})");
    {
        testing::ScopedLanguage pt("pt");
        EXPECT_EQ(tr(QStringLiteral("Salvar")), "Salvar");
        EXPECT_EQ(tr("Sal" + ZWS + "var"), "Sal" + ZWS + "var");
    }
    testing::ScopedLanguage en("en");
    EXPECT_EQ(tr(QString()), QString());
    EXPECT_EQ(testing::cache_size(), 0u) << "an empty text reads no table";
    EXPECT_EQ(tr(QStringLiteral("Salvar")), "Save");
    EXPECT_EQ(tr(std::string_view("Salvar")), "Save");
    EXPECT_EQ(tr("Sal\u200Bvar"), "Save");
    EXPECT_EQ(tr("Nada"), "Nada");
}

TEST(PortugueseMarks, DependOnTheTargetLanguage) {
    EXPECT_TRUE(_sentence("en", QStringLiteral("Ganho de saída")));
    EXPECT_FALSE(_sentence("es", QStringLiteral("Ganho de saída")));
    EXPECT_TRUE(_sentence("de", QStringLiteral("NÃO")));
    EXPECT_TRUE(_sentence("fr", QStringLiteral("AÇÃO")));
    EXPECT_TRUE(_sentence("it", QStringLiteral("liga com")));
    EXPECT_FALSE(_sentence("it", QStringLiteral("combo")));
    EXPECT_FALSE(_sentence("en", QStringLiteral("Delay")));
    EXPECT_TRUE(_sentence("en", QStringLiteral("está")));
}

TEST(FixedText, TinyAndLoose) {
    const auto t = prepare_table(R"({"{} DE {}": "a", "Canal {}": "b", "Configurações {}": "c"})");
    std::map<QString, std::pair<QString, bool>> seen;
    for (const auto& e : t->pats) seen[e.tmpl] = {_tiny(e), _loose(e)};
    EXPECT_EQ(seen["a"], std::make_pair(QStringLiteral("de"), true));
    EXPECT_EQ(seen["b"], std::make_pair(QString(), true));
    EXPECT_EQ(seen["c"], std::make_pair(QString(), false));
    EXPECT_EQ(seen[QString::fromUtf16(DEFAULT_ENTRY)], std::make_pair(QString(), true));
}

TEST_F(Lookup, LeastRecentlyUsedTextGoesAt8192) {
    const auto word = [](std::size_t i) { return QStringLiteral("w%1").arg(i); };
    for (std::size_t i = 0; i < CACHE_SIZE; ++i) _tr("main", word(i));
    EXPECT_EQ(testing::cache_size(), CACHE_SIZE);
    // A hit counts as a use, so w1 is now the oldest.
    EXPECT_EQ(_tr("main", word(0)), word(0));
    _tr("main", word(CACHE_SIZE));
    EXPECT_EQ(testing::cache_size(), CACHE_SIZE);
    EXPECT_TRUE(testing::cached("main", word(0)));
    EXPECT_FALSE(testing::cached("main", word(1)));
    EXPECT_EQ(_tr("main", word(1)), word(1));
    EXPECT_FALSE(testing::cached("main", word(2)));
    // Inner lookups take their places too.
    _tr("main", QStringLiteral("<b>p</b>q"));
    EXPECT_TRUE(testing::cached("main", QStringLiteral("p")));
    EXPECT_TRUE(testing::cached("main", QStringLiteral("q")));
}

TEST_F(Lookup, ManyThreadsGetTheResultsOfOne) {
    std::vector<QString> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(QStringLiteral("%1 de %2").arg(i).arg(i + 1));
        texts.push_back(QStringLiteral("há %1 minutos. Salvar agora").arg(i));
        texts.push_back(QStringLiteral("<b>Salvar</b> %1\n\nC").arg(i));
    }
    std::vector<QString> expected;
    for (const QString& t : texts) expected.push_back(_tr("main", t));
    testing::clear_caches();

    constexpr int THREADS = 8;
    std::vector<int> wrong(THREADS, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < THREADS; ++n) {
        threads.emplace_back([&, n] {
            for (int round = 0; round < 2; ++round)
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    const std::size_t k = (i * 7 + std::size_t(n) * 1013) % texts.size();
                    if (_tr("main", texts[k]) != expected[k]) ++wrong[std::size_t(n)];
                }
        });
    }
    for (auto& t : threads) t.join();
    for (int n = 0; n < THREADS; ++n) EXPECT_EQ(wrong[std::size_t(n)], 0) << "thread " << n;
    EXPECT_LE(testing::cache_size(), CACHE_SIZE);
}

}  // namespace
}  // namespace zelvane::services::i18n

namespace zelvane::services::i18n {
namespace {

TEST(ShippedTable, EnglishTranslatesTheMessagesOfTheLowerLayers) {
    testing::clear_caches();
    const std::pair<const char*, const char*> cases[] = {
        {"A GT-1000 não respondeu a leitura de 10 00 01 68 (12 de 128 bytes).",
         "The GT-1000 did not answer the read of 10 00 01 68 (12 of 128 bytes)."},
        {"A ZI-1000VUVI está com uma versão antiga do System Program. Atualize para a versão "
         "2.00 ou mais recente do System Program.",
         "The ZI-1000VUVI runs an old version of the System Program. Update it to version 2.00 "
         "or later of the System Program."},
        {"Arquivo .tsl inválido: o patch 3 não é um objeto.",
         "Invalid .tsl file: patch 3 is not an object."},
        {"A pedaleira trocou de patch durante a leitura.",
         "The unit changed patches during the read."},
    };
    for (const auto& [source, english] : cases)
        EXPECT_EQ(_tr("en", QString::fromUtf8(source)), QString::fromUtf8(english)) << source;
    testing::clear_caches();
}

}  // namespace
}  // namespace zelvane::services::i18n

namespace zelvane::services::i18n {
namespace {

// A text that the default entry takes apart one " — " at a time nests one
// lookup per part: past the depth bound the rest stays as it is, and only
// whole results are kept.
TEST(LookupDepth, LongChainsEndUntranslatedInsteadOfEndingTheStack) {
    testsupport::TableFolder data;
    data.write("en", R"({"a": "b"})");
    const auto chain = [](int parts) {
        QString s;
        for (int i = 0; i < parts; ++i) s += QStringLiteral("a — ");
        return s + QStringLiteral("a");
    };
    const QString short_chain = chain(20);
    EXPECT_EQ(_tr("en", short_chain), QString(short_chain).replace(u'a', u'b'));
    EXPECT_TRUE(testing::cached("en", short_chain));

    const QString long_chain = chain(20000);
    const QString out = _tr("en", long_chain);
    EXPECT_EQ(out.size(), long_chain.size());
    EXPECT_TRUE(out.startsWith(QStringLiteral("b — b — ")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("a — a")));
    EXPECT_FALSE(testing::cached("en", long_chain));
    EXPECT_EQ(_tr("en", long_chain), out);
    // A part cut off deep down is whole when it is asked for on its own.
    EXPECT_EQ(_tr("en", chain(30)), QString(chain(30)).replace(u'a', u'b'));
}

}  // namespace
}  // namespace zelvane::services::i18n

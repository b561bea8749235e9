#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "services/i18n.h"
#include "services/i18n_detail.h"
#include "services/i18n_support.h"

namespace zelvane::services::i18n {
namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

Pairs entries(const Table& t) {
    Pairs out;
    for (const auto& [k, v] : t.exact) out.emplace_back(k, v);
    return out;
}

std::shared_ptr<const Table> from(const std::string& json) {
    return prepare_table(json);
}

const QString DEFAULT = QString::fromUtf16(DEFAULT_ENTRY);

TEST(Table, EmptyValuesAreDroppedAndTheDefaultEntryAdded) {
    const auto t = from(R"({"Salvar": "Save", "Abrir": ""})");
    EXPECT_EQ(entries(*t), (Pairs{{"Salvar", "Save"}, {DEFAULT, DEFAULT}}));
}

TEST(Table, FileDecidesTheDefaultEntryUnlessItsValueIsEmpty) {
    const auto own = from(R"({"{} — {}{}": "{} - {}{}", "a": "b"})");
    EXPECT_EQ(entries(*own), (Pairs{{DEFAULT, "{} - {}{}"}, {"a", "b"}}));
    const auto empty = from(R"({"{} — {}{}": "", "a": "b"})");
    EXPECT_EQ(entries(*empty), (Pairs{{"a", "b"}, {DEFAULT, DEFAULT}}));
}

TEST(Table, MarkedUpEntriesLendTheirTextPieces) {
    const auto t = from(R"({"<b>Atenção:</b> reinicie o programa":
                            "<b>Warning:</b> restart the program"})");
    EXPECT_EQ(entries(*t),
              (Pairs{{"<b>Atenção:</b> reinicie o programa", "<b>Warning:</b> restart the program"},
                     {DEFAULT, DEFAULT},
                     {"Atenção:", "Warning:"},
                     {" reinicie o programa", " restart the program"}}));
}

TEST(Table, PiecesAreDerivedOnlyWhenTheyPairUp) {
    // Two text pieces against three: only the whole entry.
    EXPECT_EQ(from(R"({"<b>Um</b> dois": "<b>One</b> two <i>x</i>"})")->exact.size(), 2u);
    // Pieces equal to their translations add nothing.
    EXPECT_EQ(from(R"({"Tom &amp; Ritmo": "Tom &amp; Ritmo"})")->exact.size(), 2u);
    // A blank piece and a piece whose placeholders differ add nothing either.
    const auto t = from(R"({"<b>Canal {}</b> <i>x</i>": "<b>Channel</b> <i>y</i>"})");
    EXPECT_EQ(entries(*t).size(), 3u);
    EXPECT_EQ(*t->exact.get("x"), "y");
    // An entity in capitals is not mark-up: it stays inside its piece.
    const auto caps = from(R"({"<b>A &AMP; B</b>": "<b>C &AMP; D</b>"})");
    EXPECT_EQ(*caps->exact.get("A &AMP; B"), "C &AMP; D");
}

TEST(Table, EntriesOfTheFileAndEarlierPiecesWin) {
    const auto t = from(R"({"<b>Atenção:</b> sim": "<b>Warning:</b> yes",
                            "Atenção:": "Caution:",
                            "<i>Atenção:</i> não": "<i>Heads up:</i> no"})");
    EXPECT_EQ(*t->exact.get("Atenção:"), "Caution:");
    EXPECT_EQ(*t->exact.get(" sim"), " yes");
    EXPECT_EQ(*t->exact.get(" não"), " no");
}

TEST(Table, PatternsLongestFirstThenInTableOrder) {
    const auto one = from(R"({"Canal {}": "Channel {}"})");
    ASSERT_EQ(one->pats.size(), 2u);
    EXPECT_EQ(one->pats[0].pattern, QStringLiteral(R"(^(.*?)\ —\ (.*?)(.*?)$)"));
    EXPECT_EQ(one->pats[0].length, 22);
    EXPECT_EQ(one->pats[1].pattern, QStringLiteral(R"(^Canal\ (.*?)$)"));
    EXPECT_EQ(one->pats[1].length, 14);
    EXPECT_EQ(one->pats[1].tmpl, "Channel {}");

    const auto ties = from(R"({"b {}": "1", "a {}": "2", "{} ab": "3", "xyz {}": "4"})");
    std::vector<QString> order;
    for (const auto* e : ties->all) order.push_back(e->tmpl);
    EXPECT_EQ(order, (std::vector<QString>{DEFAULT, "4", "3", "1", "2"}));
}

TEST(Table, OnlyTheListedCharactersAreEscaped) {
    EXPECT_EQ(pattern_text(QStringLiteral("(a)[b]{c}?*+-|^$\\.&~# \t\n\r\v\f{}")),
              QStringLiteral("^\\(a\\)\\[b\\]\\{c\\}\\?\\*\\+\\-\\|\\^\\$\\\\\\.\\&\\~\\#\\ \\\t"
                             "\\\n\\\r\\\v\\\f(.*?)$"));
    EXPECT_EQ(pattern_text(QStringLiteral("Ação: 50% <b>ok</b>, \"x\"! / = {}")),
              QStringLiteral("^Ação:\\ 50%\\ <b>ok</b>,\\ \"x\"!\\ /\\ =\\ (.*?)$"));
    // A literal reverse solidus before a placeholder stays a character.
    EXPECT_EQ(pattern_text(QStringLiteral("\\{}")), QStringLiteral("^\\\\(.*?)$"));
}

TEST(Table, PatternsMatchWholeTextsAcrossLines) {
    const auto t = from(R"({"Linha {}\nfim": "Line {}\nend"})");
    const PatternEntry* e = t->multiline.at(0);
    EXPECT_TRUE(e->multiline);
    EXPECT_TRUE(e->re.match(QStringLiteral("Linha a\nb\nfim")).hasMatch());
    EXPECT_TRUE(e->re.match(QStringLiteral("Linha a\nfim\n")).hasMatch());
    EXPECT_FALSE(e->re.match(QStringLiteral("Linha a\nfim!")).hasMatch());
    EXPECT_FALSE(e->re.match(QStringLiteral("linha a\nfim")).hasMatch());
    EXPECT_EQ(t->all.size(), 2u);
}

TEST(Table, FixedTextIsTheWordCharactersOfTheKey) {
    const auto t = from(R"({"{} de {}": "e", "x": "y", "S/R {}": "a", "há {} minutos": "b",
                            "{} de {} ": "c", "Nível_2 {}:": "d"})");
    std::vector<std::pair<QString, qsizetype>> fixed;
    for (const auto& e : t->pats) fixed.emplace_back(e.fixed, e.fixed_length);
    EXPECT_EQ(fixed,
              (std::vector<std::pair<QString, qsizetype>>{
                  {"", 0}, {"háminutos", 9}, {"de", 2}, {"de", 2}, {"Nível_2", 7}, {"SR", 2}}));
}

TEST(Table, UnreadableFilesGiveTheDefaultEntryAlone) {
    const std::string bad[] = {
        "",
        "\xEF\xBB\xBF{\"Salvar\": \"Save\"}",
        "{\"Salvar\": \"Sav\xE9\"}",
        "{\"Salvar\": ",
        R"(["Salvar", "Save"])",
        R"("Salvar")",
    };
    for (const std::string& bytes : bad) {
        const auto t = from(bytes);
        EXPECT_EQ(entries(*t), (Pairs{{DEFAULT, DEFAULT}})) << bytes;
        EXPECT_EQ(t->pats.size(), 1u);
    }
}

TEST(Table, ValuesThatAreNotTextsAreAbsent) {
    const auto t = from(R"({"a": 1, "b": null, "c": true, "d": ["x"], "e": {"f": "g"},
                            "h": "i", "a2": 0, "h": "j"})");
    EXPECT_EQ(entries(*t), (Pairs{{"h", "j"}, {DEFAULT, DEFAULT}}));
}

TEST(TableCache, MissingFileAndLeastRecentlyUsedOfFour) {
    testsupport::TableFolder data;
    data.write("de", R"({"Salvar": "Speichern"})");
    const auto de = _table("de");
    EXPECT_EQ(*de->exact.get("Salvar"), "Speichern");
    EXPECT_EQ(_table("fr")->exact.size(), 1u) << "a missing file gives the default entry";
    EXPECT_EQ(_table("de"), de) << "a prepared table is handed out again";
    for (const char* lang : {"es", "ru", "it"}) _table(lang);
    data.write("de", R"({"Salvar": "Sichern"})");
    EXPECT_EQ(_table("fr")->exact.size(), 1u);
    const auto again = _table("de");
    EXPECT_NE(again, de) << "dropped after four others were asked for";
    EXPECT_EQ(*again->exact.get("Salvar"), "Sichern");
}

TEST(TableCache, KeptTablesAreNeverReread) {
    testsupport::TableFolder data;
    data.write("es", R"({"Salvar": "Guardar"})");
    const auto es = _table("es");
    data.write("es", R"({"Salvar": "Grabar"})");
    EXPECT_EQ(*_table("es")->exact.get("Salvar"), "Guardar");
    EXPECT_EQ(_table("es"), es);
}

}  // namespace
}  // namespace zelvane::services::i18n

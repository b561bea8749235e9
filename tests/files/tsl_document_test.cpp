#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/tsl.h"
#include "support/test_support.h"

namespace zelvane::files::tsl {
namespace {

using testsupport::fixture;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

std::vector<std::string> hex_list(std::initializer_list<const char*> items) {
    return {items.begin(), items.end()};
}

// The rows of tests/fixtures/tsl/golden_small.tsl, whose bytes were produced
// by an independent JSON writer set to the same compact form.
std::vector<LivesetRow> golden_rows() {
    std::vector<std::string> common = hex_list({"43", "6c", "65", "61", "6e"});
    common.resize(16, "20");
    for (const char* v : {"00", "7F", "0a"}) common.push_back(v);
    std::vector<LivesetRow> rows(3);
    rows[0].memo = "linha 1\nlinha 2\t\"x\" \u0001 \u007f é 🎸";
    rows[0].param_set.insert_or_assign("User_patch%common", common);
    rows[0].param_set.insert_or_assign("User_patch%mstDelay", hex_list({"00", "7F", "ff"}));
    rows[2].memo = Json::parse(R"({"nota": [1, 2.5, null, true]})");
    rows[2].param_set.insert_or_assign("User_patch2%efct", hex_list({"0A"}));
    return rows;
}

const char* GOLDEN_NAME = "Set ação — “aspas” \\ barra";

TEST(LivesetWriter, WritesTheGoldenBytes) {
    TempDir dir;
    const std::vector<Json> extra = {Json::parse(R"([{"x": 1}])"), Json::array(),
                                     Json::parse(R"(["é"])")};
    const fs::path out = dir / "out.tsl";
    EXPECT_EQ(write_liveset(out, GOLDEN_NAME, golden_rows(), extra), out);
    const std::string golden = read_file(fixture("tsl/golden_small.tsl"));
    EXPECT_EQ(read_file(out), golden);

    // The direct writer and dumps() of the same document agree byte for byte.
    Json doc = {{"name", GOLDEN_NAME}, {"formatRev", "0008"}, {"device", "GT-1000"}};
    Json first = Json::array();
    for (const auto& row : golden_rows())
        first.push_back({{"memo", row.memo}, {"paramSet", param_set_to_json(row.param_set)}});
    doc["data"] = Json::array({first, extra[0], extra[1], extra[2]});
    EXPECT_EQ(dumps(doc), golden);
}

TEST(LivesetWriter, AlwaysWritesFourListsAndTheFixedHeader) {
    TempDir dir;
    write_liveset(dir / "a.tsl", "Editor Zelvane", {});
    EXPECT_EQ(
        read_file(dir / "a.tsl"),
        R"({"name":"Editor Zelvane","formatRev":"0008","device":"GT-1000","data":[[],[],[],[]]})");

    // Lists beyond three are dropped; the name goes out whatever its type.
    const std::vector<Json> five = {Json::array({1}), Json::array({2}), Json::array({3}),
                                    Json::array({4}), Json::array({5})};
    write_liveset(dir / "b.tsl", 42, {}, five);
    EXPECT_EQ(read_file(dir / "b.tsl"),
              R"({"name":42,"formatRev":"0008","device":"GT-1000","data":[[],[1],[2],[3]]})");

    // A text needing escapes in a block name or value goes through the writer.
    std::vector<LivesetRow> rows(1);
    rows[0].param_set.insert_or_assign("odd\"name", hex_list({"a\\b"}));
    write_liveset(dir / "c.tsl", "x", rows);
    EXPECT_NE(read_file(dir / "c.tsl").find(R"({"odd\"name":["a\\b"]})"), std::string::npos);
}

TEST(LivesetWriter, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const fs::path target = dir / "keep.tsl";
    write_file(target, "old");
    // A folder in the way of the temporary file's rename makes the write fail
    // after the text was produced.
    fs::create_directories(dir / "blocked.tsl" / "inside");
    EXPECT_THROW(write_liveset(dir / "blocked.tsl", "x", golden_rows()), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(dir / "blocked.tsl" / "inside"));
    EXPECT_EQ(read_file(target), "old");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
}

// --------------------------------------------------------------- reading ----

TEST(LivesetReader, ReadsTheGoldenFileBackToTheSameRows) {
    const Liveset got = _read_rows_for_patches(fixture("tsl/golden_small.tsl"));
    EXPECT_EQ(got.name, GOLDEN_NAME);
    EXPECT_EQ(got.rows, golden_rows());
}

std::string doc_with(const std::string& data, const std::string& rev = R"("0008")") {
    return R"({"name":"n","formatRev":)" + rev + R"(,"device":"GT-1000","data":)" + data + "}";
}

struct BadCase {
    std::string text;
    std::string message;
};

TEST(LivesetReader, RefusesEveryFaultWithItsMessage) {
    const BadCase cases[] = {
        {"[1, 2]", "Arquivo .tsl inválido: faltam name/formatRev/device/data."},
        {R"({"name":"n","formatRev":"0008","device":"GT-1000"})",
         "Arquivo .tsl inválido: faltam name/formatRev/device/data."},
        {R"({"name":"n","formatRev":"0008","device":"ZI-1000VUVI","data":[]})",
         "Este .tsl é de outro aparelho (ZI-1000VUVI), não da GT-1000."},
        {R"({"name":"n","formatRev":"0008","device":"gt-1000","data":[]})",
         "Este .tsl é de outro aparelho (gt-1000), não da GT-1000."},
        {R"({"name":"n","formatRev":"0008","device":null,"data":[]})",
         "Este .tsl é de outro aparelho (None), não da GT-1000."},
        {doc_with(R"({"a":1})"), "Arquivo .tsl inválido: 'data' não é uma lista."},
        {doc_with(R"([{}])"), "Arquivo .tsl inválido: a lista de patches não é uma lista."},
        {doc_with(R"([[{}, 3]])"), "Arquivo .tsl inválido: o patch 2 não é um objeto."},
        {doc_with(R"([[{"paramSet": ["00"]}]])"), "Arquivo .tsl inválido: paramSet do patch 1."},
        {doc_with(R"([[{"paramSet": true}]])"), "Arquivo .tsl inválido: paramSet do patch 1."},
        {doc_with(R"([[{}, {"paramSet": {"User_patch%common": "00"}}]])"),
         "Arquivo .tsl inválido: User_patch%common do patch 2 não é uma lista."},
        {doc_with(R"([[{}, {"paramSet": {"User_patch%common": ["00", "7G"]}}]])"),
         "Arquivo .tsl inválido: User_patch%common do patch 2 tem '7G'."},
        {doc_with(R"([[{"paramSet": {"B": ["00", 5]}}]])"),
         "Arquivo .tsl inválido: B do patch 1 tem 5."},
        {doc_with(R"([[{"paramSet": {"B": [null]}}]])"),
         "Arquivo .tsl inválido: B do patch 1 tem None."},
        {doc_with(R"([[{"paramSet": {"B": [""]}}]])"),
         "Arquivo .tsl inválido: B do patch 1 tem ''."},
        // The first bad element is the one named, whatever its kind.
        {doc_with(R"([[{"paramSet": {"A": ["00"], "B": ["7G", 5]}}]])"),
         "Arquivo .tsl inválido: B do patch 1 tem '7G'."},
        {doc_with(R"([[{"paramSet": {"B": [5, "7G"]}}]])"),
         "Arquivo .tsl inválido: B do patch 1 tem 5."},
        {doc_with(R"([[{"paramSet": {"B": ["00"], "C": 1}}]])"),
         "Arquivo .tsl inválido: C do patch 1 não é uma lista."},
    };
    TempDir dir;
    for (const auto& c : cases) {
        write_file(dir / "bad.tsl", c.text);
        try {
            _read_rows_for_patches(dir / "bad.tsl");
            ADD_FAILURE() << "no failure for " << c.text;
        } catch (const TslError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

TEST(LivesetReader, TakesEmptyParamSetsLongHexAndAnyMemo) {
    TempDir dir;
    write_file(dir / "ok.tsl", doc_with(R"([[{"paramSet": null}, {"paramSet": []}, {},
        {"paramSet": 0, "memo": null, "extra": 1},
        {"paramSet": {"B": ["1F3", "ff", "-1", "0x7f", " 7F "]}, "memo": [1]}], [9]])"));
    const Liveset got = _read_rows_for_patches(dir / "ok.tsl");
    ASSERT_EQ(got.rows.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(got.rows[i].param_set.empty()) << i;
    EXPECT_EQ(got.rows[0].memo, "");
    EXPECT_EQ(got.rows[3].memo, nullptr);
    EXPECT_EQ(got.rows[4].memo, Json::array({1}));
    EXPECT_EQ(got.rows[4].param_set.at("B"), hex_list({"1F3", "ff", "-1", "0x7f", " 7F "}));

    for (const char* data : {"[]", "[[]]"}) {
        write_file(dir / "empty.tsl", doc_with(data));
        EXPECT_TRUE(_read_rows_for_patches(dir / "empty.tsl").rows.empty()) << data;
    }
}

TEST(LivesetReader, NotJsonAndTheByteOrderMarkAreTslErrors) {
    TempDir dir;
    const std::string good = doc_with("[]");
    struct Case {
        std::string bytes;
        std::string must_contain;
    } cases[] = {
        {"\xEF\xBB\xBF" + good, "BOM"},
        {"", "Arquivo .tsl inválido: "},
        {"{\"name\": ", "Arquivo .tsl inválido: "},
        {good + "x", "Arquivo .tsl inválido: "},
        {std::string(100000, '[') + std::string(100000, ']'), "Arquivo .tsl inválido: "},
    };
    for (const auto& c : cases) {
        write_file(dir / "bad.tsl", c.bytes);
        try {
            _read_rows_for_patches(dir / "bad.tsl");
            ADD_FAILURE() << "no failure for " << c.bytes.substr(0, 40);
        } catch (const TslError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Arquivo .tsl inválido: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.must_contain), std::string::npos) << msg;
        }
    }
    // The parser's description does not quote the file, whose words the
    // error log would take for the message's own.
    write_file(dir / "quote.tsl", R"({"paramSet": lista})");
    try {
        _read_rows_for_patches(dir / "quote.tsl");
        ADD_FAILURE();
    } catch (const TslError& e) {
        EXPECT_EQ(std::string(e.what()).find("lista"), std::string::npos) << e.what();
    }
}

TEST(LivesetReader, FallsBackToWindows1252ThenLatin1) {
    TempDir dir;
    auto name_of = [&](const std::string& name_bytes) {
        write_file(dir / "enc.tsl", doc_with("[]").replace(9, 1, name_bytes));
        return _read_rows_for_patches(dir / "enc.tsl").name.get<std::string>();
    };
    EXPECT_EQ(name_of("caf\xC3\xA9"), "café");          // UTF-8
    EXPECT_EQ(name_of("caf\xE9 \x80"), "café €");       // Windows-1252
    EXPECT_EQ(name_of("caf\xE9 \x81"), "café \u0081");  // 81 has no Windows-1252 character
    EXPECT_EQ(name_of("\x9D"), "\u009D");
}

TEST(LivesetReader, AFileThatCannotBeReadIsAFileError) {
    TempDir dir;
    EXPECT_THROW(_read_rows_for_patches(dir / "missing.tsl"), fs::filesystem_error);
    EXPECT_THROW(_read_rows_for_patches(dir.path()), fs::filesystem_error);
}

TEST(LivesetReader, OlderRevisionsCutTheMasterDelayBlock) {
    TempDir dir;
    auto mstdelay_size = [&](const std::string& rev, int values) {
        std::string list;
        for (int i = 0; i < values; ++i) list += std::string(i ? "," : "") + "\"01\"";
        write_file(dir / "rev.tsl",
                   doc_with(R"([[{"paramSet": {"User_patch%mstDelay": [)" + list + "]}}]]", rev));
        return _read_rows_for_patches(dir / "rev.tsl")
            .rows.at(0)
            .param_set.at("User_patch%mstDelay")
            .size();
    };
    EXPECT_EQ(mstdelay_size(R"("0007")", 60), 48u);
    EXPECT_EQ(mstdelay_size(R"("0007")", 40), 40u);
    EXPECT_EQ(mstdelay_size(R"("0008")", 60), 60u);
    EXPECT_EQ(mstdelay_size(R"("0010")", 60), 60u);
    for (const char* rev : {"null", R"("")", "0", "false", "true", "7.9", "[]", R"(" 7 ")"})
        EXPECT_EQ(mstdelay_size(rev, 60), 48u) << rev;
    for (const char* rev : {"8.5", "12", R"("+8")"}) EXPECT_EQ(mstdelay_size(rev, 60), 60u) << rev;

    // An unreadable revision fails the patch-level read once there is a
    // patch, with the same kind and words as the library's reader.
    write_file(dir / "abc.tsl", doc_with(R"([[{}]])", R"("abc")"));
    try {
        _read_rows_for_patches(dir / "abc.tsl");
        ADD_FAILURE();
    } catch (const TslError& e) {
        EXPECT_STREQ(e.what(), "Arquivo .tsl inválido: formatRev 'abc'.");
    }
    write_file(dir / "abc0.tsl", doc_with(R"([[]])", R"("abc")"));
    EXPECT_NO_THROW(_read_rows_for_patches(dir / "abc0.tsl"));
}

TEST(HexTexts, ReadLikeTheUnitsEditorFiles) {
    EXPECT_EQ(read_hex("7f")->low7(), 0x7F);
    EXPECT_EQ(read_hex("FF")->low7(), 0x7F);
    EXPECT_EQ(read_hex("80")->low7(), 0);
    EXPECT_EQ(read_hex("1F3")->low7(), 0x73);
    EXPECT_EQ(read_hex("-1")->low7(), 0x7F);
    EXPECT_EQ(read_hex("-1")->clamped(), -1);
    EXPECT_EQ(read_hex("123456789ABCDEF0123")->low7(), 0x23);
    EXPECT_EQ(read_hex("123456789ABCDEF0123")->clamped(), INT64_MAX);
    EXPECT_EQ(read_hex(" 0x4A\t")->clamped(), 0x4A);
    for (const char* bad : {"", " ", "7G", "0x", "+", "1 2", "４"})
        EXPECT_FALSE(read_hex(bad)) << bad;
}

}  // namespace
}  // namespace zelvane::files::tsl

namespace zelvane::files::tsl {
namespace {

TEST(LivesetJsonReader, AgreesWithTheGeneralReader) {
    const char* valid[] = {
        R"({"a": [1, -0, 2.5, -1e3, 1E+2, 0.0e0, true, false, null, "x"], "b": {}})",
        R"( ["\u00e9\ud83c\udfb8\"\\\/\b\f\n\r\t", "é"] )",
        R"({"k": 1, "k": 2, "j": 3})",  // a repeated name keeps its place, takes the last value
        "18446744073709551615",
        "-9223372036854775808",
        "123456789012345678901234567890",
        "1e-400",
        "\"\"",
        "[[], {}]",
    };
    for (const char* text : valid) EXPECT_EQ(_parse_json(text), Json::parse(text)) << text;
    const char* invalid[] = {
        "",          " ",      "[1,]",   "{\"a\":1,}", "01",          "1.",           ".5",
        "-",         "+1",     "1e",     "NaN",        "Infinity",    "'x'",          "[1 2]",
        "{\"a\" 1}", "{1: 2}", "\"\t\"", "\"\\x\"",    "\"\\ud800\"", "\"\\udc00x\"", "\"\\u12\"",
        "\"abc",     "[1] 2",  "tru",    "nul",        "1e400",
    };
    for (const char* text : invalid) {
        EXPECT_THROW(Json::parse(text), Json::exception) << text;
        try {
            _parse_json(text);
            ADD_FAILURE() << text;
        } catch (const TslError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Arquivo .tsl inválido: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("(linha "), std::string::npos) << e.what();
        }
    }
    // The general reader skips a byte-order mark; this one does not.
    EXPECT_THROW(_parse_json("\xEF\xBB\xBF{}"), TslError);
}

TEST(LivesetJsonReader, TakesWellFormedParamSetsOutOfTheTree) {
    const ParsedText parsed = _parse_liveset_text(
        R"({"data": [[{"paramSet": {"A": ["00", "7f", " 1F3 "], "B": []}, "memo": {"paramSet": {}}},
                      {"paramSet": {"A": ["7G"]}}, {"paramSet": {"A": "00"}}], [{"paramSet": {}}]],
            "paramSet": {"A": ["00"]}})");
    ASSERT_EQ(parsed.param_sets.size(), 1u);
    EXPECT_EQ(parsed.param_sets[0].at("A"), (std::vector<std::string>{"00", "7f", " 1F3 "}));
    const Json& rows = parsed.doc["data"][0];
    EXPECT_TRUE(rows[0]["paramSet"].is_binary());
    EXPECT_EQ(rows[0]["memo"], Json::parse(R"({"paramSet": {}})"));
    // Shapes the checks must describe stay JSON, and so does every paramSet
    // outside the patch list.
    EXPECT_EQ(rows[1]["paramSet"], Json::parse(R"({"A": ["7G"]})"));
    EXPECT_EQ(rows[2]["paramSet"], Json::parse(R"({"A": "00"})"));
    EXPECT_EQ(parsed.doc["data"][1][0]["paramSet"], Json::object());
    EXPECT_EQ(parsed.doc["paramSet"], Json::parse(R"({"A": ["00"]})"));
}

TEST(LivesetFull, CompletesRowsAndCarriesThreeExtraLists) {
    TempDir dir;
    write_file(
        dir / "six.tsl",
        R"({"name":"Ao vivo","formatRev":"0007","device":"GT-1000","other":1,"data":[)"
        R"([{"memo":"m","paramSet":{"User_patch%common":["43","6c"],"Unknown%x":["00"]},"k":2},)"
        R"({"paramSet":{"User_patch%mstDelay":[]}}],)"
        R"([{"a":1}],[2],7,[4],[5]]})");
    const Liveset got = read_liveset_full(dir / "six.tsl");
    EXPECT_EQ(got.name, "Ao vivo");
    ASSERT_EQ(got.rows.size(), 2u);
    EXPECT_EQ(got.rows[0].memo, "m");
    EXPECT_EQ(got.rows[1].memo, "");
    for (const auto& row : got.rows) EXPECT_EQ(row.param_set.keys(), blocks().keys());
    // Only positions 4 to 19 of a completed common block are blanked; 2 and 3
    // keep the initial bytes.
    const auto& init = blocks().at("User_patch%common").init;
    EXPECT_EQ(patch_name(got.rows[0].param_set), std::string("Cl") + char(init[2]) + char(init[3]));
    EXPECT_EQ(got.extra[0], Json::parse(R"([{"a":1}])"));
    EXPECT_EQ(got.extra[1], Json::parse("[2]"));
    EXPECT_EQ(got.extra[2], Json::array());  // not a list: an empty one

    // Written back: four lists, the fixed header, no other keys.
    write_liveset(dir / "back.tsl", got.name, got.rows, got.extra);
    const std::string text = read_file(dir / "back.tsl");
    EXPECT_EQ(text.rfind(R"({"name":"Ao vivo","formatRev":"0008","device":"GT-1000","data":[[)", 0),
              0u);
    EXPECT_NE(text.find(R"(],[{"a":1}],[2],[]]})"), std::string::npos);
    EXPECT_EQ(text.find("other"), std::string::npos);
    EXPECT_EQ(text.find("\"k\""), std::string::npos);
    EXPECT_EQ(text.find("Unknown"), std::string::npos);
    EXPECT_EQ(text.find_first_of(" \t\n"), text.find("Ao vivo") + 2);

    for (const char* data : {"[]", "[[]]"}) {
        write_file(dir / "empty.tsl", doc_with(data));
        const Liveset e = read_liveset_full(dir / "empty.tsl");
        EXPECT_TRUE(e.rows.empty());
        for (const Json& list : e.extra) EXPECT_EQ(list, Json::array());
    }
}

// The library's reader builds its rows in the table's layout while parsing;
// whatever the file's layout, each row must be full_param_set of the row the
// patch-level reader gives.
TEST(LivesetFull, EveryRowIsTheFullParamSetOfTheRowAsRead) {
    TempDir dir;
    const std::size_t mst = blocks().at("User_patch%mstDelay").init.size();
    std::string long_mst;
    for (std::size_t i = 0; i < mst + 3; ++i) long_mst += std::string(i ? "," : "") + "\"7e\"";
    const std::string rows =
        // Blocks out of table order, an unknown one, a repeated one (the last
        // list counts), an escaped name, long and short lists, odd texts.
        R"([[{"memo":"a","paramSet":{"User_patch%comp":["01"],"Unknown%x":["0x7F"],)"
        R"("User_patch%common":["41","42"],"User_patch%comp":["02","03"],)"
        R"("User_patch\u0025mstDelay":[)" +
        long_mst +
        R"(],"User_patch2%efct":[" 1F3 ","-1"]}},)"
        R"({"paramSet":{}},{"paramSet":null},{},)"
        // The bass chorus block present but empty.
        R"({"paramSet":{"User_patch2%fx1ChorusBass":[],"User_patch%common":[)"
        R"("50","50","50","50","50","50","50","50","50","50","50","50","50","50","50","50",)"
        R"("50","50","50","50","50","50","50","50","50","50","50","50"]}}]])";
    for (const char* rev : {R"("0008")", R"("0007")"}) {
        write_file(dir / "odd.tsl", doc_with(rows, rev));
        const Liveset as_read = _read_rows_for_patches(dir / "odd.tsl");
        const Liveset full = read_liveset_full(dir / "odd.tsl");
        ASSERT_EQ(full.rows.size(), as_read.rows.size());
        for (std::size_t r = 0; r < full.rows.size(); ++r) {
            EXPECT_EQ(full.rows[r].memo, as_read.rows[r].memo) << rev << r;
            EXPECT_EQ(full.rows[r].param_set, full_param_set(as_read.rows[r].param_set))
                << rev << " row " << r;
        }
        EXPECT_EQ(full.rows[0].param_set.at("User_patch%comp")[0], "02");
        EXPECT_EQ(full.rows[0].param_set.at("User_patch%mstDelay")[47], "7e");
        EXPECT_EQ(full.rows[0].param_set.at("User_patch%mstDelay")[48] == "7e",
                  std::string(rev) == R"("0008")");
    }
}

TEST(LivesetFull, RefusesAnUnreadableRevisionBeforeAnyRow) {
    TempDir dir;
    for (const char* rows : {"[]", R"([[{"paramSet": 5}]])"}) {
        write_file(dir / "abc.tsl", doc_with(rows, R"("abc")"));
        try {
            read_liveset_full(dir / "abc.tsl");
            ADD_FAILURE();
        } catch (const TslError& e) {
            EXPECT_STREQ(e.what(), "Arquivo .tsl inválido: formatRev 'abc'.");
        }
    }
    write_file(dir / "list.tsl", doc_with("[]", "[1]"));
    EXPECT_THROW(read_liveset_full(dir / "list.tsl"), TslError);
    // The same faults read_tsl's document half reports, with the same words.
    write_file(dir / "dev.tsl", R"({"name":"n","formatRev":"x","device":"GT-100","data":[]})");
    try {
        read_liveset_full(dir / "dev.tsl");
        ADD_FAILURE();
    } catch (const TslError& e) {
        EXPECT_STREQ(e.what(), "Este .tsl é de outro aparelho (GT-100), não da GT-1000.");
    }
}

TEST(LivesetFull, OurOwnFileComesBackByteForByte) {
    TempDir dir;
    const fs::path source = fixture("tsl/roundtrip.tsl");
    const Liveset got = read_liveset_full(source);
    ASSERT_EQ(got.rows.size(), 3u);
    EXPECT_EQ(got.name, "Três patches");
    EXPECT_EQ(patch_name(got.rows[1].param_set), "Drive Ao");
    write_liveset(dir / "again.tsl", got.name, got.rows, got.extra);
    EXPECT_EQ(read_file(dir / "again.tsl"), read_file(source));
}

TEST(LivesetFull, AFullLivesetOf250PatchesComesBackTheSame) {
    TempDir dir;
    std::vector<LivesetRow> rows(250);
    for (std::size_t p = 0; p < rows.size(); ++p) {
        ParamSet ps = full_param_set(nullptr);
        set_patch_name(ps, "Patch " + std::to_string(p + 1) + " çé");
        int k = int(p);
        for (auto& [name, values] : ps)
            for (auto& v : values) v = hex_byte((k += 7) & 0x7F);
        set_patch_name(ps, "Patch " + std::to_string(p + 1));
        rows[p].param_set = std::move(ps);
        rows[p].memo = p % 3 ? Json("memo ✓ " + std::to_string(p)) : Json(nullptr);
    }
    const std::vector<Json> extra = {Json::parse(R"([{"liveSetId": 1}])")};
    write_liveset(dir / "a.tsl", "Grande", rows, extra);
    const Liveset got = read_liveset_full(dir / "a.tsl");
    ASSERT_EQ(got.rows.size(), 250u);
    EXPECT_EQ(got.rows, rows);
    EXPECT_EQ(patch_name(got.rows[249].param_set), "Patch 250");
    write_liveset(dir / "b.tsl", got.name, got.rows, got.extra);
    EXPECT_EQ(read_file(dir / "b.tsl"), read_file(dir / "a.tsl"));
}

}  // namespace
}  // namespace zelvane::files::tsl

// ALL DATA and STOMPBOX DATA between simulated units and documents: what is
// read, what is sent and in which order, progress, cancel from another
// thread, a link lost on the way, and documents refused before anything is
// sent.

#include <atomic>
#include <thread>

#include "files/backup_test_support.h"

namespace zelvane::files::backup::testing {
namespace {

using Calls = std::vector<std::pair<int, int>>;

std::vector<std::string> keys_of(const Json& doc) {
    std::vector<std::string> out;
    for (auto it = doc.begin(); it != doc.end(); ++it) out.push_back(it.key());
    return out;
}

Json hex_json(const Bytes& b) {
    return Json(_hex(b));
}

// Every table entry of a unit's memory as the other unit holds it.
void expect_same_memory(const device::GT1000Simulator& a, const device::GT1000Simulator& b,
                        bool pedalboard) {
    std::size_t differ = 0;
    for (const BackupTable& table : every_table())
        for (const BackupTableEntry& e : table) {
            if (!pedalboard && e.name.starts_with("PdlBd_patch")) continue;
            if (a.read(e.addr, e.size) != b.read(e.addr, e.size) && ++differ < 5)
                ADD_FAILURE() << e.name << " at " << e.addr;
        }
    EXPECT_EQ(differ, 0u);
}

using BackupTransfer = BackupTest;

TEST_F(BackupTransfer, ReadAllDataHoldsEveryRowOfTheUnit) {
    struct Case {
        std::string model;
        int total;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {"GT-1000",
         272,
         {"system", "userPatch", "stompBoxPatch", "stompBoxCommon", "pedalBoardPatch", "formatRev",
          "device"}},
        {"ZI-1000VUVI",
         271,
         {"system", "userPatch", "stompBoxPatch", "stompBoxCommon", "formatRev", "device"}},
    };
    for (const Case& c : cases) {
        auto dev = open(c.model);
        fill(*sim, 1);
        Calls calls;
        const Json doc = read_all_data(*dev, [&](int d, int t) { calls.emplace_back(d, t); });
        EXPECT_EQ(keys_of(doc), c.keys);
        ASSERT_EQ(calls.size(), std::size_t(c.total));
        EXPECT_EQ(calls.front(), std::make_pair(1, c.total));
        EXPECT_EQ(calls.back(), std::make_pair(c.total, c.total));
        EXPECT_EQ(doc["formatRev"], "0008");
        EXPECT_EQ(doc["device"], "GT-1000");
        ASSERT_EQ(doc["userPatch"].size(), 250u);
        EXPECT_EQ(doc["stompBoxPatch"].size(), 10u);
        EXPECT_EQ(doc["stompBoxCommon"].size(), 10u);

        const Json& common = doc["system"]["System_common"];
        ASSERT_EQ(common.size(), 49u);
        EXPECT_EQ(common[28], hex_json({seeded(1, 28)})[0]);
        EXPECT_EQ(common[48], "0A");
        std::vector<std::string> tail(common.begin() + 29, common.end());
        EXPECT_EQ(tail, _hex(SYSTEM_COMMON_TAIL));
        std::vector<std::string> system_names;
        for (const auto& e : system_table()) system_names.push_back(e.name);
        EXPECT_EQ(keys_of(doc["system"]), system_names);

        const BackupTable last = user_table(250);
        const Json& row = doc["userPatch"][249];
        ASSERT_EQ(row.size(), last.size());
        for (const auto& e : last) ASSERT_EQ(row[e.name], hex_json(seeded_block(1, e))) << e.name;
        const BackupTable names = names_table(9);
        EXPECT_EQ(doc["stompBoxCommon"][9][names.back().name],
                  hex_json(seeded_block(1, names.back())));
    }
}

TEST_F(BackupTransfer, ReadStompboxDataReportsPatchRowsThenNameRows) {
    auto dev = open();
    fill(*sim, 2);
    Calls calls;
    const Json doc = read_stompbox_data(*dev, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(keys_of(doc),
              (std::vector<std::string>{"stompBoxPatch", "stompBoxCommon", "formatRev", "device"}));
    Calls want;
    for (int k = 1; k <= 20; ++k) want.emplace_back(k, 20);
    EXPECT_EQ(calls, want);
    const BackupTable row3 = stompbox_table(3);
    EXPECT_EQ(doc["stompBoxPatch"][3][row3[5].name], hex_json(seeded_block(2, row3[5])));
    EXPECT_EQ(doc["stompBoxCommon"][0].size(), 46u);
}

TEST_F(BackupTransfer, ProgressOfStompboxReadComesAfterEachRow) {
    auto dev = open();
    std::vector<Address> last_read_at_report;
    Address last = -1;
    link->before_send = [&](const device::SysexMessage& m) {
        if (auto p = device::sysex::parse(m); p && p->kind == device::sysex::Kind::rq1)
            last = p->address;
    };
    read_stompbox_data(*dev, [&](int, int) { last_read_at_report.push_back(last); });
    ASSERT_EQ(last_read_at_report.size(), 20u);
    EXPECT_EQ(last_read_at_report[0], stompbox_table(0).back().addr);
    EXPECT_EQ(last_read_at_report[10], names_table(0).back().addr) << "11th after the first names";
}

TEST_F(BackupTransfer, AllDataGoesThroughAnAlbFileIntoAnotherUnitWithSystemCommonLast) {
    for (const std::string model : {"GT-1000", "ZI-1000VUVI"}) {
        auto source = open(model);
        fill(*sim, 3);
        const auto from = sim;
        const fs::path file = save_alb(dir / (model + ".alb"), read_all_data(*source));

        auto target = open(model);
        Calls calls;
        write_all_data(*target, load_alb(file), [&](int d, int t) { calls.emplace_back(d, t); });
        const int total = model == "GT-1000" ? 273 : 272;
        ASSERT_EQ(calls.size(), std::size_t(total));
        EXPECT_EQ(calls.front(), std::make_pair(1, total));
        EXPECT_EQ(calls[calls.size() - 2], std::make_pair(total - 1, total));
        EXPECT_EQ(calls.back(), std::make_pair(total, total));

        ASSERT_FALSE(link->writes.empty());
        const Sent& last = link->writes.back();
        EXPECT_EQ(last.addr, 0);
        EXPECT_EQ(last.data, from->read(0, 29)) << "System_common cut to the unit's 29 bytes";
        for (std::size_t i = 0; i + 1 < link->writes.size(); ++i)
            ASSERT_NE(link->writes[i].addr, 0) << "System_common is sent once, last";
        if (model != "GT-1000") {
            for (const Sent& s : link->writes)
                ASSERT_FALSE(params::models::pedalboard_address(s.addr)) << "no PEDALBOARD on a ZI";
        }
        expect_same_memory(*from, *sim, model == "GT-1000");
    }
}

TEST_F(BackupTransfer, WriteAllDataSendsOnlyWhatTheDocumentHolds) {
    auto dev = open();
    const auto row = [](int seed, int slot) {
        Json r = Json::object();
        for (const auto& e : user_table(slot)) r[e.name] = _hex(seeded_block(seed, e));
        return r;
    };
    Json doc = {{"system", Json::object()},
                {"userPatch", {row(5, 1), nullptr, row(5, 3)}},
                {"stompBoxPatch", Json::array()},
                {"pedalBoardPatch", nullptr},
                {"memo", "ignored"}};
    Calls calls;
    write_all_data(*dev, doc, [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(calls, (Calls{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}})) << "the null row counts";
    const BackupTable slot1 = user_table(1), slot3 = user_table(3);
    std::vector<Address> want;
    for (const auto& e : slot1) want.push_back(e.addr);
    for (const auto& e : slot3) want.push_back(e.addr);
    std::vector<Address> got;
    for (const Sent& s : link->writes) got.push_back(s.addr);
    EXPECT_EQ(got, want) << "slot 2 keeps what the unit holds; no system block";
    EXPECT_EQ(sim->read(slot3[4].addr, slot3[4].size), seeded_block(5, slot3[4]));
}

TEST_F(BackupTransfer, PedalboardRowIsNeitherWrittenNorCountedOnTheZi) {
    auto dev = open("ZI-1000VUVI");
    Json board = Json::object();
    for (const auto& e : pedalboard_table()) board[e.name] = _hex(Bytes(std::size_t(e.size), 1));
    Calls calls;
    write_all_data(*dev, {{"pedalBoardPatch", {board}}},
                   [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(calls, (Calls{{1, 2}, {2, 2}}));
    EXPECT_TRUE(link->writes.empty());
}

TEST_F(BackupTransfer, ListsAreCutToTheBlockAndShortListsSendTheirOwn) {
    auto dev = open();
    const BackupTable system = system_table();
    Json sys = {{"System_midi", Json(std::vector<std::string>(40, "11"))},
                {"System_pitch", {"7F", "80"}},
                {"System_common", Json(std::vector<std::string>(49, "01"))},
                {"Unknown_block", {"01"}}};
    write_all_data(*dev, {{"system", sys}});
    ASSERT_EQ(link->writes.size(), 3u);
    EXPECT_EQ(link->writes[0].addr, system[2].addr);
    EXPECT_EQ(link->writes[0].data, Bytes(27, 0x11));
    EXPECT_EQ(link->writes[1].data, (Bytes{0x7F, 0}));
    EXPECT_EQ(link->writes[2].data, Bytes(29, 1));

    link->writes.clear();
    const BackupTable stomp = stompbox_table(0);
    Json stomp_row = {{stomp[0].name, Json(std::vector<std::string>(stomp[0].size + 5, "22"))}};
    write_stompbox_data(*dev, {{"stompBoxPatch", {stomp_row}}});
    EXPECT_EQ(link->writes.front().addr, stomp[0].addr);
    EXPECT_EQ(link->writes.front().data, Bytes(std::size_t(stomp[0].size), 0x22));
}

TEST_F(BackupTransfer, EmptyStompboxDocumentResetsEveryMemory) {
    auto dev = open();
    fill(*sim, 6);
    sim->write(0, Bytes{0, 0, 1, 2});
    Calls calls;
    const Bytes last =
        write_stompbox_data(*dev, Json::object(), [&](int d, int t) { calls.emplace_back(d, t); });
    EXPECT_EQ(last, (Bytes{0, 0, 1, 2}));
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls.back(), std::make_pair(20, 20));
    std::size_t blocks = 0;
    for (int r = 0; r < STOMPBOX_ROWS; ++r) {
        for (const auto& e : stompbox_table(r)) {
            ASSERT_EQ(sim->read(e.addr, e.size), stompbox_init(e.name)) << e.name << r;
            ++blocks;
        }
        for (const auto& e : names_table(r)) {
            ASSERT_EQ(sim->read(e.addr, e.size), Bytes(16, ' '));
            ++blocks;
        }
    }
    EXPECT_EQ(link->writes.size(), blocks);
    const auto last_frame = device::sysex::parse(link->last_frame);
    ASSERT_TRUE(last_frame);
    EXPECT_EQ(last_frame->kind, device::sysex::Kind::rq1) << "the 4-byte read ends the transfer";
}

TEST_F(BackupTransfer, ShortNameListIsCompletedWithBlanks) {
    auto dev = open();
    Json names = {{"StompBox_common%name(1)", {"41", "42", "43"}}};
    write_stompbox_data(*dev, {{"stompBoxCommon", {Json::object(), names}}});
    const BackupTableEntry first = names_table(1)[0];
    EXPECT_EQ(sim->read(first.addr, 16), (Bytes{'A', 'B', 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST_F(BackupTransfer, CancelFromAnotherThreadStopsBeforeSystemCommon) {
    auto dev = open();
    fill(*sim, 7);
    const Json doc = read_all_data(*dev);
    auto target = open();
    std::atomic<bool> stop{false};
    Calls calls;
    const auto progress = [&](int d, int t) {
        calls.emplace_back(d, t);
        // The interface thread asks to stop while the user rows go out.
        if (d == 10) std::thread([&] { stop = true; }).join();
    };
    EXPECT_THROW(write_all_data(*target, doc, progress, [&] { return stop.load(); }), Cancelled);
    EXPECT_EQ(calls.back(), std::make_pair(10, 273));
    ASSERT_FALSE(link->writes.empty());
    for (const Sent& s : link->writes) ASSERT_NE(s.addr, 0) << "System_common not written";
    const BackupTable slot9 = user_table(9);
    EXPECT_EQ(link->writes.back().addr, slot9.back().addr) << "row 9 done, row 10 not begun";

    // A cancel asked before a read stops it too, with no document.
    const std::size_t frames = link->frames;
    EXPECT_THROW(read_stompbox_data(*target, {}, [&] { return stop.load(); }), Cancelled);
    EXPECT_EQ(link->frames, frames);
}

TEST_F(BackupTransfer, LostLinkStopsTheWriteAndKeepsSystemCommonBack) {
    auto dev = open();
    fill(*sim, 8);
    const Json doc = read_all_data(*dev);
    auto target = open();
    std::size_t seen = 0;
    link->before_send = [&](const device::SysexMessage&) {
        if (++seen == 500) link->abort();
    };
    EXPECT_THROW(write_all_data(*target, doc), device::PortLost);
    EXPECT_EQ(link->writes.size(), 499u) << "what was written stays";
    for (const Sent& s : link->writes) ASSERT_NE(s.addr, 0);
}

TEST_F(BackupTransfer, FaultyDocumentsSendNothing) {
    const auto full_user = [](int slot) {
        Json r = Json::object();
        for (const auto& e : user_table(slot)) r[e.name] = _hex(Bytes(std::size_t(e.size), 1));
        return r;
    };
    Json users = Json::array();
    for (int slot = 1; slot <= 250; ++slot) users.push_back(full_user(slot));
    Json bad_last = users;
    bad_last[249]["User_patch%common"][3] = "ZZ";
    Json not_list = users;
    not_list[249]["User_patch%led"] = "7F7F";

    struct Case {
        std::string what;
        Json doc;
        bool stompbox;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"bad entry in the last user row",
         {{"system", {{"System_midi", {"01"}}}}, {"userPatch", bad_last}},
         false,
         "Arquivo inválido: userPatch, linha 250, bloco User_patch%common."},
        {"block value that is not a list",
         {{"userPatch", not_list}},
         false,
         "Arquivo inválido: userPatch, linha 250, bloco User_patch%led."},
        {"row that is a number",
         {{"userPatch", {full_user(1), 5}}},
         false,
         "Arquivo inválido: userPatch, linha 2."},
        {"row that is a list",
         {{"stompBoxCommon", {Json::array({1})}}},
         false,
         "Arquivo inválido: stompBoxCommon, linha 1."},
        {"part that is an object",
         {{"userPatch", {{"1", full_user(1)}}}},
         false,
         "Arquivo inválido: userPatch."},
        {"system that is a list", {{"system", {1, 2}}}, false, "Arquivo inválido: system."},
        {"bad System_common entry",
         {{"system", {{"System_common", {"00", 1.5}}}}},
         false,
         "Arquivo inválido: system, bloco System_common."},
        {"null STOMPBOX row",
         {{"stompBoxPatch", {Json::object(), nullptr}}},
         true,
         "Arquivo inválido: stompBoxPatch, linha 2."},
        {"empty list as STOMPBOX row",
         {{"stompBoxCommon", {Json::array({Json::array()})}}},
         true,
         "Arquivo inválido: stompBoxCommon, linha 1."},
        {"bad STOMPBOX name entry",
         {{"stompBoxCommon", Json::array({Json::object(),
                                          Json::object(),
                                          Json::object(),
                                          {{"StompBox_common3%name(2)", {"41", "G1"}}}})}},
         true,
         "Arquivo inválido: stompBoxCommon, linha 4, bloco StompBox_common3%name(2)."},
        {"STOMPBOX part that is text",
         {{"stompBoxPatch", "rows"}},
         true,
         "Arquivo inválido: stompBoxPatch."},
    };
    auto dev = open();
    for (const Case& c : cases) {
        try {
            if (c.stompbox)
                write_stompbox_data(*dev, c.doc);
            else
                write_all_data(*dev, c.doc);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const BackupError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what;
        }
        EXPECT_EQ(link->frames, 0u) << c.what;
    }
}

TEST_F(BackupTransfer, BytesAboveSevenBitsAreMaskedNotRefused) {
    auto dev = open();
    write_all_data(*dev, {{"system", {{"Setup_temp", {"80", "FF", "1FF", 65}}}}});
    ASSERT_EQ(link->writes.size(), 1u);
    EXPECT_EQ(link->writes[0].data, (Bytes{0, 0x7F, 0x7F, 0x65}));
}

}  // namespace
}  // namespace zelvane::files::backup::testing

// The session against the simulated unit behind the misbehaving test link:
// identity and model, editor mode, the unit's own messages, split reads, the
// readiness wait and the editor commands.

#include <chrono>
#include <thread>

#include "support/gt1000_peer.h"
#include "support/session_support.h"

namespace zelvane::device::sessiontest {
namespace {

using namespace std::chrono_literals;

// -------------------------------------------------------------- identity ----

TEST_F(SessionTest, IdentifiesEachModelByItsRevision) {
    struct Case {
        std::string model;
        bool core;
    };
    for (const Case& c : {Case{"GT-1000", false}, Case{"ZI-1000VUVI", true}}) {
        auto s = open(c.model);
        sim->dev = 17;
        EXPECT_EQ(s->label(), "GT-1000 / ZI-1000VUVI");
        EXPECT_EQ(s->identify(), 17);
        EXPECT_EQ(s->dev(), 17);
        EXPECT_EQ(s->is_core(), c.core) << c.model;
        EXPECT_EQ(s->model(), c.model);
        EXPECT_EQ(s->label(), c.model);
    }
}

TEST_F(SessionTest, IdentifyRefusesAnotherFamilyAndWaitsPastIt) {
    const std::uint8_t other[] = {0x4F, 0x04};
    auto s = open();
    link->configure([](auto& k) { k.silent = true; });
    link->inject(sysex::identity_reply(16, other), 0.02);
    try {
        s->identify();
        FAIL() << "no error";
    } catch (const NotFound& e) {  // a WrongDevice is a NotFound
        EXPECT_NE(dynamic_cast<const WrongDevice*>(&e), nullptr);
        EXPECT_STREQ(e.what(), "O aparelho conectado não é uma GT-1000 nem uma ZI-1000VUVI.");
    }

    // Another family first, then the unit: the unit is taken.
    link->inject(sysex::identity_reply(16, other), 0.02);
    link->inject(sysex::identity_reply(20), 0.04);
    EXPECT_EQ(s->identify(), 20);
}

TEST_F(SessionTest, IdentifyReportsSilenceAndDropsOtherFrames) {
    auto s = open();
    link->configure([](auto& k) { k.silent = true; });
    link->inject(frame(0x1234, {1}), 0.02);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(
        {
            try {
                s->identify();
            } catch (const WrongDevice&) {
                FAIL() << "silence is not a wrong device";
            } catch (const NotFound& e) {
                EXPECT_STREQ(e.what(),
                             "A GT-1000 ou ZI-1000VUVI não respondeu. Confira o cabo USB, o "
                             "driver e se a pedaleira está ligada.");
                throw;
            }
        },
        NotFound);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);
    EXPECT_TRUE(peer(*s).unsolicited().empty());
    EXPECT_FALSE(s->revision());
}

TEST_F(SessionTest, ShortIdentityReplyLeavesTheModelUnknown) {
    auto s = open();
    link->configure([](auto& k) { k.silent = true; });
    link->inject({0xF0, 0x7E, 0x15, 0x06, 0x02, 0x41, 0xF7}, 0.02);
    EXPECT_EQ(s->identify(), 0x15);
    EXPECT_FALSE(s->revision());
    EXPECT_EQ(s->label(), "GT-1000 / ZI-1000VUVI");
    EXPECT_EQ(s->model(), "GT-1000");
}

TEST_F(SessionTest, WriteTimeoutFollowsTheReadTimeout) {
    auto link = std::make_shared<FakeUnitTransport>();
    EXPECT_EQ(GT1000(link).write_timeout, 3.0);
    EXPECT_EQ(GT1000(link, 2.0, 16, 0.0, 15.0).write_timeout, 15.0);
    EXPECT_EQ(GT1000(link, 5.0).write_timeout, 5.0);
    EXPECT_EQ(GT1000(link, 5.0, 16, 0.0, 0.0).write_timeout, 5.0);
}

TEST_F(SessionTest, HasParamFollowsTheConnectedModel) {
    auto s = open("ZI-1000VUVI");
    s->identify();
    EXPECT_TRUE(s->has_param("PatchFx", 3, "SW"));
    EXPECT_FALSE(s->has_param("PatchFx", 4, "SW"));
    EXPECT_FALSE(s->has_param("PatchFx", 1, "GT ONLY"));
    auto g = open("GT-1000");
    g->identify();
    EXPECT_TRUE(g->has_param("PatchFx", 4, "GT ONLY"));
}

TEST_F(SessionTest, NotesGoToTheTrafficLogAsAscii) {
    testsupport::TempDir dir;
    auto s = open();
    s->note("nothing happens without a log");
    link->log = std::make_shared<MidiLog>(dir / "midi_log.txt");
    s->note("a\u00e7\u00e3o");
    link->log->close();
    EXPECT_NE(testsupport::read_file(dir / "midi_log.txt").find(logged_note("a??o")),
              std::string::npos);
}

// ---------------------------------------------------- unsolicited messages ----

TEST_F(SessionTest, KeepsOnlyValidDt1sOfTheUnit) {
    auto s = open();
    peer(*s)._keep_unsolicited();
    EXPECT_TRUE(peer(*s).unsolicited().empty());
    SysexMessage bad = frame(0x1234, {5});
    bad[bad.size() - 2] ^= 1;
    link->inject(frame(0x1234, {5}));
    link->inject(sysex::identity_reply(16));
    link->inject(bad);
    peer(*s)._keep_unsolicited();
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, 0x1234);
}

TEST_F(SessionTest, SwallowsTheEchoOfTheProgramsOwnPatchChangeOnce) {
    auto s = open();
    const std::array<std::uint8_t, 4> five = {0, 0, 0, 5};
    peer(*s)._sent_number() = {{five, GT1000::Clock::now() + 1s}};
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 5}));
    peer(*s)._keep_unsolicited();
    EXPECT_TRUE(peer(*s).unsolicited().empty());
    EXPECT_FALSE(peer(*s)._sent_number());
    EXPECT_FALSE(peer(*s)._patch_seen());

    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 5}));
    peer(*s)._keep_unsolicited();
    EXPECT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_TRUE(peer(*s)._patch_seen());

    // Past its window the echo counts as a change made on the unit.
    peer(*s)._patch_seen() = false;
    peer(*s)._sent_number() = {{five, GT1000::Clock::now() - 1ms}};
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 5}));
    peer(*s)._keep_unsolicited();
    EXPECT_TRUE(peer(*s)._patch_seen());
    EXPECT_TRUE(peer(*s)._sent_number());

    // A short message there, or one a byte further, is no patch number.
    peer(*s)._patch_seen() = false;
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0}));
    link->inject(frame(1, {0, 0, 0, 7}));
    peer(*s)._keep_unsolicited();
    EXPECT_FALSE(peer(*s)._patch_seen());
}

TEST_F(SessionTest, CheckChangedRaisesOnlyForAWatchedRead) {
    auto s = open();
    peer(*s)._patch_seen() = true;
    s->abort_read = true;
    EXPECT_NO_THROW(peer(*s)._check_changed());
    s->watch_patch = true;
    peer(*s)._patch_seen() = false;
    EXPECT_THROW(peer(*s)._check_changed(), PatchChanged);
    s->abort_read = false;
    EXPECT_NO_THROW(peer(*s)._check_changed());
}

TEST_F(SessionTest, DiscardDropsTheNamedAddressesOrEverything) {
    auto s = open();
    link->inject(frame(gt1000::STOMPBOX_LOADED[0], {1}));
    link->inject(frame(0x1234, {1}));
    link->inject(frame(gt1000::STOMPBOX_LOADED[1], {1}));
    s->discard_unsolicited(std::span<const std::int64_t>());
    EXPECT_EQ(peer(*s).unsolicited().size(), 3u);
    s->discard_unsolicited(gt1000::STOMPBOX_LOADED);
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, 0x1234);
    link->inject(frame(0x2222, {1}));
    s->discard_unsolicited();
    EXPECT_TRUE(peer(*s).unsolicited().empty());
}

TEST_F(SessionTest, KeptMessagesAreBoundedAndPatchChangesSurvive) {
    auto s = open();
    peer(*s)._unsolicited(*sysex::parse(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 3})));
    for (std::size_t i = 0; i < gt1000::UNSOLICITED_LIMIT + 50; ++i)
        peer(*s)._unsolicited(*sysex::parse(frame(gt1000::TUNER_DATA, {std::uint8_t(i % 100)})));
    EXPECT_EQ(peer(*s).unsolicited().size(), gt1000::UNSOLICITED_LIMIT);
    EXPECT_EQ(peer(*s).unsolicited().front().address, params::address::SYSTEM_COMMON);
    // The newest readings stay; the oldest went.
    EXPECT_EQ(peer(*s).unsolicited().back().data[0], (gt1000::UNSOLICITED_LIMIT + 49) % 100);
    EXPECT_EQ(peer(*s).unsolicited()[1].data[0], 51u);

    // Without tuner readings left, other messages make room, never the patch.
    for (std::size_t i = 0; i < gt1000::UNSOLICITED_LIMIT; ++i)
        peer(*s)._unsolicited(*sysex::parse(frame(0x1234, {1})));
    EXPECT_EQ(peer(*s).unsolicited().size(), gt1000::UNSOLICITED_LIMIT);
    EXPECT_EQ(peer(*s).unsolicited().front().address, params::address::SYSTEM_COMMON);
}

// ----------------------------------------------------------------- reads ----

TEST(SessionPieces, CutsAtMarksAndEvery128Bytes) {
    const std::int64_t A = TEMP;
    struct Case {
        std::int64_t size;
        std::vector<int> cuts;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        {0, {}, {}},
        {1, {}, {{A, 1}}},
        {128, {}, {{A, 128}}},
        {129, {}, {{A, 128}, {A + 128, 1}}},
        {300, {}, {{A, 128}, {A + 128, 128}, {A + 256, 44}}},
        {300, {104}, {{A, 104}, {A + 104, 128}, {A + 232, 68}}},
        {300, {100, 0, 300, 400, 100, -5}, {{A, 100}, {A + 100, 128}, {A + 228, 72}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GT1000TestPeer::_pieces(A, c.size, c.cuts), c.pieces) << c.size;
}

TEST_F(SessionTest, RequestReadsPieceByPieceInAddressOrder) {
    auto s = open();
    sim->write(TEMP, counting(300, 7));
    link->configure([](auto& k) { k.split = 50; });  // each piece comes in parts
    EXPECT_EQ(s->request(TEMP, 300), counting(300, 7));
    const std::vector<Piece> asked = {{TEMP, 128}, {TEMP + 128, 128}, {TEMP + 256, 44}};
    EXPECT_EQ(link->requests(), asked);
    // 10 00 02 2C is 300 bytes on.
    EXPECT_EQ(params::address::to_bytes(TEMP + 256 + 44),
              (std::vector<std::uint8_t>{0x10, 0, 2, 0x2C}));

    const int cut[] = {100};
    EXPECT_EQ(s->request(TEMP, 300, cut), counting(300, 7));
    EXPECT_EQ(s->request(TEMP, 0), GT1000::Bytes{});
    EXPECT_EQ(link->requests().size(), 6u);
}

TEST_F(SessionTest, RequestTakesBytesInsideThePieceOnlyAndKeepsOtherDt1s) {
    auto s = open();
    link->configure([](auto& k) { k.silent = true; });
    // Second half first, then a DT1 that starts 16 bytes early and covers all;
    // a parameter turned on the unit arrives in between.
    link->inject(frame(TEMP + 64, counting(64, 64)), 0.02);
    link->inject(frame(0x1234, {9}), 0.03);
    std::vector<std::uint8_t> wide = counting(16, 100);
    const auto body = counting(128, 1);
    wide.insert(wide.end(), body.begin(), body.end());
    link->inject(frame(TEMP - 16, wide), 0.04);
    EXPECT_EQ(s->request(TEMP, 128), body);
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, 0x1234);
}

TEST_F(SessionTest, RequestFailsAfterSilenceFromTheLastPart) {
    auto s = open("GT-1000", 0.2);
    s->identify();
    link->configure([](auto& k) { k.silent = true; });
    link->inject(frame(TEMP + 128, counting(100)), 0.15);
    const auto start = std::chrono::steady_clock::now();
    try {
        s->request(TEMP + 128, 128);
        FAIL() << "no error";
    } catch (const DeviceError& e) {
        EXPECT_STREQ(e.what(),
                     "A GT-1000 não respondeu a leitura de 10 00 01 00 (100 de 128 bytes).");
    }
    // The wait starts again with the part that came.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 340ms);
}

TEST_F(SessionTest, RequestServesCachedPiecesWithoutTraffic) {
    auto s = open();
    peer(*s)._cache() = std::map<Piece, GT1000::Bytes>{{{TEMP, 4}, {1, 2, 3, 4}}};
    auto got = peer(*s)._request(TEMP, 4);
    got[0] = 99;
    EXPECT_EQ(peer(*s)._request(TEMP, 4), (GT1000::Bytes{1, 2, 3, 4}));
    EXPECT_TRUE(link->sent().empty());
}

TEST_F(SessionTest, PatchChangeDuringAWatchedReadRaises) {
    auto s = open();
    s->watch_patch = true;
    link->configure([](auto& k) { k.latency = 0.03; });
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 9}), 0.01);
    EXPECT_THROW(s->request(TEMP, 300), PatchChanged);
    EXPECT_EQ(link->requests().size(), 1u);  // raised once the first piece was complete

    // Unwatched, the same change is only recorded.
    auto u = open();
    link->configure([](auto& k) { k.latency = 0.03; });
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 9}), 0.01);
    EXPECT_EQ(u->request(TEMP, 300).size(), 300u);
    EXPECT_TRUE(peer(*u)._patch_seen());
}

TEST_F(SessionTest, AbortReadFromAnotherThreadStopsAWatchedRead) {
    auto s = open();
    s->watch_patch = true;
    link->configure([](auto& k) { k.latency = 0.02; });
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        s->abort_read = true;
    });
    try {
        s->request(TEMP, 20 * 128);
        ADD_FAILURE() << "the read ran to its end";
    } catch (const PatchChanged& e) {
        EXPECT_STREQ(e.what(), "A pedaleira trocou de patch durante a leitura.");
    }
    stopper.join();
    EXPECT_LT(link->requests().size(), 20u);
}

TEST_F(SessionTest, AbortedLinkWakesAWaitingRead) {
    auto s = open("GT-1000", 10.0);
    link->configure([](auto& k) { k.silent = true; });
    std::thread killer([&] {
        std::this_thread::sleep_for(30ms);
        link->abort();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(s->request(TEMP, 4), PortLost);
    killer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// ---------------------------------------------------------- readiness wait ----

TEST_F(SessionTest, WaitReadyAsksUntilTheUnitAccepts) {
    auto s = open();
    link->configure([](auto& k) { k.busy = 3; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(s->wait_ready());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 740ms);  // a pause after each "not yet"
    EXPECT_EQ(s->wait_ready(), true);
    std::size_t questions = 0;
    for (const auto& w : link->writes()) questions += w.address == gt1000::IS_RQ1_ACCEPT;
    EXPECT_EQ(questions, 5u);
}

TEST_F(SessionTest, WaitReadyGoesOnWhenTheUnitStaysBusy) {
    testsupport::TempDir dir;
    auto s = open();
    link->log = std::make_shared<MidiLog>(dir / "midi_log.txt");
    link->configure([](auto& k) { k.busy = 1000; });
    EXPECT_FALSE(s->wait_ready(2));
    link->log->close();
    EXPECT_NE(testsupport::read_file(dir / "midi_log.txt")
                  .find(logged_note("IS_RQ1_ACCEPT: a pedaleira nao liberou a leitura depois "
                                    "de 2 perguntas; lendo assim mesmo")),
              std::string::npos);
}

TEST_F(SessionTest, WaitReadyFailsOnSilenceAndKeepsOtherDt1s) {
    auto s = open();
    s->identify();
    link->configure([](auto& k) { k.silent = true; });
    link->inject(frame(gt1000::IS_RQ1_ACCEPT, {}), 0.02);  // no data: not an answer
    link->inject(frame(0x1234, {1}), 0.03);
    try {
        s->wait_ready(3);
        FAIL() << "no error";
    } catch (const DeviceError& e) {
        EXPECT_STREQ(e.what(), "A GT-1000 não liberou a leitura (sem resposta em 3 tentativas).");
    }
    EXPECT_EQ(peer(*s).unsolicited().size(), 2u);
    EXPECT_THROW(s->wait_ready(0), DeviceError);
}

TEST_F(SessionTest, WaitReadyTakesAnOldAnswerAsTheUnitsOwnMessage) {
    auto s = open();
    link->configure([](auto& k) { k.busy = 1; });
    link->inject(frame(gt1000::IS_RQ1_ACCEPT, {1}));  // left over from before
    EXPECT_TRUE(s->wait_ready());
    std::size_t questions = 0;
    for (const auto& w : link->writes()) questions += w.address == gt1000::IS_RQ1_ACCEPT;
    EXPECT_EQ(questions, 2u);
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, gt1000::IS_RQ1_ACCEPT);
}

// --------------------------------------------------------- sends, commands ----

TEST_F(SessionTest, SendDataCutsLongRunsIntoDt1s) {
    auto s = open();
    s->send_data(TEMP, std::vector<std::uint8_t>{});
    EXPECT_TRUE(link->sent().empty());
    s->send_data(TEMP, counting(300));
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].address, TEMP);
    EXPECT_EQ(w[1].address, TEMP + 128);
    EXPECT_EQ(w[2].address, TEMP + 256);
    EXPECT_EQ(w[2].data.size(), 44u);
    EXPECT_EQ(sim->read(TEMP, 300), counting(300));

    s->write_gap = 0.005;
    const auto start = std::chrono::steady_clock::now();
    s->send_data(TEMP, counting(300));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 15ms);
}

TEST_F(SessionTest, WaitDt1KeepsWhatItDoesNotWaitFor) {
    auto s = open();
    const std::int64_t x[] = {0x4000};
    EXPECT_FALSE(s->wait_dt1(std::span<const std::int64_t>(x), 0.0));
    link->inject(frame(0x1234, {1}), 0.01);
    link->inject(frame(0x4000, {1}), 0.02);
    EXPECT_TRUE(s->wait_dt1(std::span<const std::int64_t>(x), 1.0));
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, 0x1234);

    link->inject(frame(0x5555, {1}), 0.01);
    EXPECT_TRUE(s->wait_dt1());
    EXPECT_EQ(peer(*s).unsolicited().back().address, 0x5555);
}

TEST_F(SessionTest, WriteCommandSendsTheSlotAndWaitsForTheUnit) {
    auto s = open();
    sim->editor_mode = true;
    link->inject(frame(gt1000::PATCH_WRITE, {0, 0}));  // old, before the command
    EXPECT_TRUE(s->write_command(129));
    const auto w = link->writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].address, gt1000::PATCH_WRITE);
    EXPECT_EQ(w[0].data, (std::vector<std::uint8_t>{1, 0}));
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);  // the old one, kept for the poll

    EXPECT_EQ(
        sysex::dt1(16, gt1000::PATCH_WRITE, std::vector<std::uint8_t>{0, 0}),
        (SysexMessage{0xF0, 0x41, 0x10, 0, 0, 0, 0x4F, 0x12, 0x7F, 0, 1, 4, 0, 0, 0x7C, 0xF7}));
}

TEST_F(SessionTest, UnconfirmedCommandsFail) {
    auto s = open();
    s->write_timeout = 0.1;
    link->configure([](auto& k) { k.silent = true; });
    EXPECT_FALSE(s->write_command(1));
    try {
        s->clear_temp();
        FAIL() << "no error";
    } catch (const DeviceError& e) {
        EXPECT_STREQ(e.what(), "A pedaleira não confirmou o CLEAR do patch.");
    }
    link->inject(frame(gt1000::PATCH_TEMP_CLEAR, {0}), 0.02);
    EXPECT_TRUE(s->clear_temp());
}

}  // namespace
}  // namespace zelvane::device::sessiontest

// Pipelined reads over the threaded test link: the window stays within its
// bounds, stalled requests are sent again, the fourth stall fails the pass,
// and a failed pass falls back to one request at a time without losing what
// the unit said meanwhile.

#include <set>

#include "support/gt1000_peer.h"
#include "support/in_flight.h"
#include "support/session_support.h"

namespace zelvane::device::sessiontest {
namespace {

using CountingFake = testsupport::InFlightCounting<RecordingFake>;

class PipelineTest : public SessionTest {
protected:
    std::unique_ptr<GT1000> open_pipelined(double latency = 0.003) {
        sim = std::make_shared<GT1000Simulator>();
        counting_link = std::make_shared<CountingFake>(sim);
        link = counting_link;
        link->configure([latency](auto& k) { k.latency = latency; });
        auto s = std::make_unique<GT1000>(link, 0.5);
        s->pipeline = 8;
        peer(*s).PIPE_STALL() = 0.05;
        return s;
    }

    // `count` pieces of `size` bytes from the start of the temporary patch,
    // with the simulated unit holding known bytes there.
    std::vector<Piece> pieces(int count, int size) {
        sim->write(TEMP, counting(std::size_t(count * size), 3));
        std::vector<Piece> out;
        for (int i = 0; i < count; ++i) out.emplace_back(TEMP + i * size, size);
        return out;
    }

    void drop_requests_for(Piece piece, int how_many) {
        auto left = std::make_shared<int>(how_many);
        link->configure([piece, left](auto& k) {
            k.drop_if = [piece, left](const sysex::ParsedSysex& p) {
                if (p.kind != sysex::Kind::rq1 || p.address != piece.first) return false;
                return (*left)-- > 0;
            };
        });
    }

    std::shared_ptr<CountingFake> counting_link;
};

TEST_F(PipelineTest, WindowStaysWithinCountAndBytes) {
    struct Row {
        int size;
        std::size_t most;
    };
    for (const Row& r : {Row{128, 2}, Row{16, 8}, Row{64, 4}}) {
        SCOPED_TRACE(r.size);
        auto s = open_pipelined();
        const auto list = pieces(20, r.size);
        const auto got = peer(*s)._fetch_many(list);
        ASSERT_EQ(got.size(), 20u);
        for (const Piece& p : list) EXPECT_EQ(got.at(p), sim->read(p.first, p.second));
        EXPECT_EQ(counting_link->most, r.most);
        EXPECT_TRUE(peer(*s).unsolicited().empty());
    }
}

TEST_F(PipelineTest, PieceLargerThanTheByteBoundGoesOutAlone) {
    auto s = open_pipelined();
    peer(*s).PIPE_BYTES() = 100;
    const auto list = pieces(3, 128);
    EXPECT_EQ(peer(*s)._fetch_many(list).size(), 3u);
    EXPECT_EQ(counting_link->most, 1u);
}

TEST_F(PipelineTest, RepliesInPartsAndAcrossPiecesAreAssembled) {
    auto s = open_pipelined(0.0);
    link->configure([](auto& k) { k.silent = true; });
    const auto list = pieces(2, 16);
    // One DT1 finishes both pieces; a parameter turned on the unit is kept.
    link->inject(frame(0x1234, {7}), 0.01);
    link->inject(frame(TEMP, counting(32, 3)), 0.02);
    const auto got = peer(*s)._fetch_many(list);
    EXPECT_EQ(got.at(list[0]), counting(16, 3));
    EXPECT_EQ(got.at(list[1]), counting(16, 19));
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, 0x1234);

    // Replies cut in two, duplicated: late copies of finished pieces leave no trace.
    auto d = open_pipelined();
    link->configure([](auto& k) {
        k.split = 64;
        k.duplicate = true;
    });
    const auto big = pieces(6, 128);
    const auto all = peer(*d)._fetch_many(big);
    for (const Piece& p : big) EXPECT_EQ(all.at(p), sim->read(p.first, p.second));
    EXPECT_TRUE(peer(*d).unsolicited().empty());
}

TEST_F(PipelineTest, StalledRequestsAreSentAgain) {
    auto s = open_pipelined();
    const auto list = pieces(6, 128);
    drop_requests_for(list[3], 3);
    const auto got = peer(*s)._fetch_many(list);
    EXPECT_EQ(got.at(list[3]), sim->read(list[3].first, 128));
    EXPECT_EQ(counting_link->asked.at(list[3]), 4);  // sent, then three stalls
    EXPECT_LE(counting_link->most, 2u);
}

TEST_F(PipelineTest, FourthStallFailsThePass) {
    auto s = open_pipelined();
    s->identify();
    const auto list = pieces(4, 128);
    drop_requests_for(list[2], 1000);
    try {
        peer(*s)._fetch_many(list);
        FAIL() << "no error";
    } catch (const DeviceError& e) {
        EXPECT_STREQ(e.what(),
                     "A GT-1000 não respondeu a leitura de 10 00 02 00 (0 de 128 bytes).");
    }
    EXPECT_EQ(counting_link->asked.at(list[2]), 4);
}

TEST_F(PipelineTest, PrefetchFillsTheCacheThatRequestsUse) {
    auto s = open_pipelined();
    auto list = pieces(5, 128);
    list.push_back(list[0]);      // repeated pieces are asked for once
    list.emplace_back(TEMP, 16);  // same address, other size: another piece
    peer(*s)._prefetch(list);
    ASSERT_TRUE(peer(*s)._cache());
    EXPECT_EQ(peer(*s)._cache()->size(), 6u);
    EXPECT_EQ(counting_link->asked.at(list[0]), 1);
    const auto before = link->sent().size();
    EXPECT_EQ(s->request(TEMP, 5 * 128), sim->read(TEMP, 5 * 128));
    EXPECT_EQ(link->sent().size(), before);

    // Without pipelining, or with nothing to read, nothing happens.
    s->pipeline = 0;
    peer(*s)._prefetch(list);
    s->pipeline = 8;
    peer(*s)._prefetch({});
    EXPECT_EQ(link->sent().size(), before);
    EXPECT_TRUE(peer(*s)._cache());
}

TEST_F(PipelineTest, FailedPrefetchFallsBackAndKeepsTheUnitsOwnNews) {
    testsupport::TempDir dir;
    auto s = open_pipelined();
    s->identify();
    link->log = std::make_shared<MidiLog>(dir / "midi_log.txt");
    const auto list = pieces(3, 128);
    drop_requests_for(list[1], 1000);
    // During the pause after the failure: a late answer to the abandoned
    // request, and the player choosing another patch on the unit.
    link->inject(frame(list[1].first, counting(128)), 0.33);
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 7}), 0.36);
    peer(*s)._prefetch(list);
    EXPECT_FALSE(peer(*s)._cache());
    ASSERT_EQ(peer(*s).unsolicited().size(), 1u);
    EXPECT_EQ(peer(*s).unsolicited()[0].address, params::address::SYSTEM_COMMON);
    EXPECT_TRUE(peer(*s)._patch_seen());
    link->log->close();
    EXPECT_NE(testsupport::read_file(dir / "midi_log.txt")
                  .find(logged_note("leitura em sequencia falhou (A GT-1000 n")),
              std::string::npos);

    const auto events = s->poll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEvent::Kind::patch);
    EXPECT_EQ(events[0].slot, 8);
}

TEST_F(PipelineTest, PatchChangeEndsAWatchedPassAndPassesThroughPrefetch) {
    auto s = open_pipelined(0.01);
    s->watch_patch = true;
    const auto list = pieces(10, 128);
    link->inject(frame(params::address::SYSTEM_COMMON, {0, 0, 0, 2}), 0.02);
    peer(*s)._cache() = std::map<Piece, GT1000::Bytes>{};
    EXPECT_THROW(peer(*s)._prefetch(list), PatchChanged);
    EXPECT_TRUE(peer(*s)._cache());  // left for the caller to clear
    EXPECT_LT(counting_link->asked.size(), 10u);
}

TEST_F(PipelineTest, AbortReadFromAnotherThreadStopsThePass) {
    auto s = open_pipelined(0.01);
    s->watch_patch = true;
    const auto list = pieces(40, 128);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        s->abort_read = true;
    });
    EXPECT_THROW(peer(*s)._fetch_many(list), PatchChanged);
    stopper.join();
}

}  // namespace
}  // namespace zelvane::device::sessiontest

#include "device/link/transport.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QRegularExpression>

#include "support/test_support.h"
#include "util/text.h"

namespace zelvane::device {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::TempDir;

// A link whose unit answers every frame with the frame itself.
class LoopLink : public Abortable {
public:
    void send(const SysexMessage& msg) override {
        _check();
        _put(msg);
    }
    void close() override {}
    using Abortable::_put;
};

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

TEST(LinkBase, ReceiveWithoutWaiting) {
    LoopLink link;
    for (double t : {0.0, -1.0}) {
        const auto t0 = Clock::now();
        EXPECT_FALSE(link.receive(t));
        EXPECT_LT(seconds_since(t0), 0.5);
    }
    const auto t0 = Clock::now();
    EXPECT_FALSE(link.receive(0.05));
    EXPECT_GE(seconds_since(t0), 0.045);
}

TEST(LinkBase, FramesComeBackInOrder) {
    LoopLink link;
    link.send({0xF0, 1, 0xF7});
    link.send({0xF0, 2, 0xF7});
    EXPECT_EQ(link.receive(0), (SysexMessage{0xF0, 1, 0xF7}));
    EXPECT_EQ(link.receive(0), (SysexMessage{0xF0, 2, 0xF7}));
    EXPECT_FALSE(link.receive(0.01));
}

TEST(LinkBase, AbortedLinkRaisesEvenWithFramesWaiting) {
    LoopLink link;
    link.send({0xF0, 1, 0xF7});
    link.abort();
    try {
        link.receive(1);
        FAIL();
    } catch (const IoError& e) {  // PortLost is an I/O error
        EXPECT_STREQ(e.what(), "A GT-1000 foi desconectada.");
    }
    EXPECT_THROW(link.send({0xF0, 0xF7}), PortLost);
    link.drain();  // works on a lost link
    EXPECT_EQ(link.pending(), 0u);
}

TEST(LinkBase, RevivedWithoutDrainSeesTheEmptyEntryFirst) {
    LoopLink link;
    link.abort();
    link.abort();
    EXPECT_EQ(link.pending(), 2u);
    link.dead = false;
    EXPECT_FALSE(link.receive(5));  // the empty entry, at once
    EXPECT_FALSE(link.receive(5));
    link.send({0xF0, 3, 0xF7});
    EXPECT_EQ(link.receive(5), (SysexMessage{0xF0, 3, 0xF7}));
    link.abort();
    link.abort();
    link.drain();
    EXPECT_EQ(link.pending(), 0u);
}

TEST(LinkBase, AbortFromAnotherThreadWakesAWaitingReceive) {
    for (int round = 0; round < 20; ++round) {
        LoopLink link;
        std::atomic<bool> raised{false};
        const auto t0 = Clock::now();
        std::thread waiter([&] {
            try {
                link.receive(10);
            } catch (const PortLost&) {
                raised = true;
            }
        });
        if (round % 2) std::this_thread::sleep_for(5ms);
        link.abort();
        waiter.join();
        EXPECT_TRUE(raised);
        EXPECT_LT(seconds_since(t0), 5.0);
    }
}

TEST(LinkBase, ManyThreadsPutWhileOneReceives) {
    LoopLink link;
    constexpr int THREADS = 4, EACH = 500;
    std::vector<std::thread> putters;
    for (int t = 0; t < THREADS; ++t)
        putters.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) link._put({0xF0, std::uint8_t(t), 0xF7});
        });
    int got = 0;
    while (got < THREADS * EACH && link.receive(2)) ++got;
    for (auto& p : putters) p.join();
    EXPECT_EQ(got, THREADS * EACH);
}

TEST(LinkBase, InboxIsBounded) {
    TempDir dir;
    LoopLink link;
    link.log = std::make_shared<MidiLog>(dir / "log.txt");
    link.abort();
    link.dead = false;
    for (std::size_t i = 0; i < Abortable::INBOX_LIMIT + 10; ++i)
        link._put({0xF0, std::uint8_t(i & 0x7F), std::uint8_t((i >> 7) & 0x7F), 0xF7});
    EXPECT_EQ(link.pending(), Abortable::INBOX_LIMIT);
    EXPECT_FALSE(link.receive(0));  // abort's empty entry survives the trimming
    // The oldest frames made way: the first left is number 11.
    EXPECT_EQ(link.receive(0), (SysexMessage{0xF0, 11, 0, 0xF7}));

    SysexMessage huge(Abortable::FRAME_LIMIT + 1, 0);
    link.drain();
    link._put(huge);
    SysexMessage at_limit(Abortable::FRAME_LIMIT, 0);
    link._put(at_limit);
    EXPECT_EQ(link.pending(), 1u);
    link.log->close();
    const std::string text = testsupport::read_file(dir / "log.txt");
    EXPECT_NE(text.find(" ## "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);  // session, full inbox, huge frame
}

// ------------------------------------------------------------- MidiLog ----

std::vector<std::string> lines_of(const fs::path& p) {
    std::vector<std::string> out;
    std::string text = testsupport::read_file(p), cur;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    EXPECT_TRUE(cur.empty()) << "last line without line feed";
    return out;
}

std::string hex_of(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

TEST(MidiLog, LineFormat) {
    TempDir dir;
    const fs::path p = dir / "sub" / "midi_log.txt";
    {
        MidiLog log(p);
        log.write("<-", std::vector<std::uint8_t>{0xF0, 0x41, 0x10, 0xF7});
        log.write("->", std::vector<std::uint8_t>{0, 10, 247});
        log.write("##", std::vector<std::uint8_t>{});
        log.note("porta é");
    }
    const auto lines = lines_of(p);
    ASSERT_EQ(lines.size(), 5u);
    // The rest of the line after the time stamp, or nothing.
    const auto after_stamp = [](const std::string& line) -> std::optional<std::string> {
        static const QRegularExpression stamp(R"(^\d\d:\d\d:\d\d\.\d\d\d (.*)$)");
        const auto m = stamp.match(util::text::q(line));
        if (!m.hasMatch()) return std::nullopt;
        return util::text::u8(m.captured(1));
    };
    const auto first = after_stamp(lines[0]);
    ASSERT_TRUE(first);
    const QRegularExpression session(
        R"(^## 6E 6F 76 61 20 73 65 73 73 61 6F 20 3\d 3\d 3\d 3\d 2D .*$)");
    EXPECT_TRUE(session.match(util::text::q(*first)).hasMatch()) << lines[0];
    const std::string expected[] = {"<- F0 41 10 F7", "-> 00 0A F7", "## ",
                                    "## " + hex_of("porta ?")};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after_stamp(lines[i + 1]), expected[i]);
}

TEST(MidiLog, DefaultPathIsInTheDocumentsFolder) {
    MidiLog log;
    EXPECT_EQ(log.path.filename(), "midi_log.txt");
    EXPECT_EQ(log.path.parent_path().filename(), "Zelvane");
    EXPECT_TRUE(fs::exists(log.path));
}

TEST(MidiLog, OldCopyNames) {
    MidiLog a(fs::path("/nonexistent-zelvane/x/midi_log.txt"));
    EXPECT_EQ(a._old(1).filename(), "midi_log.1.txt");
    TempDir dir;
    MidiLog b(dir / "trace.log");
    EXPECT_EQ(b._old(2), dir / "trace.2.log");
    MidiLog c(dir / "trace");
    EXPECT_EQ(c._old(1), dir / "trace.1");
}

TEST(MidiLog, FileAtTheLimitIsRotatedOnlyAtTheNextWrite) {
    TempDir dir;
    const fs::path p = dir / "midi_log.txt";
    testsupport::write_file(p, std::string(MidiLog::LIMIT, 'x'));
    MidiLog log(p);
    EXPECT_FALSE(fs::exists(log._old(1)));
    EXPECT_GT(fs::file_size(p), MidiLog::LIMIT);  // the session note was appended
    log.write("->", std::vector<std::uint8_t>{0xF0, 0xF7});
    log.close();
    EXPECT_TRUE(fs::exists(log._old(1)));
    const auto lines = lines_of(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("-> F0 F7"), std::string::npos);
}

TEST(MidiLog, FileAboveTheLimitIsRotatedAtConstruction) {
    TempDir dir;
    const fs::path p = dir / "midi_log.txt";
    testsupport::write_file(p, std::string(MidiLog::LIMIT + 1, 'x'));
    testsupport::write_file(dir / "midi_log.1.txt", "one");
    testsupport::write_file(dir / "midi_log.2.txt", "two");
    MidiLog log(p);
    log.close();
    EXPECT_EQ(fs::file_size(dir / "midi_log.1.txt"), MidiLog::LIMIT + 1);
    EXPECT_EQ(testsupport::read_file(dir / "midi_log.2.txt"), "one");
    const auto lines = lines_of(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("## 6E 6F 76 61"), std::string::npos);
}

TEST(MidiLog, RotationWithOnlyTheFileLeavesOnlyTheFirstCopy) {
    TempDir dir;
    const fs::path p = dir / "midi_log.txt";
    testsupport::write_file(p, std::string(MidiLog::LIMIT + 1, 'x'));
    { MidiLog log(p); }
    EXPECT_TRUE(fs::exists(dir / "midi_log.1.txt"));
    EXPECT_FALSE(fs::exists(dir / "midi_log.2.txt"));
}

TEST(MidiLog, UncreatableFolderLeavesTheLogOff) {
    TempDir dir;
    testsupport::write_file(dir / "file", "not a folder");
    MidiLog log(dir / "file" / "sub" / "midi_log.txt");
    log.write("->", std::vector<std::uint8_t>{0xF0, 0xF7});
    log.note("x");
    log.close();
    EXPECT_FALSE(fs::exists(dir / "file" / "sub"));
}

TEST(MidiLog, WriteAfterCloseAddsNothing) {
    TempDir dir;
    MidiLog log(dir / "midi_log.txt");
    log.close();
    const auto before = fs::file_size(dir / "midi_log.txt");
    log.write("->", std::vector<std::uint8_t>{0xF0, 0xF7});
    log.close();
    EXPECT_EQ(fs::file_size(dir / "midi_log.txt"), before);
}

TEST(MidiLog, ThreadsNeverMixTheirLines) {
    TempDir dir;
    const fs::path p = dir / "midi_log.txt";
    {
        MidiLog log(p);
        std::vector<std::thread> ts;
        for (int t = 0; t < 4; ++t)
            ts.emplace_back([&, t] {
                std::vector<std::uint8_t> msg(40, std::uint8_t(t));
                for (int i = 0; i < 200; ++i) log.write(t % 2 ? "<-" : "->", msg);
            });
        for (auto& t : ts) t.join();
    }
    const auto lines = lines_of(p);
    ASSERT_EQ(lines.size(), 801u);
    const QRegularExpression shape(R"(^\d\d:\d\d:\d\d\.\d\d\d (->|<-) (0[0-3])( \2){39}$)");
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(shape.match(util::text::q(lines[i])).hasMatch()) << lines[i];
}

}  // namespace
}  // namespace zelvane::device

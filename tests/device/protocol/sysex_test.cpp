#include "device/protocol/sysex.h"

#include <gtest/gtest.h>

#include "util/errors.h"

namespace zelvane::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Sysex, Checksum) {
    EXPECT_EQ(sysex::checksum(Bytes{}), 0);
    EXPECT_EQ(sysex::checksum(Bytes{0x7F, 0x00, 0x00, 0x00, 0x01}), 0);  // 128: never 0x80
    EXPECT_EQ(sysex::checksum(Bytes{0x10, 0x00, 0x00, 0x00, 0x01}), 0x6F);
}

TEST(Sysex, BuildersGiveTheExactFrames) {
    struct Case {
        SysexMessage built;
        Bytes expected;
    };
    const Case cases[] = {
        {sysex::dt1(16, 0x10 << 21, Bytes{0x01}),
         {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x12, 0x10, 0x00, 0x00, 0x00, 0x01, 0x6F,
          0xF7}},
        {sysex::rq1(16, 0x10 << 21, 128),
         {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x11, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
          0x00, 0x6F, 0xF7}},
        {sysex::dt1(16, (0x7F << 21) | (0x07 << 7) | 0x03, Bytes{0x00}),
         {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x12, 0x7F, 0x00, 0x07, 0x03, 0x00, 0x77,
          0xF7}},
        {sysex::identity_reply(16),
         {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x41, 0x4F, 0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,
          0xF7}},
        {SysexMessage(sysex::IDENTITY_REQUEST.begin(), sysex::IDENTITY_REQUEST.end()),
         {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(Sysex, RoundTripsThroughParse) {
    const std::int64_t addresses[] = {0, 1, 0x10 << 21, (1 << 28) - 1, 16384 * 3 + 127};
    for (int dev : {0, 16, 127}) {
        for (std::int64_t a : addresses) {
            for (const Bytes& data : {Bytes{}, Bytes{0x7F}, Bytes(200, 0x55)}) {
                auto p = sysex::parse(sysex::dt1(dev, a, data));
                ASSERT_TRUE(p);
                EXPECT_EQ(p->kind, sysex::Kind::dt1);
                EXPECT_EQ(p->dev, dev);
                EXPECT_EQ(p->address, a);
                EXPECT_EQ(p->data, data);
            }
            for (std::int64_t size : {0, 1, 128, (1 << 28) - 1}) {
                auto p = sysex::parse(sysex::rq1(dev, a, size));
                ASSERT_TRUE(p);
                EXPECT_EQ(p->kind, sysex::Kind::rq1);
                EXPECT_EQ(p->dev, dev);
                EXPECT_EQ(p->address, a);
                EXPECT_EQ(p->size, size);
            }
        }
    }
    auto id = sysex::parse(sysex::identity_reply(16));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->kind, sysex::Kind::identity);
    EXPECT_EQ(id->dev, 16);
    auto req = sysex::parse(Bytes(sysex::IDENTITY_REQUEST.begin(), sysex::IDENTITY_REQUEST.end()));
    ASSERT_TRUE(req);
    EXPECT_EQ(req->kind, sysex::Kind::identity_request);
    EXPECT_EQ(sysex::kind_name(req->kind), "identity_request");
}

TEST(Sysex, EmptyDt1Of14Bytes) {
    SysexMessage m = sysex::dt1(16, 5, Bytes{});
    ASSERT_EQ(m.size(), 14u);
    auto p = sysex::parse(m);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, sysex::Kind::dt1);
    EXPECT_TRUE(p->data.empty());
}

TEST(Sysex, AnyChangedCoveredByteOrChecksumIsRejected) {
    for (SysexMessage frame :
         {sysex::dt1(16, 0x10 << 21, Bytes{1, 2, 3}), sysex::rq1(16, 77, 128)}) {
        for (std::size_t i = 8; i + 1 < frame.size(); ++i) {
            SysexMessage bad = frame;
            bad[i] ^= 0x01;
            EXPECT_FALSE(sysex::parse(bad)) << "byte " << i;
        }
    }
}

TEST(Sysex, MalformedFramesParseToNothing) {
    SysexMessage good = sysex::dt1(16, 0, Bytes{1});
    SysexMessage no_f0 = good;
    no_f0[0] = 0xF1;
    SysexMessage no_f7 = good;
    no_f7.pop_back();
    no_f7.push_back(0x00);
    SysexMessage other_model = good;
    other_model[6] = 0x4E;
    // An RQ1 with a 9-byte body and a correct checksum.
    SysexMessage long_rq1{0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x11, 0,
                          0,    0,    0,    0,    0,    0,    0,    1};
    long_rq1.push_back(std::uint8_t(sysex::checksum(std::span(long_rq1).subspan(8))));
    long_rq1.push_back(0xF7);
    SysexMessage unknown_command = good;
    unknown_command[7] = 0x13;
    const Bytes cases[] = {
        {},
        {0xF0, 0x7E, 0x7F, 0x06, 0xF7},  // 5 bytes
        no_f0,
        no_f7,
        other_model,
        long_rq1,
        unknown_command,
        {0xF0, 0x7E, 0x10, 0x06, 0x01, 0xF7},                    // request to one device
        {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x42, 0x4F, 0x03, 0xF7},  // other maker's reply
        {0xF0, 0x41, 0x10, 0x00, 0x00, 0x00, 0x4F, 0x12, 0x00, 0x00, 0x00, 0xF7},  // short
    };
    for (const auto& c : cases) EXPECT_FALSE(sysex::parse(c));
}

TEST(Sysex, DeviceIdIsReturnedNotChecked) {
    auto p = sysex::parse(sysex::dt1(0x45, 1, Bytes{2}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->dev, 0x45);
}

TEST(Sysex, BuildersRefuseBytesThatBreakTheFraming) {
    EXPECT_THROW(sysex::dt1(16, 0, Bytes{0x80}), ValueError);
    EXPECT_THROW(sysex::dt1(128, 0, Bytes{}), ValueError);
    EXPECT_THROW(sysex::dt1(-1, 0, Bytes{}), ValueError);
    EXPECT_THROW(sysex::dt1(16, std::int64_t{1} << 28, Bytes{}), ValueError);
    EXPECT_THROW(sysex::dt1(16, -1, Bytes{}), ValueError);
    EXPECT_THROW(sysex::rq1(16, 0, std::int64_t{1} << 28), ValueError);
    EXPECT_THROW(sysex::rq1(16, 0, -1), ValueError);
    EXPECT_THROW(sysex::rq1(200, 0, 1), ValueError);
}

}  // namespace
}  // namespace zelvane::device

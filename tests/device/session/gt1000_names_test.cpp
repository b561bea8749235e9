#include <gtest/gtest.h>

#include "device/session/gt1000.h"
#include "util/errors.h"

namespace zelvane::device {
namespace {

using Bytes = std::vector<std::uint8_t>;
using gt1000::name_bytes;
using gt1000::name_text;
using gt1000::parse_tuner;

Bytes padded(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.resize(16, 32);
    return b;
}

TEST(TunerReading, IdleGroups) {
    const TunerReading idle{};
    for (const auto& r : parse_tuner(Bytes{})) EXPECT_EQ(r, idle);
    Bytes zeros(48, 5);
    for (int i = 0; i < 8; ++i) zeros[6 * i] = 0;
    for (const auto& r : parse_tuner(zeros)) EXPECT_EQ(r, idle);
}

TEST(TunerReading, Groups) {
    const auto r = parse_tuner(Bytes{0x45, 0x01, 0x03, 0x08, 0x08, 0x01});
    EXPECT_EQ(r[0], (TunerReading{"A", 0.0, true}));
    EXPECT_EQ(r[1], TunerReading{});

    Bytes data;
    for (const Bytes& g : {Bytes{12, 0, 0, 0, 0, 0}, Bytes{1, 0, 0, 0, 0, 2}})
        data.insert(data.end(), g.begin(), g.end());
    const auto r2 = parse_tuner(data);
    EXPECT_EQ(r2[0], (TunerReading{"C", -50.0, false}));
    EXPECT_EQ(r2[1], (TunerReading{"C#", -50.0, false}));

    // 47 bytes: seven readings and an idle eighth.
    Bytes full;
    for (int i = 0; i < 8; ++i) full.insert(full.end(), {0x45, 0x01, 0x03, 0x08, 0x08, 0x01});
    full.pop_back();
    const auto r3 = parse_tuner(full);
    EXPECT_TRUE(r3[6].note);
    EXPECT_EQ(r3[7], TunerReading{});
}

TEST(TunerReading, CentsRoundLikeACorrectlyRoundedDecimal) {
    const std::pair<int, double> cases[] = {{5025, 0.2}, {5035, 0.3},  {5045, 0.5},  {5005, 0.1},
                                            {5015, 0.1}, {4975, -0.2}, {10000, 50.0}};
    for (auto [pitch, cents] : cases) {
        Bytes g{69,
                std::uint8_t((pitch >> 12) & 15),
                std::uint8_t((pitch >> 8) & 15),
                std::uint8_t((pitch >> 4) & 15),
                std::uint8_t(pitch & 15),
                1};
        EXPECT_EQ(parse_tuner(g)[0].cents, cents) << pitch;
    }
}

TEST(NameCodes, NameBytes) {
    EXPECT_EQ(name_bytes("Lead"), padded("Lead"));
    EXPECT_EQ(name_bytes("ABCDEFGHIJKLMNOPQRST"), padded("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(name_bytes("Ação"), padded("A??o"));
    EXPECT_EQ(name_bytes("Ação", " "), padded("A  o"));
    EXPECT_EQ(name_bytes(std::nullopt), padded(""));
    EXPECT_EQ(name_bytes(""), padded(""));
    EXPECT_EQ(name_bytes("\t😀x"), padded("??x"));  // one character outside the BMP is one "?"
    EXPECT_THROW(name_bytes("x", "ç"), ValueError);
}

TEST(NameCodes, NameText) {
    EXPECT_EQ(name_text(padded("")), "");
    EXPECT_EQ(name_text(padded("  Clean")), "  Clean");
    EXPECT_EQ(name_text(Bytes{'A', 0, 'B', 127, ' ', 0, 200}), "A B");
}

TEST(NameCodes, RoundTripOfPrintableNames) {
    for (std::string s : {"Lead", "  Clean", "~!@# {}|", "0123456789abcdef", "a b"})
        EXPECT_EQ(name_text(name_bytes(s)), s);
}

TEST(SessionErrors, KindsAndMessages) {
    try {
        throw WrongDevice(std::string(gt1000::MSG_WRONG_DEVICE));
    } catch (const NotFound& e) {
        EXPECT_STREQ(e.what(), "O aparelho conectado não é uma GT-1000 nem uma ZI-1000VUVI.");
    }
    const WrongFirmware wf(gt1000::msg_firmware_old("GT-1000", "4.00"), true, "GT-1000", 8);
    EXPECT_STREQ(wf.what(),
                 "A GT-1000 está com uma versão antiga do System Program. Atualize para a versão "
                 "4.00 ou mais recente do System Program.");
    EXPECT_TRUE(wf.old);
    EXPECT_EQ(wf.level, 8);
    const DeviceError& base = wf;
    EXPECT_NE(dynamic_cast<const WrongFirmware*>(&base), nullptr);
    EXPECT_EQ(gt1000::msg_read_incomplete("ZI-1000VUVI", gt1000::CHAIN, 10, 49),
              "A ZI-1000VUVI não respondeu a leitura de 10 00 10 68 (10 de 49 bytes).");
    EXPECT_EQ(gt1000::msg_not_ready("GT-1000 / ZI-1000VUVI", 40),
              "A GT-1000 / ZI-1000VUVI não liberou a leitura (sem resposta em 40 tentativas).");
    EXPECT_EQ(gt1000::msg_firmware_new("GT-1000", "Zelvane"),
              "A GT-1000 tem um System Program mais novo do que este programa conhece. Atualize o "
              "Zelvane para a versão mais recente.");
    EXPECT_TRUE(gt1000::member(gt1000::NAME_COMMANDS, gt1000::PATCH_WRITE));
    EXPECT_EQ(gt1000::READ_SPLIT().size(), 1u);
}

}  // namespace
}  // namespace zelvane::device

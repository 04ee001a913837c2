// Decoding and encoding rules of the Sorvex and QV8 families, without a recorder.
#include "core/Global_Texts.h"
#include "machine_zone.h"
#include "platform/clock.h"
#include "recorder_access/holding_codec.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tessaly;
using namespace tessaly::holding_codec;
using Bytes = std::vector<std::uint8_t>;

namespace {

// OLE date of a local date and time at whole minutes, through platform::toOleDate like the codec.
double date(int y, int mo, int d, int h, int mi)
{
    return platform::toOleDate(QDate(y, mo, d), QTime(h, mi));
}

// Converts a string to bytes, so encoded output can be compared with readable text.
Bytes bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace

TEST(HoldingCodec, EventByteGivesChannelAndCode)
{
    struct Case {
        model_family family;
        std::uint8_t byte;
        int voie;
        int code;
    } cases[] = {
        {model_family::QV8, 0x07, 1, 6},    // channel 0 and code 7 replaced
        {model_family::QV8, 0x35, 3, 5},    {model_family::QV8, 0x51, 5, 1},
        {model_family::QV8, 0x60, 1, 6},    // channel 6 and code 0 replaced
        {model_family::QV8, 0x56, 5, 6},    {model_family::Sorvex, 0xF3, 16, 3},
        {model_family::Sorvex, 0x00, 1, 0}, {model_family::Sorvex, 0x4F, 5, 15},
    };
    for (const Case& c : cases) {
        EventRecord e;
        // The first five bytes are minute, hour, day, month and two-digit year (30, 8, 14, 2, 25
        // gives 14 February 2025 08:30). The sixth holds channel and code: for QV8, 0x35 gives
        // channel 3 code 5; for Sorvex, the high nibble plus one, so 0xF3 gives channel 16 code 3.
        ASSERT_TRUE(decodeEvent(c.family, Bytes{30, 8, 14, 2, 25, c.byte}, e));
        EXPECT_EQ(e.Voie, c.voie) << int(c.byte);
        EXPECT_EQ(e.Code, c.code) << int(c.byte);
        EXPECT_EQ(e.DateEvt, date(2025, 2, 14, 8, 30));
    }
    EventRecord e;
    // An impossible date and a record one byte short are both refused.
    EXPECT_FALSE(decodeEvent(model_family::QV8, Bytes{30, 8, 31, 2, 25, 0x11}, e)) << "31 February";
    EXPECT_FALSE(decodeEvent(model_family::QV8, Bytes{30, 8, 14, 2, 25}, e)) << "short";
}

TEST(HoldingCodec, MeasureRecordsByFamilyAndChannelCount)
{
    // Sorvex 16 channels: alarm word channel 1 = bit 15 .. channel 16 = bit 0.
    Bytes s16{0, 12, 1, 3, 25, 0x80, 0x01};
    for (int k = 1; k <= 16; ++k) {
        s16.push_back(k == 2 ? 255 : 0);
        s16.push_back(k == 2 ? 156 : static_cast<std::uint8_t>(k));
    }
    s16.push_back(0);
    // 40 = 5 date bytes + a 2-byte alarm word + 16 two-byte values + the one trailing byte pushed
    // above.
    ASSERT_EQ(measureBytes(model_family::Sorvex, 16), 40);
    MeasureRecord m;
    ASSERT_TRUE(decodeMeasure(model_family::Sorvex, 16, s16, m));
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(m.Valeurs(k).Alarme, k == 1 || k == 16) << k;
        EXPECT_EQ(m.DateVoie(k), date(2025, 3, 1, 12, 0));
    }
    // Values are signed big-endian tenths: channel 2 is 0xFF9C = -100, so -10.0; channel 16 is 16,
    // so 1.6.
    EXPECT_FLOAT_EQ(m.Valeurs(2).Valeur, -10.0f);
    EXPECT_FLOAT_EQ(m.Valeurs(16).Valeur, 1.6f);

    // Sorvex 8 channels: one alarm byte, channel 1 = bit 7; a 5-channel count takes channels 1 to 5.
    Bytes s8{0, 12, 1, 3, 25, 0x81};
    for (int k = 1; k <= 8; ++k) {
        s8.push_back(0);
        s8.push_back(static_cast<std::uint8_t>(10 * k));
    }
    // 22 = 5 date bytes + 1 alarm byte + 8 two-byte values. 0x81 sets bits 7 and 0, which are
    // channels 1 and 8.
    ASSERT_EQ(measureBytes(model_family::Sorvex, 8), 22);
    ASSERT_TRUE(decodeMeasure(model_family::Sorvex, 8, s8, m));
    EXPECT_TRUE(m.Valeurs(1).Alarme);
    EXPECT_TRUE(m.Valeurs(8).Alarme);
    EXPECT_FALSE(m.Valeurs(2).Alarme);
    EXPECT_FLOAT_EQ(m.Valeurs(8).Valeur, 8.0f);
    // With a count of 5, only channels 1 to 5 are filled; channel 6 keeps a zero date.
    ASSERT_TRUE(decodeMeasure(model_family::Sorvex, 5, s8, m));
    EXPECT_EQ(m.DateVoie(6), 0.0);
    EXPECT_FLOAT_EQ(m.Valeurs(5).Valeur, 5.0f);

    // QV8: channel 1 = bit 4 .. channel 5 = bit 0.
    Bytes q{0, 12, 1, 3, 25, 0x11, 0, 1, 0, 2, 0, 3, 0, 4, 0xFF, 0xFF};
    // 0x11 sets bits 4 and 0, which are channels 1 and 5. 0xFFFF is -1 tenth, so -0.1.
    ASSERT_TRUE(decodeMeasure(model_family::QV8, 5, q, m));
    EXPECT_TRUE(m.Valeurs(1).Alarme);
    EXPECT_TRUE(m.Valeurs(5).Alarme);
    EXPECT_FALSE(m.Valeurs(3).Alarme);
    EXPECT_FLOAT_EQ(m.Valeurs(5).Valeur, -0.1f);
    EXPECT_FALSE(decodeMeasure(model_family::QV8, 5, Bytes(q.begin(), q.end() - 1), m)) << "short";
}

TEST(HoldingCodec, HeaderLinesKeepTheirOwnSixteenPlaces)
{
    struct Case {
        std::string line1, line2, sent;
    } cases[] = {
        {"Cold store", "Site 7", "Cold store      Site 7          "},
        // A long first line is cut, so the second keeps its place.
        {"ABCDEFGHIJKLMNOPQRST", "Second", "ABCDEFGHIJKLMNOPSecond          "},
        {"  padded  ", "", "padded                          "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(encodeHeader(QString::fromStdString(c.line1), QString::fromStdString(c.line2))), c.sent);

    // Each 16-byte half is trimmed, and the NUL inside the second half reads as a space, giving
    // "Line two".
    Bytes raw = bytes(std::string("  Line one") + std::string(6, '\0') + "Line" + std::string(1, '\0') + "two" + std::string(8, ' '));
    QString l1, l2;
    decodeHeader(raw, l1, l2);
    EXPECT_EQ(l1, QStringLiteral("Line one"));
    EXPECT_EQ(l2, QStringLiteral("Line two"));
}

TEST(HoldingCodec, ChannelNameTextRules)
{
    // Names are trimmed, then padded or cut to 12 characters.
    EXPECT_EQ(str(encodeName(QStringLiteral("AB"))), "AB          ");
    EXPECT_EQ(str(encodeName(QStringLiteral("ABCDEFGHIJKLMN"))), "ABCDEFGHIJKL");
    EXPECT_EQ(str(encodeName(QStringLiteral("  x  "))), "x           ");
    const Bytes answer{'A', 176, '5', ' ', 0, '-', '+', '*', ' ', ' ', ' ', ' '};
    // Byte 176 and the NUL read as spaces, '*' does not appear, and trailing spaces are trimmed.
    // In QV8 names byte 176 reads as a degree sign instead.
    EXPECT_EQ(decodeSorvexName(answer), QStringLiteral("A 5  -+"));
    EXPECT_EQ(decodeQv8Name(Bytes{'A', 176, '5', ' '}), QStringLiteral("A\u00B05"));
}

TEST(HoldingCodec, ClockBlocks)
{
    std::array<std::uint8_t, 6> b{};
    // Sunday 2 March 2025 14:05.
    ASSERT_TRUE(encodeClock(date(2025, 3, 2, 14, 5), 0, b));
    EXPECT_EQ(b, (std::array<std::uint8_t, 6>{5, 14, 0, 2, 3, 25}));
    ASSERT_TRUE(encodeClock(date(2025, 3, 1, 14, 5), 1, b));
    EXPECT_EQ(b, (std::array<std::uint8_t, 6>{5, 14, 7, 1, 3, 25})) << "Saturday, QV8";
    EXPECT_FALSE(encodeClock(date(1999, 12, 31, 23, 0), 0, b));

    // A recorder's clock set to, or read at, the hour the machine's clock
    // skips or repeats: the same bytes in every zone (Sunday 29 March and 25
    // October 2026, 02:30).
    for (const char* zone : {"UTC", "Europe/Paris"}) {
        // The machine's zone is switched for this scope. Equal bytes, and the decode giving back
        // the same local date, show that no zone conversion takes place.
        tessaly::testing::machine_zone use(zone);
        ASSERT_TRUE(encodeClock(date(2026, 3, 29, 2, 30), 0, b)) << zone;
        EXPECT_EQ(b, (std::array<std::uint8_t, 6> {30, 2, 0, 29, 3, 26})) << zone;
        ASSERT_TRUE(encodeClock(date(2026, 10, 25, 2, 30), 0, b)) << zone;
        EXPECT_EQ(b, (std::array<std::uint8_t, 6> {30, 2, 0, 25, 10, 26})) << zone;
        double back = 0;
        // Starts at 9 so a written weekday can be seen; in the last check, 9 is expected to become
        // 0.
        std::uint8_t day = 9;
        ASSERT_TRUE(decodeClock(Bytes {30, 2, 0, 29, 3, 26}, back, day));
        EXPECT_EQ(back, platform::toOleDate(QDate(2026, 3, 29), QTime(2, 30))) << zone;
    }

    double d = 0;
    std::uint8_t w = 9;
    ASSERT_TRUE(decodeClock(Bytes{5, 14, 0, 2, 3, 25}, d, w));
    EXPECT_EQ(d, date(2025, 3, 2, 14, 5));
    EXPECT_EQ(w, 0);
    // Minute 61 is refused.
    EXPECT_FALSE(decodeClock(Bytes{61, 14, 0, 2, 3, 25}, d, w));
}

TEST(HoldingCodec, ChannelSettingBlocks)
{
    const Bytes block{0x03, 0xE8, 0xFF, 0x9C, 1, 0, 0xFC, 0x18, 0x09, 0xC4, 0x55, 3, 0x55, 4, 15, 0x0B};
    ChannelRecord c;
    // Signed big-endian tenths: 0x03E8 is 1000, so a high threshold of 100.0; 0xFC18 is -1000, so
    // -100.0. Bytes 4 and 5 give the two flags. 0x0B = 0b1011 puts the sensor type 3 in the low
    // two bits and unit 2 above them.
    ASSERT_TRUE(decodeSorvexChannelBlock(block, c));
    EXPECT_FLOAT_EQ(c.SeuilHaut, 100.0f);
    EXPECT_FLOAT_EQ(c.SeuilBas, -10.0f);
    EXPECT_TRUE(c.Valide);
    EXPECT_FALSE(c.AlarmeValide);
    EXPECT_FLOAT_EQ(c.EchelleBasse, -100.0f);
    EXPECT_FLOAT_EQ(c.EchelleHaute, 250.0f);
    EXPECT_EQ(c.EtorNeutAlarme, 3);
    EXPECT_EQ(c.EtorNeutEnreg, 4);
    EXPECT_EQ(c.TempoAlarme, 15);
    EXPECT_EQ(c.NatureCapteur, 3);
    EXPECT_EQ(c.CodeUnite, 2);
    std::array<std::uint8_t, 16> back{};
    ASSERT_TRUE(encodeSorvexChannelBlock(c, back));
    Bytes expected = block;
    expected[10] = expected[12] = 0; // unused bytes go as 0
    EXPECT_EQ(Bytes(back.begin(), back.end()), expected);
    c.NatureCapteur = 4;
    EXPECT_FALSE(encodeSorvexChannelBlock(c, back)) << "a type that does not fit two bits";

    ChannelRecord q;
    ASSERT_TRUE(decodeQv8ChannelBlock(Bytes{0x00, 0xFA, 0xFF, 0x38, 0, 2}, q));
    EXPECT_FLOAT_EQ(q.SeuilHaut, 25.0f);
    EXPECT_FLOAT_EQ(q.SeuilBas, -20.0f);
    EXPECT_FALSE(q.Valide);
    EXPECT_TRUE(q.AlarmeValide);
    std::array<std::uint8_t, 6> qb{};
    // Decoding from flag bytes 0 and 2 gives back 0 and 1 when encoded.
    ASSERT_TRUE(encodeQv8ChannelBlock(q, qb));
    EXPECT_EQ(qb, (std::array<std::uint8_t, 6>{0x00, 0xFA, 0xFF, 0x38, 0, 1}));
    // Tenths as the window shows the values, a half away from zero.
    q.SeuilHaut = 8.25f;
    q.SeuilBas = -0.25f;
    // 8.25 is 82.5 tenths, which rounds to 83. -0.25 is -2.5 tenths, which rounds to -3, sent as
    // 0xFFFD.
    ASSERT_TRUE(encodeQv8ChannelBlock(q, qb));
    EXPECT_EQ(qb, (std::array<std::uint8_t, 6>{0x00, 83, 0xFF, 0xFD, 0, 1}));
}

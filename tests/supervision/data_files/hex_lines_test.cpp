// The byte-level readers of the hexadecimal data lines (eight digits a step,
// line ends eight bytes a step, the day cache of packed dates) against the
// character-by-character readers they replace, on the cases that matter and on
// damaged lines; and a large data file cut or damaged in its measurements.
#include "core/data_set.h"
#include "data_files/File_Dispatch.h"
#include "data_files/Import_Export_PN.h"
#include "data_files/hex_lines.h"
#include "data_files_fixture.h"

#include <QTemporaryDir>
#include <bit>
#include <cstring>
#include <random>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The measure-line reader as it was, a character at a time.
bool previousChecksumOk(std::string_view line)
{
    if (line.size() < 2)
        return false;
    const std::string_view last = line.substr(line.size() - 2);
    const unsigned given = hex_lines::allHex(last) ? hex_lines::hexPrefix(last) : 0;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 2 < line.size(); ++i)
        sum += static_cast<unsigned char>(line[i]);
    return ((sum + given) & 0xFFu) == 0;
}

bool previousDecode(std::string_view line, int channels, MeasureRecord& out)
{
    if (channels < 0 || channels > kMaxChannels || line.size() != 14 + 4 * static_cast<std::size_t>(channels))
        return false;
    if (!previousChecksumOk(line) || !hex_lines::allHex(line.substr(0, 8)))
        return false;
    const double date = hex_lines::packedToDate(hex_lines::hexPrefix(line.substr(0, 8)));
    const std::uint32_t mask = hex_lines::hexPrefix(line.substr(8, 4));
    for (int n = 1; n <= channels; ++n) {
        const std::uint32_t bits = hex_lines::hexPrefix(line.substr(static_cast<std::size_t>(8 + 4 * n), 4));
        out.DateVoie(n) = date;
        out.Valeurs(n).Valeur = static_cast<float>(static_cast<std::int16_t>(bits)) / 10.0f;
        out.Valeurs(n).Alarme = (mask >> (n - 1)) & 1u;
    }
    return true;
}

// The line with its last two characters made its checksum.
std::string Sealed(std::string body)
{
    const std::uint8_t sum = hex_lines::checksum(body);
    body.resize(body.size() + 2);
    hex_lines::putHex(body.data() + body.size() - 2, sum, 2);
    return body;
}

void ExpectSameDecode(const std::string& line, int channels)
{
    MeasureRecord got, want;
    const bool ok = DecodeMeasureLine(line, channels, got);
    ASSERT_EQ(ok, previousDecode(line, channels, want)) << line;
    // Bit for bit: dates and values compared as bytes, so -0 and NaN count too.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << line;
}

TEST(HexLines, MeasureLinesReadAsTheCharacterReaderReadThem)
{
    const std::string values = "0000" "7FFF" "8000" "FFFF" "0001" "ff9c" "FfEe" "8001";
    struct line_case {
        const char* what;
        std::string line;
        int channels;
    };
    const std::vector<line_case> cases = {
        {"eight values, both cases, signs and limits", Sealed("5C4D7A20" "00A5" + values), 8},
        {"one channel (a single field after the pairs)", Sealed("5C4D7A200001" "FF83"), 1},
        {"no channel", Sealed("5C4D7A200000"), 0},
        {"sixteen channels", Sealed("5C4D7A20FFFF" + values + values), 16},
        {"lower-case date", Sealed("5c4d7a20" "0000" "0123"), 1},
        {"value cut by a non-digit keeps its leading digits", Sealed("5C4D7A200003" "12G4" "00" "X0" "000/"), 3},
        {"value cut in its first digit", Sealed("5C4D7A200000" ":000" "@000" "`000" "g000"), 4},
        {"mask cut by a non-digit", Sealed("5C4D7A20" "1Z03" "0010" "0020"), 2},
        {"byte above 0x7F in a value", Sealed("5C4D7A200000" "1\xE9" "22" "0030"), 2},
        {"byte above 0x7F in the date", Sealed("5C4D7A2\xC0" "0000" "0010"), 1},
        {"non-digit in the date", Sealed("5C4D7G20" "0000" "0010"), 1},
        {"space in the date", Sealed(" C4D7A20" "0000" "0010"), 1},
        {"checksum one off", "5C4D7A2000000010" "43", 1},
        {"checksum not hexadecimal, bytes summing to zero", "0000000000000000" "ZZ", 1},
        {"a line one character short", Sealed("5C4D7A200000" "001"), 1},
        {"a line for another channel count", Sealed("5C4D7A200000" "0010" "0020"), 3},
        {"a channel count past sixteen", Sealed("5C4D7A200000" + values + values + "0000"), 17},
        {"a negative channel count", Sealed("5C4D7A200000"), -1},
        {"an empty line", "", 0},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectSameDecode(c.line, c.channels);
    }
}

TEST(HexLines, RandomlyDamagedLinesReadAsBefore)
{
    std::mt19937 rng(26);
    const std::string alphabet = "0123456789ABCDEFabcdef/:@G`gZ \r\x80\xFF";
    for (int i = 0; i < 20000; ++i) {
        const int channels = static_cast<int>(rng() % 17);
        std::string body;
        for (int c = 0; c < 12 + 4 * channels; ++c)
            body += "0123456789ABCDEF"[rng() % 16];
        std::string line = Sealed(body);
        // Up to three characters replaced, checksum included.
        for (unsigned d = rng() % 4; d > 0; --d)
            line[rng() % line.size()] = alphabet[rng() % alphabet.size()];
        ExpectSameDecode(line, channels);
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST(HexLines, EightDigitsAtOnceMatchTheDigitTable)
{
    // Every byte in every place of an otherwise valid group.
    for (int place = 0; place < 8; ++place)
        for (int byte = 0; byte < 256; ++byte) {
            std::string s = "9aF0b1C2";
            s[static_cast<std::size_t>(place)] = static_cast<char>(byte);
            std::uint32_t v = 0, a = 0, b = 0;
            const bool all = hex_lines::allHex(s);
            ASSERT_EQ(hex_lines::hex8(s.data(), v), all) << place << ' ' << byte;
            ASSERT_EQ(hex_lines::hex4x2(s.data(), a, b), all);
            if (all) {
                EXPECT_EQ(v, hex_lines::hexPrefix(s));
                EXPECT_EQ(a, hex_lines::hexPrefix(std::string_view(s).substr(0, 4)));
                EXPECT_EQ(b, hex_lines::hexPrefix(std::string_view(s).substr(4, 4)));
            }
            if (place < 4) {
                const bool four = hex_lines::allHex(s.substr(0, 4));
                ASSERT_EQ(hex_lines::hex4(s.data(), a), four);
                if (four) {
                    EXPECT_EQ(a, hex_lines::hexPrefix(std::string_view(s).substr(0, 4)));
                }
            }
        }
}

TEST(HexLines, CachedDaysGiveTheSameDates)
{
    hex_lines::packed_dates dates;
    std::mt19937 rng(11);
    for (int i = 0; i < 50000; ++i) {
        // Runs of one day (as a file holds them) between random values, colliding slots too.
        const std::uint32_t v = i % 3 == 0 ? static_cast<std::uint32_t>(rng()) : (0x5C4D0000u | (rng() & 0xFFFFu));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(dates.toDate(v)), std::bit_cast<std::uint64_t>(hex_lines::packedToDate(v))) << v;
    }
}

TEST(HexLines, LineEndsFoundEightBytesAStep)
{
    // Every kind of line end, at every place around the eight-byte steps, and a last line without one.
    std::mt19937 rng(3);
    const std::string ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int lines = 1 + static_cast<int>(rng() % 6);
        for (int l = 0; l < lines; ++l) {
            std::string text(rng() % 20, 'x');
            for (char& c : text)
                c = "ab0\x85\t"[rng() % 5];
            bytes += text;
            if (l + 1 < lines || rng() % 2)
                bytes += ends[rng() % 5];
        }
        // The reference: split by hand on CR, LF and CR LF.
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < bytes.size();) {
            std::size_t j = i;
            while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n')
                ++j;
            expected.push_back(bytes.substr(i, j - i));
            if (j < bytes.size() && bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n')
                ++j;
            i = j + 1;
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lines.txt"));
        WriteBytes(file, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        line_reader in;
        ASSERT_TRUE(in.open(file, nullptr));
        std::vector<std::string> got;
        std::string_view line;
        while (in.nextBytes(line))
            got.emplace_back(line);
        ASSERT_EQ(got, expected) << round;
    }
}

TEST(HexLines, LinesAcrossTheReadBuffer)
{
    // A file several buffers long: lines of every length up to the longest
    // allowed, ends of every kind, wherever the buffer's refills fall; the
    // lines still to come counted and peeked at on the way. A line one byte
    // longer than allowed then stops the reading, past the first buffer.
    std::mt19937 rng(11);
    const std::string ends[] = {"\r\n", "\n", "\r"};
    std::string bytes;
    std::vector<std::string> expected;
    while (bytes.size() < std::size_t(4 * line_reader::kReadBufferBytes)) {
        const std::size_t length = rng() % 8 == 0 ? std::size_t(kMaxLineBytes) - rng() % 3 : rng() % 200;
        std::string text(length, 'x');
        for (char& c : text)
            c = "ab0\x85\t"[rng() % 5];
        expected.push_back(text);
        bytes += text + ends[rng() % 3];
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lines.txt"));
    WriteBytes(file, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    line_reader in;
    ASSERT_TRUE(in.open(file, nullptr));
    std::string_view line;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i % 97 == 0) {
            ASSERT_EQ(in.remainingLines(), qsizetype(expected.size() - i)) << i;
            QString next;
            ASSERT_TRUE(in.peek(next));
            ASSERT_EQ(next.size(), qsizetype(expected[i].size())) << i;
        }
        ASSERT_TRUE(in.nextBytes(line)) << i;
        ASSERT_EQ(std::string(line), expected[i]) << i;
    }
    EXPECT_FALSE(in.nextBytes(line));
    EXPECT_FALSE(in.tooLong());

    std::string tooLong = bytes.substr(0, std::size_t(line_reader::kReadBufferBytes) + 100);
    tooLong += "\n" + std::string(std::size_t(kMaxLineBytes) + 1, 'y') + "\r\nafter\r\n";
    WriteBytes(file, QByteArray(tooLong.data(), static_cast<qsizetype>(tooLong.size())));
    ASSERT_TRUE(in.open(file, nullptr));
    qsizetype lines = 0;
    while (in.nextBytes(line))
        ++lines;
    EXPECT_TRUE(in.tooLong());
    EXPECT_GT(lines, 0);
    EXPECT_TRUE(in.tooLongText().contains(QStringLiteral("longer than")));
}

class LargeDataFileTest : public DataFilesTest {
protected:
    // A data file of rows in shuffled order with repeats, many times the reader's buffer.
    QByteArray Write(int rows, LoggerRecord& r)
    {
        r = SampleRecord(ModelType::Pelion, 16);
        data_set set;
        std::mt19937 rng(5);
        for (int i = 1; i <= rows; ++i) {
            const int minute = static_cast<int>(rng() % static_cast<unsigned>(rows / 2));
            for (int k = 1; k <= 16; ++k) {
                set.MeasureData(i).DateVoie(k) = At(2025, 3, 1) + minute / 1440.0;
                set.MeasureData(i).Valeurs(k).Valeur = static_cast<float>((minute * k) % 4001 - 2000) / 10.f;
                set.MeasureData(i).Valeurs(k).Alarme = (minute + k) % 7 == 0;
            }
        }
        r.NbMesures = static_cast<float>(rows);
        for (int k = 1; k <= 16; ++k)
            r.Voies(k).NbMesuresVoie = static_cast<float>(rows);
        QString file = path(QStringLiteral("large.pnd"));
        EXPECT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
        return ReadAll(file);
    }
};

TEST_F(LargeDataFileTest, DamagedMeasuresAreSkippedAndACutFileChangesNothing)
{
    LoggerRecord written;
    QByteArray whole = Write(70000, written);
    const qsizetype data = whole.indexOf("[DATAS]\r\n") + 9;
    ASSERT_GT(data, 9);
    // Damage: a checksum off, a value with a non-digit, a line end replaced by a space.
    const qsizetype line = 80;
    whole[data + 5 * line + 20] = whole[data + 5 * line + 20] == '0' ? '1' : '0';
    whole[data + 9 * line + 12] = 'G';
    whole[data + 40000 * line + 78] = ' ';
    const QString file = path(QStringLiteral("damaged.pnd"));
    WriteBytes(file, whole);
    LoggerRecord r;
    data_set set;
    ASSERT_TRUE(OpenFileByExtension(file, r, set));
    EXPECT_EQ(r.NbVoies, 16);
    // Each damaged line is left out, repeats are dropped, the rest is in date order.
    const auto kept = countInArray(r.Voies(1).NbMesuresVoie, kMaxMeasures);
    EXPECT_LT(kept, 70000u - 4);
    for (std::size_t i = 2; i <= kept; ++i)
        ASSERT_LT(set.MeasureData(static_cast<long long>(i - 1)).DateVoie(1),
                  set.MeasureData(static_cast<long long>(i)).DateVoie(16));

    // Cut in the middle of the measurements: the same clear error, and nothing shown changes.
    const QString cut = path(QStringLiteral("cut.pnd"));
    WriteBytes(cut, whole.left(data + 50000 * line + 33));
    const LoggerRecord before = r;
    const double firstDate = set.MeasureData(1).DateVoie(1);
    const std::size_t stored = set.MeasureData.stored();
    const file_result res = OpenFileByExtension(cut, r, set);
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error, QStringLiteral("the file ends before [LOG]: it was cut"));
    EXPECT_EQ(r, before);
    EXPECT_EQ(set.MeasureData(1).DateVoie(1), firstDate);
    EXPECT_EQ(set.MeasureData.stored(), stored);
    ASSERT_FALSE(answers.asked().empty());
    EXPECT_TRUE(SaysDamaged(answers.asked().back().text)) << answers.asked().back().text.toStdString();
}

} // namespace

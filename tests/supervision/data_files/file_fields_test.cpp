// Dates and numbers of the stored files: one form written whatever the
// locale, every form the program or the original wrote read back, the
// day/month order decided once per file; numbers whose marks stand where no
// writer puts them refused.
#include "data_files/file_dates.h"
#include "data_files_fixture.h"

#include <QLocale>
#include <QTemporaryDir>
#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The user's locale for the span of a test (what decides the order of a date
// that does not tell its own).
class user_locale {
public:
    explicit user_locale(const QLocale& locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
    ~user_locale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

const QLocale kFrench(QLocale::French, QLocale::France);
const QLocale kAmerican(QLocale::English, QLocale::UnitedStates);

TEST(FileDates, WrittenInOneFormWhateverTheLocale)
{
    for (const QLocale& locale : {kFrench, kAmerican, QLocale::c(), QLocale(QLocale::Bulgarian, QLocale::Bulgaria)}) {
        user_locale use(locale);
        EXPECT_EQ(FileDateText(At(2026, 3, 13, 15, 17, 5)), QStringLiteral("2026-03-13 15:17:05"));
        EXPECT_EQ(FileDateText(At(2026, 12, 1)), QStringLiteral("2026-12-01"));
        EXPECT_EQ(FileDateTimeText(At(2026, 12, 1)), QStringLiteral("2026-12-01 00:00:00"));
        EXPECT_EQ(FileDateText(1e300), QString());
    }
}

// Each text read on its own, under a user whose short date is day first and
// under one whose is month first.
TEST(FileDates, EveryFormIsRead)
{
    struct form_case {
        const char* text;
        std::optional<double> dayFirst; // read under a French user; nothing: no date
        std::optional<double> monthFirst; // under an American user
    };
    const double fifthOfMarch = At(2026, 3, 5, 8, 0);
    const form_case cases[] = {
        {"2026-03-05 08:00:00", fifthOfMarch, fifthOfMarch},
        {"2026-03-05 08:00", fifthOfMarch, fifthOfMarch},
        {"2026-12-01", At(2026, 12, 1), At(2026, 12, 1)},
        {"2026/03/05 08:00:00", fifthOfMarch, fifthOfMarch},
        {"  2026-3-5 8:00:00 ", fifthOfMarch, fifthOfMarch},
        {"05/03/2026 08:00:00", fifthOfMarch, At(2026, 5, 3, 8, 0)},
        {"3/5/2026 8:00:00 AM", At(2026, 5, 3, 8, 0), fifthOfMarch},
        {"13/03/2026 15:17:00", At(2026, 3, 13, 15, 17), At(2026, 3, 13, 15, 17)},
        {"3/13/2026 3:17:00 PM", At(2026, 3, 13, 15, 17), At(2026, 3, 13, 15, 17)},
        {"1/13/2012 3:17:00 PM", At(2012, 1, 13, 15, 17), At(2012, 1, 13, 15, 17)},
        {"1/13/2012 12:05:09 am", At(2012, 1, 13, 0, 5, 9), At(2012, 1, 13, 0, 5, 9)},
        {"1/13/2012 12:30 PM", At(2012, 1, 13, 12, 30), At(2012, 1, 13, 12, 30)},
        {"13.03.2026 15:17", At(2026, 3, 13, 15, 17), At(2026, 3, 13, 15, 17)},
        {"13/3/26", At(2026, 3, 13), At(2026, 3, 13)},
        {"13/3/30", At(1930, 3, 13), At(1930, 3, 13)},
        {"12/12/2026", At(2026, 12, 12), At(2026, 12, 12)},
        {"5 Mar 2026 08:00:00", fifthOfMarch, fifthOfMarch},
        {"1 dec 2026", At(2026, 12, 1), At(2026, 12, 1)},
        // What an earlier version wrote under Hungarian, Korean and Bulgarian
        // settings (the Bulgarian year mark is 0x1A once through Windows-1252).
        {"2026. 03. 05. 08:00:00", fifthOfMarch, fifthOfMarch},
        {"2026. 3. 5. 08:00:00", fifthOfMarch, fifthOfMarch},
        {"2026. 12. 01.", At(2026, 12, 1), At(2026, 12, 1)},
        {"13.03.2026 \u0433. 15:17:00", At(2026, 3, 13, 15, 17), At(2026, 3, 13, 15, 17)},
        {"13.03.2026 \x1A. 15:17:00", At(2026, 3, 13, 15, 17), At(2026, 3, 13, 15, 17)},
        {"5.03.2026 \u0433.", At(2026, 3, 5), At(2026, 5, 3)},
        // No date.
        {"", {}, {}},
        {"demain", {}, {}},
        {"31/02/2026", {}, {}},
        {"13/13/2026", {}, {}},
        {"05/03", {}, {}},
        {"05/03/202", {}, {}},
        {"05-03/2026", {}, {}},
        {"2026-03-05 24:00:00", {}, {}},
        {"2026-03-05 8:0", {}, {}},
        {"3/5/2026 13:00:00 PM", {}, {}},
        {"3/5/2026 8:00:00 XM", {}, {}},
        {"5 Mai 2026", {}, {}},
        {"2026-03-05;08:00", {}, {}},
        {"2026. 03. 05..", {}, {}},
        {"2026. 02. 30.", {}, {}},
        {"13/03/2026 \u0433.", {}, {}},
        {"13.03.2026 \u0433\u0433.", {}, {}},
        {"13.03.2026 \u0433", {}, {}},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const auto& [locale, expected] : {std::pair {kFrench, c.dayFirst}, std::pair {kAmerican, c.monthFirst}}) {
            user_locale use(locale);
            double got = -1;
            ASSERT_EQ(ParseFileDate(QString::fromUtf8(c.text), got), expected.has_value())
                << locale.name().toStdString();
            if (expected)
                EXPECT_EQ(got, *expected) << locale.name().toStdString();
        }
    }
}

// A file's dates decide its order once: the first that tells; a date that
// does not before it asks the look-ahead, then the user's order; a later date
// telling the other order is no date and marks the file contradicted.
TEST(FileDates, TheOrderIsDecidedOncePerFile)
{
    user_locale american(kAmerican);
    struct order_case {
        const char* name;
        std::vector<const char*> texts;
        day_month_order ahead; // what the rest of the file tells
        std::vector<std::optional<double>> expected;
        bool contradicted;
    };
    const order_case cases[] = {
        {"a later day above 12", {"05/03/2026 08:00:00", "01/12/2026"}, day_month_order::day_first,
            {At(2026, 3, 5, 8, 0), At(2026, 12, 1)}, false},
        {"told first", {"13/03/2026", "05/03/2026"}, day_month_order::unknown, {At(2026, 3, 13), At(2026, 3, 5)},
            false},
        {"nothing tells: the user's order", {"05/03/2026", "01/12/2026"}, day_month_order::unknown,
            {At(2026, 5, 3), At(2026, 1, 12)}, false},
        {"same day and month need no order", {"12/12/2026", "3/13/2026"}, day_month_order::unknown,
            {At(2026, 12, 12), At(2026, 3, 13)}, false},
        {"ISO beside the others", {"2026-03-05", "13/03/2026", "2026-12-01"}, day_month_order::unknown,
            {At(2026, 3, 5), At(2026, 3, 13), At(2026, 12, 1)}, false},
        {"contradiction", {"13/03/2026", "3/13/2026", "05/03/2026"}, day_month_order::unknown,
            {At(2026, 3, 13), std::nullopt, At(2026, 3, 5)}, true},
        // Only a real date tells: a damaged one (31 April, 30 February) is
        // no date, and neither decides nor contradicts the order.
        {"a damaged date tells nothing", {"3/5/2026", "31/4/2026", "3/6/2026"}, day_month_order::unknown,
            {At(2026, 3, 5), std::nullopt, At(2026, 3, 6)}, false},
        {"a damaged date first", {"31/4/2026", "3/5/2026", "3/13/2026", "3/14/2026"}, day_month_order::month_first,
            {std::nullopt, At(2026, 3, 5), At(2026, 3, 13), At(2026, 3, 14)}, false},
        {"told, then damaged the other way", {"13/03/2026", "4/31/2026", "2/30/2026", "05/03/2026"},
            day_month_order::unknown, {At(2026, 3, 13), std::nullopt, std::nullopt, At(2026, 3, 5)}, false},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.name);
        file_date_reader dates;
        int asked = 0;
        dates.set_look_ahead([&] {
            ++asked;
            return c.ahead;
        });
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            double got = -1;
            ASSERT_EQ(dates.read(std::string_view(c.texts[i]), got), c.expected[i].has_value()) << c.texts[i];
            if (c.expected[i])
                EXPECT_EQ(got, *c.expected[i]) << c.texts[i];
        }
        EXPECT_EQ(dates.contradicted(), c.contradicted);
        EXPECT_LE(asked, 1);
    }
}

// The order a text tells: only a date that is real in that order and not in
// the other; bytes as the files hold them.
TEST(FileDates, OnlyARealDateTellsTheOrder)
{
    const struct {
        const char* text;
        day_month_order told;
    } cases[] = {
        {"13/4/2026", day_month_order::day_first},
        {"4/13/2026 3:17:00 PM", day_month_order::month_first},
        {"29/2/2028", day_month_order::day_first},
        {"13.03.2026 \x1A. 15:17:00", day_month_order::day_first},
        {"31/4/2026", day_month_order::unknown},
        {"4/31/2026", day_month_order::unknown},
        {"30/02/2026", day_month_order::unknown},
        {"2/30/2026", day_month_order::unknown},
        {"29/2/2026", day_month_order::unknown},
        {"05/03/2026", day_month_order::unknown},
        {"2026. 03. 13.", day_month_order::unknown},
        {"2026-03-13", day_month_order::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderTold(c.text), c.told) << c.text;
}

// The look-ahead of a file whose lines were counted reads nothing again: it
// takes what the counting pass found, whether a later date told the order or
// none did (a later line changed since is not seen); without a counting pass
// it reads ahead itself.
TEST(FileDates, TheLookAheadTakesWhatTheCountingPassFound)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.txt"));
    const struct {
        const char* name;
        QLocale user;
        const char* later;
        double counted; // the first row's date after the counting pass
    } cases[] = {
        {"a later date tells", kAmerican, "13/03/2026;1", At(2026, 3, 5)},
        {"no date tells", kFrench, "12/03/2026;1", At(2026, 3, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user_locale use(c.user);
        const QByteArray first = "05/03/2026;1\r\n";
        WriteBytes(file, first + c.later + "\r\n");
        line_reader counted, uncounted;
        ASSERT_TRUE(counted.open(file, nullptr));
        ASSERT_EQ(counted.remainingLines(), 2);
        // The later row now tells month first.
        QFile change(file);
        ASSERT_TRUE(change.open(QIODevice::ReadWrite));
        ASSERT_TRUE(change.seek(first.size()));
        ASSERT_EQ(change.write("03/13/2026"), 10);
        change.close();
        ASSERT_TRUE(uncounted.open(file, nullptr));
        for (auto [in, expected] : {std::pair {&counted, c.counted}, std::pair {&uncounted, At(2026, 5, 3)}}) {
            std::string_view line;
            ASSERT_TRUE(in->nextBytes(line));
            double date = 0;
            ASSERT_TRUE(in->dates().read(line.substr(0, line.find(';')), date));
            EXPECT_EQ(date, expected) << (in == &counted ? "counted" : "not counted");
        }
    }
}

TEST(FileNumbers, MarksOnlyWhereAWriterPutsThem)
{
    struct number_case {
        const char* text;
        std::optional<float> single; // ParseSingle
        std::optional<float> grouped; // ParseGroupedSingle
        std::optional<int> byte; // ParseByte
        std::optional<int> int16; // ParseInt16
    };
    const std::nullopt_t no = std::nullopt;
    const number_case cases[] = {
        {"12.5", 12.5f, 12.5f, 12, 12},
        {"12,5", 12.5f, no, 12, 12},
        {"-0,25", -0.25f, no, 0, 0},
        {"1\u00A0234,5", 1234.5f, no, no, 1234},
        {"1\u202F234.5", 1234.5f, 1234.5f, no, 1234},
        {"1 234 567", 1234567.f, 1234567.f, no, no},
        {"4,095", 4.095f, 4095.f, no, no},
        {"4\u00A0095", 4095.f, 4095.f, no, 4095},
        {"980", 980.f, 980.f, no, 980},
        {"255", 255.f, 255.f, 255, 255},
        // A blank between digits that is no group of three.
        {"12 5", no, no, no, no},
        {"1234 567", no, no, no, no},
        {"1 23", no, no, no, no},
        {"12,34,5", no, no, no, no},
        // A decimal comma without digits on both sides.
        {"12,", no, no, no, no},
        {",5", no, no, no, no},
        {"1,234.5", no, 1234.5f, no, no},
        // A byte or whole number whose comma would leave a fraction of three digits.
        {"3,600", 3.6f, 3600.f, no, no},
        {"3,6", 3.6f, no, 4, 4},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        float f = 0;
        ASSERT_EQ(ParseSingle(text, f), c.single.has_value());
        if (c.single)
            EXPECT_FLOAT_EQ(f, *c.single);
        ASSERT_EQ(ParseGroupedSingle(text, f), c.grouped.has_value());
        if (c.grouped)
            EXPECT_FLOAT_EQ(f, *c.grouped);
        std::uint8_t b = 0;
        ASSERT_EQ(ParseByte(text, b), c.byte.has_value());
        if (c.byte)
            EXPECT_EQ(b, *c.byte);
        std::int16_t w = 0;
        ASSERT_EQ(ParseInt16(text, w), c.int16.has_value());
        if (c.int16)
            EXPECT_EQ(w, *c.int16);
    }
}

} // namespace

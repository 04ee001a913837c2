/*
 * Table-driven checks of the shared helpers: field splitting, padding, hex and version parsing,
 * battery readings, allowed keys, date texts, command-line splitting and switch search, file
 * lookups and numbers. The tests that change the default QLocale, the expert menu handler or the
 * prompt put them back before they end.
 */
#include "core/Global_Channel_Table.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/screen_dates.h"
#include "machine_zone.h"
#include "platform/clock.h"
#include "platform/prompt.h"
#include "program_state/global_data.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tessaly;

// Fields are counted from 1, and empty ones count. The part after the last separator is the last
// field. A text with no separator at all gives empty even for field 1, as do 0 and any number past
// the end.
TEST(GetField, Table)
{
    struct Case { int n; const char* text; char sep; const char* expected; };
    const Case cases[] = {
        {1, "a;;b", ';', "a"}, {2, "a;;b", ';', ""}, {3, "a;;b", ';', "b"}, {4, "a;;b", ';', ""},
        {0, "a;b", ';', ""}, {1, "a", ';', ""}, {1, "", ';', ""}, {2, "12;34;56", ';', "34"},
        {3, "12;34;", ';', ""}, {1, ";x", ';', ""}, {2, ";x", ';', "x"}, {2, "a,b", ';', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetField(static_cast<std::uint8_t>(c.n), QString::fromLatin1(c.text), QLatin1Char(c.sep)),
                  QString::fromLatin1(c.expected))
            << c.n << " of " << c.text;
}

TEST(PadText, Table)
{
    // Mode 1 pads on the right and 2 on the left. Mode 3 pads both sides, with the left share
    // rounded half to even. A text already as wide comes back unchanged, mode 4 adds nothing, and
    // a pad that is not one character pads with blanks.
    struct Case { const char* text; int width; const char* pad; int mode; const char* expected; };
    const Case cases[] = {
        {"ab", 5, "*", 1, "ab***"}, {"ab", 5, "*", 2, "***ab"},
        {"ab", 5, "*", 3, "**ab*"},  // 1.5 rounds to 2
        {"ab", 6, "*", 3, "**ab**"}, {"ab", 3, "*", 3, "ab*"},  // 0.5 rounds to 0
        {"a", 6, "*", 3, "**a***"},  // 2.5 rounds to 2
        {"abcdef", 4, "*", 1, "abcdef"}, {"abcdef", 4, "*", 2, "abcdef"}, {"abcdef", 4, "*", 3, "abcdef"},
        {"ab", 5, "*", 4, "ab"}, {"ab", 4, "xy", 1, "ab  "}, {"ab", 4, "", 2, "  ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadText(QString::fromLatin1(c.text), c.width, QString::fromLatin1(c.pad),
                          static_cast<std::uint8_t>(c.mode)),
                  QString::fromLatin1(c.expected))
            << c.text << " " << c.width << " mode " << c.mode;
}

TEST(Hex, Table)
{
    EXPECT_EQ(ByteToHex2(0), "00");
    EXPECT_EQ(ByteToHex2(15), "0F");
    EXPECT_EQ(ByteToHex2(171), "AB");
    EXPECT_EQ(ToHex(0), "0");
    EXPECT_EQ(ToHex(4660), "1234");
    // Negative values give their 32-bit two's-complement digits, in capitals and without leading
    // zeros.
    EXPECT_EQ(ToHex(-1), "FFFFFFFF");
    EXPECT_EQ(ToHex(-2), "FFFFFFFE");
    // Up to eight digits are read in either case, so "80000000" wraps to the smallest 32-bit
    // value. Empty text, a non-hex character, a blank or a ninth digit give 0.
    struct Case { const char* text; std::int32_t value; };
    const Case cases[] = {
        {"FFFF", 65535}, {"1234", 4660}, {"FFFFFFFF", -1}, {"8000", 32768}, {"ff", 255},
        {"10000", 65536}, {"7FFFFFFF", 2147483647}, {"80000000", std::numeric_limits<std::int32_t>::min()},
        {"", 0}, {"XYZ", 0}, {"123456789", 0}, {"12 4", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToLong(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(IpToText(0xC0A80001u), "192.168.0.1");
    EXPECT_EQ(IpToText(0xFFFFFFFFu), "255.255.255.255");
}

TEST(ParseVersion, Table)
{
    // The first two numbers become major * 256 + minor, so "V 2.3" gives 2 * 256 + 3 = 515.
    // Without a usable pair the result is 256. 127.255 = 32767 is accepted, while 200.1 = 51201 is
    // refused.
    struct Case { const char* text; int value; };
    const Case cases[] = {
        {"V 2.3", 515}, {"no digits", 256}, {"", 256}, {"V 1.10", 266}, {"12.34.56", 12 * 256 + 34},
        {"2-3", 256},  // the point of the pattern matches any character; no "." to split at
        {"127.255", 127 * 256 + 255}, {"200.1", 256},  // does not fit 16 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVersion(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Battery, Table)
{
    // The percentage runs from 0 at 3000 to 100 at 3600 and is clamped outside that range. 3300
    // gives (3300 - 3000) / 600 * 100 = 50, and 3009 gives 1.5, which rounds to 2.
    EXPECT_EQ(BatteryPercent(3300), 50);
    EXPECT_EQ(BatteryPercent(2999), 0);
    EXPECT_EQ(BatteryPercent(3000), 0);
    EXPECT_EQ(BatteryPercent(3600), 100);
    EXPECT_EQ(BatteryPercent(4095), 100);
    EXPECT_EQ(BatteryPercent(3003), 0);  // 0.5 rounds to even
    EXPECT_EQ(BatteryPercent(3009), 2);  // 1.5 rounds to even
    EXPECT_EQ(BatteryColour(3399), 6008319);
    EXPECT_EQ(BatteryColour(3400), 65280);
    EXPECT_EQ(BatteryColour(3199), 255);
}

TEST(Keys, Table)
{
    // Without the flag, only letters, digits, the blank and the codes 8 and 0 pass. The flag adds
    // '-' and '+', but '.' is still refused.
    for (int k : {int('A'), int('z'), int('5'), int(' '), 8, 0})
        EXPECT_TRUE(IsAllowedKey(static_cast<std::uint8_t>(k), false)) << k;
    for (int k : {int('-'), int('+'), int('.'), int(';'), 13, 200})
        EXPECT_FALSE(IsAllowedKey(static_cast<std::uint8_t>(k), false)) << k;
    EXPECT_TRUE(IsAllowedKey('-', true));
    EXPECT_TRUE(IsAllowedKey('+', true));
    EXPECT_FALSE(IsAllowedKey('.', true));
}

TEST(Dates, MidnightShowsItsTimeAndDayChanges)
{
    // toOleDate turns a local date and time into a fractional day count, which DateTimeText shows
    // with its time even at midnight.
    const double midnight = platform::toOleDate(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)));
    EXPECT_TRUE(DateTimeText(midnight).endsWith(" 00:00:00")) << DateTimeText(midnight).toStdString();
    const double noon = platform::toOleDate(QDateTime(QDate(2024, 3, 5), QTime(12, 30, 1)));
    EXPECT_TRUE(DateTimeText(noon).endsWith(" 12:30:01"));
    EXPECT_FALSE(DateChanged(midnight, noon));
    // 0.0001 of a day, about 8.6 seconds, before midnight already falls on the previous calendar
    // day.
    EXPECT_TRUE(DateChanged(midnight, midnight - 0.0001));
    EXPECT_TRUE(DateChanged(noon, noon + 365));
}

// A recorder's dates in the hour summer time skips and in the hour it repeats
// are a calendar date and a clock time in every zone: they show as written
// (date texts, event lines), change day where the calendar does, and come
// back from their day count unchanged.
TEST(Dates, TheHoursSummerTimeSkipsAndRepeatsShowAsWritten)
{
    // The default locale is process-wide, so it is saved here and restored at the end. The test
    // uses only EXPECT, so the restore runs even when a check fails.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    LoggerRecord r;
    r.Type = ModelType::Sorvex;
    r.Voies(1).Nom = QStringLiteral("Chambre");
    for (const tessaly::testing::summer_time_zone& z : tessaly::testing::kSummerTimeZones) {
        SCOPED_TRACE(z.zone);
        tessaly::testing::machine_zone use(z.zone);
        // In each zone, both the skipped spring hour and the repeated autumn hour are tried.
        for (const auto& [day, time] : {std::pair {z.springDay, z.skipped}, std::pair {z.autumnDay, z.repeated}}) {
            SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
            const double at = platform::toOleDate(day, time);
            const QString text
                = day.toString(QStringLiteral("dd/MM/yyyy")) + time.toString(QStringLiteral(" HH:mm:ss"));
            EXPECT_EQ(DateTimeText(at), text);
            EXPECT_EQ(platform::fromOleDate(at), platform::calendar_date_time(day, time));
            EXPECT_EQ(platform::toOleDate(platform::fromOleDate(at)), at);
            // Midnight of the same day is no change of date, while midnight of the next day is
            // one.
            EXPECT_FALSE(DateChanged(at, platform::toOleDate(day, QTime(0, 0))));
            EXPECT_TRUE(DateChanged(at, platform::toOleDate(day.addDays(1), QTime(0, 0))));
            const EventRecord e {at, 1, 1, QString()};
            EXPECT_TRUE(EventSourceText(r, e).startsWith(text + QLatin1Char(';')))
                << EventSourceText(r, e).toStdString();
        }
    }
    QLocale::setDefault(saved);
}

// Dates on the screens take the order of the user's short date: month first
// in American English, day first in French, year first in Swedish; the
// numeric form keeps two-digit days and months and four-digit years.
TEST(Dates, ScreenFormatsFollowTheShortDateOrder)
{
    // The short date gives the field order and the mark between fields. Days and months are
    // widened to two digits and years to four. The C locale, which has no mark, falls back to
    // dd/MM/yyyy.
    const struct {
        const char* locale;
        const char* date;
        const char* withSeconds;
    } cases[] = {
        {"en_US", "MM/dd/yyyy", "MM/dd/yyyy HH:mm:ss"},
        {"fr_FR", "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss"},
        {"en_GB", "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss"},
        {"de_DE", "dd.MM.yyyy", "dd.MM.yyyy HH:mm:ss"},
        {"sv_SE", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss"},
        // The C locale's "d MMM yyyy" has no mark between its fields.
        {"C", "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss"},
        // Arabic writes a right-to-left mark before each "/": the mark
        // orders the text, it does not part the fields.
        {"ar_EG", "dd/MM/yyyy", "dd/MM/yyyy HH:mm:ss"},
        {"fa_IR", "yyyy/MM/dd", "yyyy/MM/dd HH:mm:ss"},
        {"he_IL", "dd.MM.yyyy", "dd.MM.yyyy HH:mm:ss"},
    };
    for (const auto& c : cases) {
        const QLocale l(QString::fromLatin1(c.locale));
        EXPECT_EQ(screen_date_format(l), QLatin1String(c.date)) << c.locale;
        EXPECT_EQ(screen_date_time_format(true, l), QLatin1String(c.withSeconds)) << c.locale;
        EXPECT_EQ(screen_date_time_format(false, l), QLatin1String(c.withSeconds).chopped(3)) << c.locale;
    }

    // An Arabic date box: its own digits, its fields parted.
    const QLocale arabic(QStringLiteral("ar_EG"));
    EXPECT_EQ(arabic.toString(QDateTime(QDate(2024, 3, 3), QTime(0, 0)), screen_date_time_format(false, arabic)),
        QStringLiteral("٠٣/٠٣/٢٠٢٤ ٠٠:٠٠"));

    // The language set is the one every date text takes.
    const QLocale saved;
    // DateTimeText and screen_date_format() without a locale read the default one. So 9 March
    // shows as 03/09/2024 in American English and 09/03/2024 in French.
    const double at = platform::toOleDate(QDateTime(QDate(2024, 3, 9), QTime(10, 5, 0)));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DateTimeText(at), QStringLiteral("03/09/2024 10:05:00"));
    EXPECT_EQ(QDate(2024, 3, 9).toString(screen_date_format()), QStringLiteral("03/09/2024"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(DateTimeText(at), QStringLiteral("09/03/2024 10:05:00"));
    EXPECT_EQ(QDate(2024, 3, 9).toString(screen_date_format()), QStringLiteral("09/03/2024"));
    QLocale::setDefault(saved);
}

// Fixed-pitch text takes the dates in the order of the user's short date and
// its numbers in the user's form, both in the digits 0-9 and without the
// direction marks some languages put in their signs.
TEST(Dates, FixedPitchTextKeepsOneDigitSetAndNoDirectionMarks)
{
    // Arabic, Persian and Hebrew dates keep their field order but use the digits 0-9, and their
    // numbers all give -1,234.5. French and Swedish numbers keep their own group mark, and Swedish
    // keeps its own minus sign.
    const struct {
        const char* locale;
        const char* date;
        const char* number;
    } cases[] = {
        {"en_US", "03/09/2024", "-1,234.5"},
        {"fr_FR", "09/03/2024", "-1\u202F234,5"},
        {"sv_SE", "2024-03-09", "\u22121\u00A0234,5"},
        {"ar_SA", "09/03/2024", "-1,234.5"},
        {"fa_IR", "2024/03/09", "-1,234.5"},
        {"he_IL", "09.03.2024", "-1,234.5"},
        {"ar_DZ", "09/03/2024", "-1,234.5"},
    };
    for (const auto& c : cases) {
        const QLocale l(QString::fromLatin1(c.locale));
        EXPECT_EQ(text_date(QDate(2024, 3, 9), l), QString::fromUtf8(c.date)) << c.locale;
        EXPECT_EQ(text_number_locale(l).toString(-1234.5), QString::fromUtf8(c.number)) << c.locale;
    }
}

TEST(CommandLine, KeepsTwentyArgumentsAndQuotes)
{
    QStringList words;
    // Of 25 words, only the first 20 are kept, after the empty entry at index 0, giving 21
    // entries.
    for (int i = 1; i <= 25; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QStringList args = SplitCommandLine(words.join(' '));
    ASSERT_EQ(args.size(), 21);
    EXPECT_EQ(args[0], QString());
    EXPECT_EQ(args[1], "w1");
    EXPECT_EQ(args[20], "w20");

    const QStringList quoted = SplitCommandLine(QStringLiteral("\"C:\\My Data\\a b.pnd\" -log"));
    ASSERT_EQ(quoted.size(), 3);
    EXPECT_EQ(quoted[1], "\"C:\\My Data\\a b.pnd\"");
    EXPECT_EQ(quoted[2], "-log");

    // Apostrophes keep an argument with blanks whole, as double quotes do, and a run of blanks
    // makes no empty argument.
    const QStringList apostrophes = SplitCommandLine(QStringLiteral("-backup /p '/a b/c'  /tb lw"));
    EXPECT_EQ(apostrophes, (QStringList{QString(), "-backup", "/p", "'/a b/c'", "/tb", "lw"}));

    EXPECT_EQ(SplitCommandLine(QStringLiteral("   ")), QStringList{QString()});
    EXPECT_EQ(SplitCommandLine(QString()), QStringList{QString()});
}

TEST(CommandLine, SwitchesAreWholeArgumentsOutsideQuotes)
{
    // The position is 1-based, and 0 means not found. In "a.pnd -LOG" the switch starts at
    // character 7, after five characters and a blank. Case is ignored, but a switch inside a word
    // or inside double quotes is not found.
    struct Case { const char* text; const char* sw; int pos; };
    const Case cases[] = {
        {"-log", "-log", 1},
        {"a.pnd -LOG", "-log", 7},
        {"/data/site-backup.pnd", "-backup", 0},
        {"\"/data/x -backup y.pnd\"", "-backup", 0},
        {"-backup /p '/x/'", "-backup", 1},
        {"-logfile", "-log", 0},
        {"x -editsyno", "-editsyno", 3},
        {"", "-log", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSwitch(QString::fromLatin1(c.text), QString::fromLatin1(c.sw)), c.pos) << c.text;
}

TEST(CommandLine, LogSwitchSetsExpertModeAndMenu)
{
    bool menu = false;
    SetExpertMenuHandler([&menu](bool on) { menu = on; });
    ApplyLogSwitch(QStringLiteral("x.pnd -Log"));
    EXPECT_TRUE(ExpertMode());
    EXPECT_TRUE(menu);
    // "catalog.pnd" holds "log" but not the -log switch, so expert mode and the menu go off again.
    ApplyLogSwitch(QStringLiteral("catalog.pnd"));
    EXPECT_FALSE(ExpertMode());
    EXPECT_FALSE(menu);
    // The handler holds a reference to the local menu flag, so it is cleared before that flag goes
    // out of scope.
    SetExpertMenuHandler({});
}

TEST(Files, ExistsListAndBrowse)
{
    QTemporaryDir dir;
    QFile(dir.filePath("Log_1-2-2024.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("data.PND")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("other.csv")).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir("sub.pnd");

    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists("data.PND"));  // no folder part
    EXPECT_FALSE(FileExists(dir.path() + "/"));
    EXPECT_TRUE(FileExists(dir.filePath("data.PND")));
    EXPECT_FALSE(FileExists(dir.filePath("data.pnd")));  // case-sensitive
    // Backslashes are accepted as folder separators.
    QString backslashed = dir.filePath("other.csv");
    backslashed.replace('/', '\\');
    EXPECT_TRUE(FileExists(backslashed));
    EXPECT_FALSE(FileExists("\\nowhere\\x.csv"));
    EXPECT_FALSE(FileExists(dir.filePath("sub.pnd")));  // a folder, not a file

    // Patterns are split at ';' and matched without regard to case. Folders such as sub.pnd are
    // left out, names come back without their folder, and a trailing '/' makes no difference.
    EXPECT_EQ(ListFiles(dir.path() + "/", "*.pnd;LOG_*.TXT"), (QStringList{"Log_1-2-2024.txt", "data.PND"}));
    EXPECT_EQ(ListFiles(dir.path(), "*.xls"), QStringList{});

    // The scripted prompt answers BrowseForFolder from queued choices and records each request.
    // Once the queue is empty, the call gets an empty text, read as a cancel.
    platform::scripted_prompt p;
    platform::set_prompt(&p);
    p.push_choice(QStringLiteral("/chosen"));
    EXPECT_EQ(BrowseForFolder("Choose"), "/chosen");
    EXPECT_EQ(BrowseForFolder("Choose"), QString());  // cancelled
    platform::set_prompt(nullptr);
    ASSERT_EQ(p.asked().size(), 2u);
    EXPECT_EQ(p.asked()[0].caption, "Choose");
}

TEST(Numbers, PointWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // NumberText writes a point even under a French default locale, and its second argument sets
    // the decimals: -2.26 with one gives -2.3.
    EXPECT_EQ(NumberText(1.5), "1.5");
    EXPECT_EQ(NumberText(-2.26, 1), "-2.3");
    bool ok = false;
    // ParseNumber ignores surrounding blanks but refuses a comma as the decimal mark, and reports
    // this through ok.
    EXPECT_DOUBLE_EQ(ParseNumber(" 3.75 ", &ok), 3.75);
    EXPECT_TRUE(ok);
    ParseNumber("3,75", &ok);
    EXPECT_FALSE(ok);
    QLocale::setDefault(saved);
    EXPECT_EQ(GetDecimalSeparator().size(), 1);
}

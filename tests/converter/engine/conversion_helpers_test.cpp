/*
 * Unit tests of the converter engine's helpers. They cover the signed UTC calendar breakdown and
 * stored log times, progress reporting through a fake dialog, 5 % chunk flushing and filling a
 * view. They also cover date-range prompting through a scripted UI, a stable key sort, path
 * splitting checked against reference regular expressions, replacement, "%s" formatting and text
 * encodings. CSV number output is checked digit for digit against std::to_chars, and a final group
 * checks how ConversionContext routes and keeps messages by mode. The fakes record every call, so
 * the tests compare the sequences they post.
 */
#include "engine/conversion_helpers.h"
#include "engine_fakes.h"
#include "engine/engine_texts.h"
#include "scripted_ui.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

using namespace tabulon;
using tabulon::test::FakeProgress;
using tabulon::test::FakeView;

TEST(GmTimeSigned, SignedTimesGiveTheirCalendarFields)
{
    struct Case {
        std::int64_t time;
        int year, month, day, hour, minute, second, wday, yday;
    };
    // The cases cover the epoch, both sides of the 1969/1970 boundary, a leap day, the largest
    // unsigned and the smallest signed 32-bit values. Weekdays count from Sunday as 0, as in
    // std::tm, so -1 gives 1969-12-31 23:59:59, a Wednesday (3), day 364 of the year.
    const Case cases[] = {
        {0, 1970, 1, 1, 0, 0, 0, 4, 0},
        {86400, 1970, 1, 2, 0, 0, 0, 5, 1},
        {-1, 1969, 12, 31, 23, 59, 59, 3, 364},
        {-86400, 1969, 12, 31, 0, 0, 0, 3, 364},
        {-86401, 1969, 12, 30, 23, 59, 59, 2, 363},
        {951782400, 2000, 2, 29, 0, 0, 0, 2, 59},
        {4294967295LL, 2106, 2, 7, 6, 28, 15, 0, 37},
        {-2147483648LL, 1901, 12, 13, 20, 45, 52, 5, 346},
    };
    for (const Case& c : cases) {
        std::tm t;
        GmTimeSigned(t, c.time);
        // Placed after the call, but it still labels every EXPECT below it with the case's time.
        SCOPED_TRACE(c.time);
        EXPECT_EQ(t.tm_year + 1900, c.year);
        EXPECT_EQ(t.tm_mon + 1, c.month);
        EXPECT_EQ(t.tm_mday, c.day);
        EXPECT_EQ(t.tm_hour, c.hour);
        EXPECT_EQ(t.tm_min, c.minute);
        EXPECT_EQ(t.tm_sec, c.second);
        EXPECT_EQ(t.tm_wday, c.wday);
        EXPECT_EQ(t.tm_yday, c.yday);
    }
}

TEST(LogTimeToTimeT, LocalConversionOfTheResultGivesTheStoredFields)
{
    const std::uint32_t stored = 1710000000;  // 2024-03-09 16:00:00 as stored
    std::uint32_t t = stored;
    const std::int64_t real = LogTimeToTimeT(t);
    // The result's low 32 bits must equal t. Read back with localtime_r in the machine's own zone,
    // the result must give the fields LogTimeFields takes from the stored value.
    EXPECT_EQ(static_cast<std::uint32_t>(real), t);
    const std::time_t tt = static_cast<std::time_t>(real);
    std::tm local;
    localtime_r(&tt, &local);
    const WallClock w = LogTimeFields(stored);
    EXPECT_EQ(local.tm_year + 1900, w.year);
    EXPECT_EQ(local.tm_mon + 1, w.month);
    EXPECT_EQ(local.tm_mday, w.day);
    EXPECT_EQ(local.tm_hour, w.hour);
    EXPECT_EQ(w.hour, 16);
}

TEST(ReportProgress, WithoutDialogOnlyComputes)
{
    std::uint64_t done = 10;
    std::uint16_t last = 0, start = 0;
    // With no dialog the call reports nothing, returns true and leaves last unchanged.
    EXPECT_TRUE(ReportProgress(0, done, last, start, kStageReading, nullptr));
    EXPECT_EQ(last, 0);
}

TEST(ReportProgress, SmallWorkShowsHundredAndHoldsOnce)
{
    FakeProgress dlg;
    std::uint64_t done = 1;
    std::uint16_t last = 0;
    // Starting the clock now makes the elapsed time tiny, which is the case where a hold is
    // requested. Zero work shows 100 % with stage 0, and each call posts and disables cancel.
    std::uint16_t start = MillisecondsOfMinute();
    EXPECT_TRUE(ReportProgress(0, done, last, start, kStageReading, &dlg));
    EXPECT_TRUE(ReportProgress(0, done, last, start, kStageReading, &dlg));
    EXPECT_EQ(dlg.posted, (std::vector<int>{101, 101}));
    EXPECT_EQ(dlg.status.front(), (std::pair<int, int>{100, 0}));
    EXPECT_EQ(dlg.cancelDisabled, 2);
    ASSERT_FALSE(dlg.holds.empty());
    EXPECT_GT(dlg.holds.front(), 0);
    EXPECT_LE(dlg.holds.front(), 700);
}

TEST(ReportProgress, AboveHundredPostsWithoutHold)
{
    FakeProgress dlg;
    std::uint64_t done = 150;
    std::uint16_t last = 0, start = MillisecondsOfMinute();
    // Done beyond the work still posts, disables cancel once and asks for no hold.
    EXPECT_TRUE(ReportProgress(1, done, last, start, kStageRefreshing, &dlg));
    EXPECT_EQ(dlg.posted, std::vector<int>{151});
    EXPECT_TRUE(dlg.holds.empty());
    EXPECT_EQ(dlg.cancelDisabled, 1);
}

TEST(ReportProgress, SamePercentPostsOnceAndCancelStops)
{
    FakeProgress dlg;
    // The fake cancels on a later post. The repeated 1 % posts nothing, so the 2 % post is the one
    // cancelled and the call returns false.
    dlg.cancelAfter = 1;
    std::uint64_t done = 10;
    std::uint16_t last = 0, start = 0;
    EXPECT_TRUE(ReportProgress(10, done, last, start, kStageReading, &dlg));   // 1 %
    EXPECT_TRUE(ReportProgress(10, done, last, start, kStageReading, &dlg));   // 1 % again
    done = 20;
    EXPECT_FALSE(ReportProgress(10, done, last, start, kStageReading, &dlg));  // 2 %, cancelled
    EXPECT_EQ(dlg.posted, (std::vector<int>{2, 3}));
    EXPECT_EQ(dlg.cancelDisabled, 0);
}

TEST(FlushEvery5Percent, PushesAtNewMultiplesOfFive)
{
    TextChunks chunks;
    QString current;
    std::uint16_t last = 0;
    std::uint64_t done = 5;
    FlushEvery5Percent(1, done, last, chunks, current);  // 5 % before any row: empty chunk
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0].isEmpty());
    current = QStringLiteral("row");
    FlushEvery5Percent(1, done, last, chunks, current);  // same percent
    done = 7;
    FlushEvery5Percent(1, done, last, chunks, current);  // not a multiple
    EXPECT_EQ(chunks.size(), 1u);
    // At 10 % (a new multiple of 5), the pending text becomes a chunk, current is cleared and last
    // records 10.
    done = 10;
    FlushEvery5Percent(1, done, last, chunks, current);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], QStringLiteral("row"));
    EXPECT_TRUE(current.isEmpty());
    EXPECT_EQ(last, 10);
}

TEST(ShowTextInView, FillsTheViewChunkByChunk)
{
    FakeView view;
    FakeProgress dlg;
    // The view receives the chunks joined in order, and the refresh stage is shown while filling
    // it.
    ShowTextInView({QStringLiteral("h\r\n"), QStringLiteral("a\r\n"), QStringLiteral("b\r\n")}, kModeOpen, 0, &view, &dlg);
    EXPECT_EQ(view.text, QStringLiteral("h\r\na\r\nb\r\n"));
    EXPECT_EQ(dlg.posted, (std::vector<int>{6, 11}));
    EXPECT_EQ(dlg.status.front().second, kStageRefreshing);
}

TEST(ShowTextInView, PartialShowsFirstRowsAndNotice)
{
    FakeView view;
    // A limit of 1 shows the header and one row, then the notice text. With only a header there is
    // no row to cut, so no notice is added.
    ShowTextInView({QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("b")}, kModeOpen, 1, &view, nullptr);
    EXPECT_EQ(view.text, QStringLiteral("ha") + LoadText(174));

    FakeView single;
    ShowTextInView({QStringLiteral("h")}, kModeOpen, 1, &single, nullptr);
    EXPECT_EQ(single.text, QStringLiteral("h"));
}

TEST(ShowTextInView, CommandLineLeavesTheViewAlone)
{
    FakeView view;
    FakeProgress dlg;
    // Command-line mode never calls the view but still posts one progress value.
    ShowTextInView({QStringLiteral("h"), QStringLiteral("a")}, kModeCommandLine, 0, &view, &dlg);
    EXPECT_TRUE(view.calls.isEmpty());
    EXPECT_EQ(dlg.posted.size(), 1u);
}

TEST(AskDateRange, WholeRangeWithoutDialogInModesThreeToSeven)
{
    ScriptedConversionUi ui;
    // In these modes the whole range is taken without a dialog: the first year, month and day to
    // the last ones. Here the lists {2023, 2024}, {1, 12} and {3, 28} give 2023-01-03 to
    // 2024-12-28.
    for (ConvertMode mode : {kModeSaveAs, kModeExport, kModeReloadLanguage, kModeReloadPrefs, kModeCommandLine}) {
        LogDateRange r{{2023, 2024}, {1, 12}, {3, 28}, {}, {}};
        ConversionContext ctx = MakeContext(ui, mode);
        ASSERT_TRUE(AskDateRange(ctx, QStringLiteral("/x/a.db"), r));
        EXPECT_EQ(r.start, (DateYmd{2023, 1, 3}));
        EXPECT_EQ(r.end, (DateYmd{2024, 12, 28}));
    }
    EXPECT_EQ(ui.dateDialogsShown, 0);
}

TEST(AskDateRange, InvalidRangeAsksAgainAndCancelFails)
{
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui, kModeOpen);
    // A start after the end is refused with one box and asked again, and equal dates are then
    // accepted. The dialog title is the file name without folders or extension, even from a
    // backslash path.
    ui.pushDateAnswer({true, {2024, 5, 2}, {2024, 5, 1}});
    ui.pushDateAnswer({true, {2024, 5, 1}, {2024, 5, 1}});
    LogDateRange r{{2024}, {5}, {1}, {}, {}};
    ASSERT_TRUE(AskDateRange(ctx, QStringLiteral("C:\\logs\\data.db"), r));
    EXPECT_EQ(ui.boxIds, std::vector<int>{61204});
    EXPECT_EQ(ui.dateDialogsShown, 2);
    EXPECT_EQ(ui.lastDateTitle, QStringLiteral("data"));
    EXPECT_EQ(r.end, (DateYmd{2024, 5, 1}));

    // A cancelled answer makes AskDateRange fail in mode 1.
    ui.pushDateAnswer({false, {}, {}});
    ConversionContext modeOne = MakeContext(ui, 1);
    EXPECT_FALSE(AskDateRange(modeOne, QStringLiteral("/d/data.db"), r));
}

TEST(SortByKey, StableAscending)
{
    double k1[] = {2, 1};
    int i1[] = {0, 1};
    // Equal keys keep their input order: keys 3, 1, 3, 1, 2 give indices 1, 3, 4, 0, 2, with the
    // two 1s as 1 then 3 and the two 3s as 0 then 2.
    SortByKey(k1, i1, 2);
    EXPECT_EQ(k1[0], 1);
    EXPECT_EQ(i1[0], 1);
    EXPECT_EQ(i1[1], 0);
    double k2[] = {3, 1, 3, 1, 2};
    int i2[] = {0, 1, 2, 3, 4};
    SortByKey(k2, i2, 5);
    EXPECT_EQ(std::vector<int>(i2, i2 + 5), (std::vector<int>{1, 3, 4, 0, 2}));
}

TEST(FileTitleFromPath, DropsFoldersAndLastExtension)
{
    // Only the last extension is dropped, and dots in folders are ignored. ".dtl" leaves an empty
    // title, and a name with no extension is kept whole.
    EXPECT_EQ(FileTitleFromPath(QStringLiteral("C:\\a.b\\c.d.dtl")), QStringLiteral("c.d"));
    EXPECT_EQ(FileTitleFromPath(QStringLiteral("/home/x.y/log.dtl")), QStringLiteral("log"));
    EXPECT_EQ(FileTitleFromPath(QStringLiteral("/home/x/.dtl")), QString());
    EXPECT_EQ(FileTitleFromPath(QStringLiteral("noext")), QStringLiteral("noext"));
}

TEST(SplitPath, AbsoluteWindowsAndPosixFilePaths)
{
    struct Case {
        const char* path;
        bool ok;
    };
    // A Windows path needs a drive with a backslash or a leading backslash. Drive-relative forms,
    // UNC shares and wildcard characters are refused. A POSIX path needs a leading slash and a
    // file name after the last slash.
    const Case cases[] = {
        {"C:\\data\\log.csv", true},
        {"\\data\\log.csv", true},
        {"c:\\log.csv", true},
        {"C:\\data\\log", true},  // last characters stand for the extension
        {"log.csv", false},
        {"C:\\data\\a?.csv", false},
        {"C:data\\log.csv", false},
        {"\\\\server\\share\\log.csv", false},
        {"/home/user/out.csv", true},
        {"/out.csv", true},
        {"/home/us er/dé jà/out_1.csv", true},
        {"home/user/out.csv", false},
        {"./out.csv", false},
        {"/home/user/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPath(QString::fromUtf8(c.path)), c.ok) << c.path;
    // An empty path is accepted. With the quote passed as the second argument, a quoted path is
    // accepted too.
    EXPECT_TRUE(SplitPath(QString()));
    EXPECT_TRUE(SplitPath(QStringLiteral("\"C:\\a\\b.csv\""), QStringLiteral("\"")));
}

// The check reads paths as these two patterns do (kept here as the reference): a
// table of odd forms and random paths over the characters that matter.
TEST(SplitPath, AgreesWithThePathPatterns)
{
    // An optional drive and leading backslash, then folders, then a lazily matched name. Any one
    // character (the unescaped '.') follows, then an extension without dots, which is why
    // "C:\data\log" splits above.
    static const QRegularExpression windowsForm(QStringLiteral(
        R"(^(?<path>(?:[a-zA-Z]:)?\\(?:[^\\?/*|<>:"]+\\)*)(?<filename>(?<name>[^\\?/*|<>:"]+?).(?<ext>[^.\\?/*|<>:"]+))$)"));
    // The same shape with slashes, where only NUL and the slash are barred from names.
    static const QRegularExpression posixForm(QStringLiteral(
        R"(^(?<path>/(?:[^/\x{0}]+/)*)(?<filename>(?<name>[^/\x{0}]+?).(?<ext>[^./\x{0}]+))$)"));
    const auto reference = [&](const QString& p) {
        // The empty path counts as accepted, matching SplitPath(QString()).
        return p.isEmpty() || windowsForm.match(p).hasMatch() || posixForm.match(p).hasMatch();
    };
    // Hand-picked paths with newlines, a NUL, doubled slashes, leading and trailing dots, a colon
    // after a backslash and characters outside the BMP.
    QStringList paths{QStringLiteral("/a/b"), QStringLiteral("/a\nb"), QStringLiteral("/ab\n"), QStringLiteral("/a.b.c"),
                      QStringLiteral("C:\\a\\b"), QStringLiteral("C:\\a.b\\"), QStringLiteral("c:a"), QStringLiteral("/a//b.c"),
                      QStringLiteral("/.ab"), QStringLiteral("/a.."), QStringLiteral("\\a:b.c"), QStringLiteral("/a") + QChar(0) + QStringLiteral("b.c"),
                      QStringLiteral("/a\U0001F600"), QStringLiteral("/\U0001F600\U0001F600x"), QStringLiteral("Z:\\x\\y\\z.t")};
    const QString alphabet = QStringLiteral("ab.:/\\?\n C") + QChar(0x00E9);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        QString p;
        // A fixed-seed linear congruential generator using its upper bits, so every run draws the
        // same 20000 paths: up to 8 characters from the 11 of the alphabet.
        const int n = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 9;
        for (int j = 0; j < n; ++j)
            p += alphabet[static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % alphabet.size()];
        paths << p;
    }
    for (const QString& p : paths)
        EXPECT_EQ(SplitPath(p), reference(p)) << p.toStdString();
}

TEST(ReplaceAll, NeverSearchesTheReplacement)
{
    // Removal, a replacement that contains the pattern (which must not loop: "aa" becomes "aaaa")
    // and an empty pattern, which leaves the text unchanged.
    QString s = QStringLiteral("aXbXc");
    ReplaceAll(s, QStringLiteral("X"), QString());
    EXPECT_EQ(s, QStringLiteral("abc"));
    QString t = QStringLiteral("aa");
    ReplaceAll(t, QStringLiteral("a"), QStringLiteral("aa"));
    EXPECT_EQ(t, QStringLiteral("aaaa"));
    ReplaceAll(t, QString(), QStringLiteral("x"));
    EXPECT_EQ(t, QStringLiteral("aaaa"));
}

// The two "%s" of a text take the two texts in order, a "%s" inside the first text
// staying as it is; with a text missing nothing is replaced. Console lines of the
// scripted interface are made the same way.
TEST(FormatText, TwoTextsFillTheirPlaces)
{
    // A lookup stub: id 1 gives the two-place text and every other id gives an empty text.
    SetTextLookup([](int id) { return id == 1 ? QStringLiteral("copy %s to %s.") : QString(); });
    EXPECT_EQ(FormatText(1, QStringLiteral("a%s"), QStringLiteral("b")), QStringLiteral("copy a%s to b."));
    EXPECT_EQ(FormatText(1, QStringLiteral("a"), QString()), QStringLiteral("copy %s to %s."));
    EXPECT_EQ(FormatText(2, QStringLiteral("a"), QStringLiteral("b")), QString());
    ScriptedConversionUi ui;
    ui.ConsoleMessage(1, QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{QStringLiteral("copy x to y.")});
    // Clears the stub so later tests do not see it.
    SetTextLookup({});
}

TEST(TextEncodings, AnsiIsWindows1252WithDefaultCharacter)
{
    const QString s = QStringLiteral("é€Ω😀a");
    // Windows-1252 gives E9 for é and 80 for €. Ω and the emoji each become one '?', the emoji
    // despite taking two UTF-16 units.
    EXPECT_EQ(EncodeAnsi(s), QByteArray("\xE9\x80??a"));
    EXPECT_EQ(AnsiToWideString("\xE9\x80\x93"), QStringLiteral("é€“"));
    EXPECT_EQ(Utf8ToWideString("\xC3\xA9"), QStringLiteral("é"));
    EXPECT_EQ(WideToUtf8String(QStringLiteral("é")), std::string("\xC3\xA9"));
    auto p = WideToUtf8Alloc(QStringLiteral("dé"));
    ASSERT_TRUE(p);
    EXPECT_STREQ(p.get(), "d\xC3\xA9");
    // A lone surrogate cannot be encoded, so no buffer is returned.
    EXPECT_FALSE(WideToUtf8Alloc(QString(QChar(0xD800))));
    EXPECT_EQ(WideToOemString(QStringLiteral("é")), std::string("\x82"));
}

TEST(AppendCsvNumber, WritesWhatFixedNotationGivesForEveryValueAndDigitCount)
{
    // The quick path must give exactly the digits of the general one, rounding ties
    // to even as printf does.
    auto expected = [](double v, int digits) {
        // A negative count means 6 digits, as printf's default.
        if (digits < 0)
            digits = 6;
        // The expected row is a comma, then the number in double quotes. On a to_chars error, the
        // expected digits fall back to "0".
        char buf[512] = {',', '"'};
        auto [end, ec] = std::to_chars(buf + 2, buf + sizeof buf - 1, v, std::chars_format::fixed, digits);
        if (ec != std::errc())
            end = std::to_chars(buf + 2, buf + sizeof buf - 1, 0).ptr;
        *end++ = '"';
        return std::string(buf, end);
    };
    // Signed zero, halves that round to even, decimals with no exact double (2.675, 1.005), values
    // around 2^33, and very large and very small magnitudes.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1e-7, -1e-7, 0.0000005,
                                  0.0000015, 999999.9999995, 8589934591.75, 8589934592.0, -8589934592.5,
                                  1e300, -1e-300, 123456789.123456789, 4.35, 2.675, 1.005};
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 11;
    };
    for (int i = 0; i < 20000; ++i) {
        // 53 random bits scaled into [0, 1).
        const double unit = static_cast<double>(next()) / static_cast<double>(1ULL << 53);
        values.push_back(static_cast<float>((unit - 0.5) * 4000.0));          // REAL32 values
        values.push_back((unit - 0.5) * std::ldexp(1.0, static_cast<int>(next() % 80) - 40));
        values.push_back(static_cast<double>(static_cast<std::int64_t>(next() % 2000001) - 1000000) / 8.0);  // exact ties
    }
    for (const double v : values) {
        // -1 takes the default, and 17 asks for more digits than a double holds.
        for (const int digits : {-1, 0, 1, 2, 3, 6, 9, 10, 17}) {
            std::string row;
            AppendCsvNumber(row, v, digits);
            ASSERT_EQ(row, expected(v, digits)) << v << " digits " << digits;
        }
    }
}

TEST(ConversionContext, MessagesByModeAndKept)
{
    ScriptedConversionUi ui;
    // In command-line mode every message goes to the console, the file error as its own text id.
    // Each one is kept with a false flag.
    ConversionContext line = MakeContext(ui, kModeCommandLine);
    line.Message(300);
    line.FileError(5);
    line.DetailedMessage(162, QStringLiteral("disk full"));
    EXPECT_EQ(ui.consoleIds, (std::vector<int>{300, 61229, 162}));
    EXPECT_EQ(ui.consoleDetails, std::vector<QString>{QStringLiteral("disk full")});
    EXPECT_EQ(line.Messages(), (std::vector<ConversionMessage>{{300, false}, {61229, false}, {162, false}}));

    ConversionContext window = MakeContext(ui, kModeSaveAs);
    window.Message(61215);
    // A true second argument sends the message to the console even in a window mode. Plain and
    // detailed messages go to boxes.
    window.Message(61227, true);
    window.DetailedMessage(61218, QStringLiteral("in use"));
    EXPECT_EQ(ui.boxIds, (std::vector<int>{61215, 61218}));
    EXPECT_EQ(ui.consoleIds.back(), 61227);
    EXPECT_EQ(ui.boxDetails, std::vector<QString>{QStringLiteral("in use")});
}

// A file error with its path names the file and the reason, in one line or one box;
// the kept message is the reason's.
TEST(ConversionContext, FileErrorNamesTheFile)
{
    ScriptedConversionUi ui;
    ConversionContext line = MakeContext(ui, kModeCommandLine);
    // With a path, the console gets one line naming the file and the reason. The kept message is
    // the reason's id, not the error code.
    line.FileError(122, QStringLiteral("/tmp/out/B.csv"));
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{QStringLiteral("/tmp/out/B.csv: Permission denied.")});
    EXPECT_EQ(line.Messages(), (std::vector<ConversionMessage>{{165, false}}));
    ConversionContext window = MakeContext(ui, kModeSaveAs);
    // In a window mode the path and reason go into one box as its detail text, with no plain box
    // id.
    window.FileError(5, QStringLiteral("/home/u/é.xlsx"));
    EXPECT_TRUE(ui.boxIds.empty());
    EXPECT_EQ(ui.boxDetails, std::vector<QString>{QStringLiteral(
                                 "/home/u/é.xlsx: You do not have sufficient privileges to access the destination file.")});
    EXPECT_EQ(window.Messages(), (std::vector<ConversionMessage>{{61229, false}}));
}

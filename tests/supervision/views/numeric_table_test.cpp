// The numeric table's lines and its printout plan.
#include "core/Global_Channel_Table.h"
#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "machine_zone.h"
#include "platform/clock.h"
#include "views/numeric_table.h"
#include "views/table_printout.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace tessaly;

namespace {

// Passed as -kAll and kAll to the range bounds, it lets every sample and event through the table's
// range filter.
constexpr double kAll = std::numeric_limits<double>::infinity();

// Builds a wall-clock time in March 2024 and turns it into a day count through
// platform::toOleDate, so adding 1/1440.0 moves it one minute (i / 1440.0 below spaces samples a
// minute apart).
double at(int day, int h, int m, int s = 0)
{
    return platform::toOleDate(QDateTime(QDate(2024, 3, day), QTime(h, m, s)));
}

// Copies any container with size() and at(i) into a QStringList, so table_lines and text_lines are
// compared through QStringList's contains, indexOf and mid.
template <typename Lines>
QStringList allLines(const Lines& t)
{
    QStringList out;
    for (std::size_t i = 0; i < t.size(); ++i)
        out << t.at(i);
    return out;
}

class NumericTableTest : public ::testing::Test {
protected:
    // The expected texts ("Events log", "Date/time", "NO EVENT") are English, so each test starts
    // in English; TearDown resets the language so later tests do not inherit it.
    void SetUp() override { SetTextLanguage(text_language::English); }
    void TearDown() override { ResetTextLanguage(); }

    // A record of the model with n channels and samples at the given dates.
    void fill(ModelType type, int n, const std::vector<double>& dates, float value = 12.5f)
    {
        // fill writes only the record's header, channels 1 to n and rows 1 to dates.size(), all
        // indexed from 1; it clears nothing, so a second call in the same test leaves any later
        // rows and events as they were.
        record.Type = type;
        record.NbVoies = static_cast<std::uint8_t>(n);
        record.NbMesures = static_cast<float>(dates.size());
        for (int k = 1; k <= n; ++k) {
            record.Voies(k).Valide = true;
            record.Voies(k).Nom = QStringLiteral("Room %1").arg(k);
            record.Voies(k).PeriodeVoie = 30;
            record.Voies(k).NbMesuresVoie = static_cast<float>(dates.size());
        }
        for (std::size_t i = 0; i < dates.size(); ++i)
            for (int k = 1; k <= n; ++k) {
                // Every channel of a row gets the same date, so each sample gives one measure line
                // with n cells.
                set.MeasureData(static_cast<long long>(i + 1)).DateVoie(k) = dates[i];
                set.MeasureData(static_cast<long long>(i + 1)).Valeurs(k).Valeur = value;
            }
    }

    // Shared by fill and the test bodies; BuildNumericTable and AppendChannelGrid read both.
    LoggerRecord record;
    data_set set;
};

TEST_F(NumericTableTest, RulesAreSevenDashesPerChannelAndTwentyTwo)
{
    // Each measure line is a 22-wide date cell plus a 7-wide cell per channel: 22 + 16 * 7 = 134
    // and 22 + 5 * 7 = 57.
    for (const auto& [channels, width] : {std::pair{16, 134}, std::pair{5, 57}}) {
        fill(ModelType::Pelion, channels, {at(5, 10, 0), at(5, 10, 1)});
        const QStringList lines = allLines(BuildNumericTable(record, set, -kAll, kAll, false).lines);
        EXPECT_EQ(lines.first(), QString(width, QLatin1Char('-')));
        // The table opens and closes its header block with the same rule, so the fourth line
        // repeats the first.
        EXPECT_EQ(lines.at(3), lines.first());
        EXPECT_TRUE(lines.contains(TableRule(channels)));
    }
}

TEST_F(NumericTableTest, EveryMeasureLineIsKeptPastTheOldListLimit)
{
    std::vector<double> dates;
    // 40,000 rows one minute apart, about 28 days of samples.
    for (int i = 0; i < 40000; ++i)
        dates.push_back(at(1, 0, 0) + i / 1440.0);
    fill(ModelType::Sorvex, 2, dates);
    const numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    // Header and rule lines come on top of the samples, so the count must pass 40,000.
    ASSERT_GT(t.lines.size(), 40000u);
    EXPECT_TRUE(t.lines.at(t.lines.size() - 1).startsWith(PadText(DateTimeText(dates.back()), 22, " ", 1)));
}

// The lines are made when read: the table holds where they start, a small
// part of their text; the longest line and the view's width agree with the
// lines themselves, a wide value included.
TEST_F(NumericTableTest, MeasureLinesAreMadeWhenReadFromAFractionOfTheirText)
{
    std::vector<double> dates;
    for (int i = 0; i < 2000; ++i)
        dates.push_back(at(1, 0, 0) + i / 1440.0);
    fill(ModelType::Pelion, 16, dates);
    // Row 777's value plus its alarm flag needs more than the 7 columns of a cell, so that line
    // grows past the 134 of a plain 16-channel line, which the check on longest relies on.
    set.MeasureData(777).Valeurs(5).Valeur = -123456.5f;
    set.MeasureData(777).Valeurs(5).Alarme = true;
    const numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    std::size_t text = 0;
    int longest = 0;
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        const QString line = t.lines.at(i);
        // Counts each line's UTF-8 bytes plus one for a line break, which is the text the table
        // would take if it stored its lines whole.
        text += static_cast<std::size_t>(line.toUtf8().size()) + 1;
        longest = std::max(longest, static_cast<int>(line.size()));
    }
    // The stored part must stay under a tenth of that text.
    EXPECT_LT(t.lines.bytes() * 10, text);
    EXPECT_EQ(t.lines.max_length(), longest);
    EXPECT_GE(t.lines.view_length(), longest);
    EXPECT_GT(longest, 22 + 16 * 7);
}

// Once the data set's arrays are replaced (a new file or download), the rows
// read empty instead of another set's values.
TEST_F(NumericTableTest, RowsOfAReplacedSetReadEmpty)
{
    fill(ModelType::Sorvex, 2, {at(5, 10, 0), at(5, 10, 15)});
    const numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    const QString last = t.lines.at(t.lines.size() - 1);
    ASSERT_TRUE(last.startsWith(DateTimeText(at(5, 10, 15))));
    EXPECT_FALSE(t.lines.stale());
    // Only row 1 is set, so the fresh set has no rows at the table's positions.
    data_set fresh;
    fresh.MeasureData(1).DateVoie(1) = at(6, 0, 0);
    // After the swap, set holds the fresh arrays and the table's own rows are gone; stale() must
    // notice this even though the table still refers to the same data_set object.
    set.swap(fresh);
    EXPECT_TRUE(t.lines.stale());
    EXPECT_EQ(t.lines.at(t.lines.size() - 1), QString());
    // Nor the old set's header beside them.
    EXPECT_EQ(t.lines.at(0), QString());
}

// A set loaded or cleared in place of the one a table was built on is
// another set even where its rows lie at the same address: a Clear, a load
// read into a fresh set, a part swapped in alone.
TEST_F(NumericTableTest, TheSetIsKnownByIdentityNotByAddress)
{
    fill(ModelType::Sorvex, 2, {at(5, 10, 0), at(5, 10, 15)});
    const data_set_identity first = set.identity();
    const numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    // Growing the set in place keeps its identity, so the table stays current.
    set.MeasureData(3).DateVoie(1) = at(5, 10, 30); // the same set grows
    EXPECT_FALSE(t.lines.stale());

    set.release();
    EXPECT_TRUE(t.lines.stale());
    // Refilling with the same dates does not make the table current again: the set now has a new
    // identity.
    fill(ModelType::Sorvex, 2, {at(5, 10, 0), at(5, 10, 15)});
    EXPECT_TRUE(t.lines.stale());
    EXPECT_NE(set.identity(), first);

    const numeric_table again = BuildNumericTable(record, set, -kAll, kAll, false);
    LoggerRecord loaded = record;
    // Only the events part is swapped in; the table built on the set must still read as stale.
    ASSERT_TRUE(fillAndSwap(loaded, set, [](LoggerRecord&, data_set& fresh) {
        fresh.EventData(1).DateEvt = 1.0;
        return true;
    }, data_parts::events));
    EXPECT_TRUE(again.lines.stale());

    // Every set ever made has its own identity, copies included.
    data_set a;
    data_set b;
    EXPECT_NE(a.identity(), b.identity());
    const data_set_identity ofA = a.identity();
    // swap moves the identity with the arrays: b now carries a's old identity.
    a.swap(b);
    EXPECT_EQ(b.identity(), ofA);
    // A copy is a new set and gets an identity of its own.
    data_set c = b;
    EXPECT_NE(c.identity(), b.identity());
}

TEST_F(NumericTableTest, PowerFailureMarkerOnChannelOneIsOneCell)
{
    fill(ModelType::Sorvex, 4, {at(5, 10, 0), at(5, 10, 15)});
    // Row 2, channel 1 holds -999, which FormatChannelValue turns into the marker checked below;
    // that line then ends after the marker, with no cells for channels 2 to 4.
    set.MeasureData(2).Valeurs(1).Valeur = -999.0f;
    // An alarm on row 1, channel 3 shifts that cell one place left to make room for '#': "  12.5 "
    // becomes " 12.5# ", still 7 wide.
    set.MeasureData(1).Valeurs(3).Alarme = true;
    const QStringList lines = allLines(BuildNumericTable(record, set, -kAll, kAll, false).lines);
    const QString marker = FormatChannelValue(ModelType::Sorvex, 0, -999.0f, 0);
    ASSERT_FALSE(marker.isEmpty());
    EXPECT_EQ(lines.last(), PadText(DateTimeText(at(5, 10, 15)), 22, " ", 1) + PadText(marker, 7, " ", 3));
    // The line before: four cells, the alarm flag right after the value.
    const QString v = PadText("12.5", 7, " ", 3);
    EXPECT_EQ(v, "  12.5 ");
    EXPECT_EQ(lines.at(lines.size() - 2),
              PadText(DateTimeText(at(5, 10, 0)), 22, " ", 1) + v + v + " 12.5# " + v);
}

TEST_F(NumericTableTest, TalvoColumnsAreNamedAndHaveNoEvents)
{
    // Channel 1's alarm is set so the check on '#' shows this model prints no alarm flag.
    fill(ModelType::TalvoTH, 2, {at(5, 10, 0), at(5, 10, 1)});
    set.MeasureData(1).Valeurs(1).Alarme = true;
    const numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    const QStringList lines = allLines(t.lines);
    // events_end 0 means the table has no events part at all.
    EXPECT_EQ(t.events_end, 0u);
    EXPECT_FALSE(lines.contains("Events log"));
    // This model's header names each column with the channel's name in a 12-wide cell instead of a
    // 7-wide one.
    EXPECT_TRUE(lines.contains(PadText("Date/time", 22, " ", 1) + PadText("Room 1", 12, " ", 3) + PadText("Room 2", 12, " ", 3)));
    EXPECT_FALSE(lines.join('\n').contains('#'));
}

TEST_F(NumericTableTest, EventsPartEndsBeforeTheMeasures)
{
    fill(ModelType::Pelion, 2, {at(5, 10, 0), at(5, 11, 0)});
    record.NbAlarmes = 0;
    numeric_table t = BuildNumericTable(record, set, -kAll, kAll, false);
    QStringList lines = allLines(t.lines);
    // title is reused after the rebuild, which holds only while the lines above the events title
    // are unchanged by the new range.
    const qsizetype title = lines.indexOf("Events log");
    ASSERT_GT(title, 0);
    EXPECT_EQ(lines.at(title + 1), QString());
    EXPECT_EQ(lines.at(title + 2), "NO EVENT");
    // The events part ends three lines after "NO EVENT", at the rule that opens the measures part.
    EXPECT_EQ(t.events_end, static_cast<std::size_t>(title + 4));
    EXPECT_EQ(lines.at(static_cast<qsizetype>(t.events_end)), TableRule(2));
    EXPECT_EQ(lines.at(static_cast<qsizetype>(t.events_end) + 1), "Measures");

    // Events outside the graph's range give no line at all.
    record.NbAlarmes = 2;
    set.EventData(1) = {at(1, 9, 0), 0, 1, QString()};
    set.EventData(2) = {at(5, 10, 30), 0, 1, QString()};
    // The range runs from 5 March 00:00 to 6 March 00:00, so the 1 March event falls outside it
    // and the 5 March 10:30 event inside.
    t = BuildNumericTable(record, set, at(5, 0, 0), at(6, 0, 0), false);
    lines = allLines(t.lines);
    // The one event in range takes the place of "NO EVENT", and a blank line follows it.
    EXPECT_EQ(lines.at(title + 1), AlarmLogLineText(record, set.EventData(2)));
    EXPECT_EQ(lines.at(title + 2), QString());
}

// Model 8, period 30 minutes: the row of 10:00 holds 10:30 under +1 and
// 11:30 under +3 after a blank; a sample hours later opens a row of its own.
TEST_F(NumericTableTest, PanelGridPlacesSamplesByTheirTime)
{
    // 10:30:10 and 16:29:50 are seconds off a 30-minute slot yet land in the +1 column; 11:30
    // lands in +3, leaving +2 blank.
    fill(ModelType::Quenby, 1, {at(5, 10, 0), at(5, 10, 30, 10), at(5, 11, 30), at(5, 16, 0), at(5, 16, 29, 50)});
    table_lines out;
    AppendChannelGrid(out, record, set, 1, -kAll, kAll);
    const QStringList lines = allLines(out);
    const QString v = PadText("12.5", 7, " ", 3);
    const QString blank(7, ' ');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(2), "V01 : Room 1");
    EXPECT_EQ(lines.at(4), "Date : 05/03/2024");
    // Ten cells per row: the unnamed first column for the row's own time, then +1 to +9.
    EXPECT_EQ(lines.at(5), PadText("Time", 10, " ", 1) + blank + "  +1   " + "  +2   " + "  +3   " + "  +4   " + "  +5   "
                               + "  +6   " + "  +7   " + "  +8   " + "  +9   ");
    // The row ends at its last filled cell, with no blanks after 11:30.
    EXPECT_EQ(lines.at(6), PadText("10:00:00", 10, " ", 1) + v + v + blank + v);
    // 16:00 is more than nine slots after 10:00, so it opens a new row instead of a cell in the
    // old one.
    EXPECT_EQ(lines.at(7), PadText("16:00:00", 10, " ", 1) + v + v);
}

TEST_F(NumericTableTest, PanelGridOpensEachDayAndClosesTheRowBefore)
{
    // The two samples are only one slot apart, but 00:00 falls on the next day, so a new day block
    // starts.
    fill(ModelType::Quenby, 1, {at(5, 23, 30), at(6, 0, 0)});
    table_lines out;
    AppendChannelGrid(out, record, set, 1, -kAll, kAll);
    const QStringList lines = allLines(out);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.at(6), PadText("23:30:00", 10, " ", 1) + PadText("12.5", 7, " ", 3));
    // A blank line closes the 5 March block; the column header is then repeated under the new
    // date.
    EXPECT_EQ(lines.at(7), QString());
    EXPECT_EQ(lines.at(8), "Date : 06/03/2024");
    EXPECT_EQ(lines.at(9), lines.at(5));
    EXPECT_EQ(lines.at(10), PadText("00:00:00", 10, " ", 1) + PadText("12.5", 7, " ", 3));
}

// A full row (ten cells) is closed at its tenth sample.
TEST_F(NumericTableTest, PanelGridRowHoldsTenCells)
{
    std::vector<double> dates;
    for (int i = 0; i < 11; ++i)
        dates.push_back(at(5, 8, 0) + i * 30 / 1440.0);
    fill(ModelType::Quenby, 1, dates);
    table_lines out;
    AppendChannelGrid(out, record, set, 1, -kAll, kAll);
    const QStringList lines = allLines(out);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(6), PadText("08:00:00", 10, " ", 1) + QString(PadText("12.5", 7, " ", 3)).repeated(10));
    EXPECT_EQ(lines.at(7), PadText("13:00:00", 10, " ", 1) + PadText("12.5", 7, " ", 3));
}

// A recorder's rows and events in the hour summer time skips and in the hour
// it repeats show as the recorder wrote them, in the zones whose clocks
// change then: the measure lines, the event lines and the panel's day grid.
TEST_F(NumericTableTest, TheHoursSummerTimeSkipsAndRepeatsShowAsRecorded)
{
    // The French default locale gives the dd/MM/yyyy and HH:mm:ss texts built below; the saved
    // locale is restored after the loop.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    for (const tessaly::testing::summer_time_zone& z : tessaly::testing::kSummerTimeZones) {
        SCOPED_TRACE(z.zone);
        // Switches the machine's time zone for this pass of the loop and switches it back when use
        // goes out of scope.
        tessaly::testing::machine_zone use(z.zone);
        const double skipped = platform::toOleDate(z.springDay, z.skipped);
        const double repeated = platform::toOleDate(z.autumnDay, z.repeated);
        const QString day = z.springDay.toString(QStringLiteral("dd/MM/yyyy"));
        // The expected text is built straight from the zone entry's date and time fields, so the
        // table must show the recorded wall-clock time, not a time shifted by the change of hour.
        const QString skippedText = day + z.skipped.toString(QStringLiteral(" HH:mm:ss"));
        const QString repeatedText
            = z.autumnDay.toString(QStringLiteral("dd/MM/yyyy")) + z.repeated.toString(QStringLiteral(" HH:mm:ss"));

        fill(ModelType::Pelion, 1, {skipped, repeated});
        record.NbAlarmes = 1;
        // The event lies 15 minutes after the skipped time and must read as that time plus 15
        // minutes.
        set.EventData(1) = {skipped + 15 / 1440.0, 1, 1, QString()};
        const QStringList lines = allLines(BuildNumericTable(record, set, -kAll, kAll, false).lines);
        EXPECT_TRUE(lines.contains(PadText(skippedText, 22, " ", 1) + PadText("12.5", 7, " ", 3)))
            << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains(PadText(repeatedText, 22, " ", 1) + PadText("12.5", 7, " ", 3)));
        EXPECT_TRUE(
            AlarmLogLineText(record, set.EventData(1)).contains(day + z.skipped.addSecs(15 * 60).toString(" HH:mm:ss")))
            << AlarmLogLineText(record, set.EventData(1)).toStdString();

        // Rows 1 and 2 are written again with the grid's model; the event set above stays, and the
        // grid does not read it.
        fill(ModelType::Quenby, 1, {skipped, repeated});
        table_lines out;
        AppendChannelGrid(out, record, set, 1, -kAll, kAll);
        const QStringList grid = allLines(out);
        EXPECT_TRUE(grid.contains("Date : " + day)) << grid.join('\n').toStdString();
        EXPECT_TRUE(grid.contains(PadText(z.skipped.toString("HH:mm:ss"), 10, " ", 1) + PadText("12.5", 7, " ", 3)));
        EXPECT_TRUE(grid.contains(PadText(z.repeated.toString("HH:mm:ss"), 10, " ", 1) + PadText("12.5", 7, " ", 3)));
    }
    QLocale::setDefault(saved);
}

// Collects printed lines per page in memory so the tests can check titles, footers and page
// breaks.
class recording_sink : public print_line_sink {
public:
    bool line(const QString& text) override
    {
        // Appends to the last page; the list of pages starts with one page, so lines printed
        // before any new_page() have somewhere to go.
        pages.back() << text;
        return true;
    }
    // Returning true lets printing go on.
    bool new_page() override
    {
        pages.emplace_back();
        return true;
    }
    // Starts with one empty page.
    std::vector<QStringList> pages{1};
};

text_lines numbered(int n)
{
    text_lines t;
    for (int i = 0; i < n; ++i)
        t.append(QStringLiteral("line %1").arg(i));
    return t;
}

TEST_F(NumericTableTest, PrintoutFootersCountThePages)
{
    recording_sink sink;
    const text_lines lines = numbered(150);
    // 150 lines at 65 per page give pages of 65, 65 and 20 lines: three pages.
    ASSERT_TRUE(PrintTableLines(lines, lines.size(), TablePageFormat(ModelType::Pelion), "Title", sink));
    ASSERT_EQ(sink.pages.size(), 3u);
    EXPECT_EQ(sink.pages[0].mid(0, 3), QStringList({"Title", "", "line 0"}));
    // A page ends with its last line, a blank and the footer.
    EXPECT_EQ(sink.pages[0].mid(sink.pages[0].size() - 3), QStringList({"line 64", "", "Page1"}));
    // Only the first page carries the title; later pages open with two blank lines in its place.
    EXPECT_EQ(sink.pages[1].mid(0, 3), QStringList({"", "", "line 65"}));
    EXPECT_EQ(sink.pages[1].last(), "Page2");
    EXPECT_EQ(sink.pages[2].mid(0, 3), QStringList({"", "", "line 130"}));
    // Line 150 is past the list: printed empty before the closing footer.
    EXPECT_EQ(sink.pages[2].mid(sink.pages[2].size() - 5), QStringList({"line 149", "", "", "", "Page3"}));
    // Title, lines and footer together never exceed the format's page_capacity().
    for (const QStringList& p : sink.pages)
        EXPECT_LE(p.size(), TablePageFormat(ModelType::Pelion).page_capacity());

    recording_sink small;
    // 30 lines fit one page of this model's format, which is printed in portrait.
    ASSERT_TRUE(PrintTableLines(numbered(30), 30, TablePageFormat(ModelType::QV8), "Title", small));
    ASSERT_EQ(small.pages.size(), 1u);
    EXPECT_EQ(small.pages[0].last(), "Page1");
    EXPECT_FALSE(TablePageFormat(ModelType::QV8).landscape);
    EXPECT_EQ(TablePageFormat(ModelType::TalvoT).lines_per_page, 90);
}

} // namespace

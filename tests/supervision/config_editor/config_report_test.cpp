// The configuration report's lines for a fixed configuration of each model,
// compared with golden files written by hand from the report's layout.
#include "core/Global_Channel_Texts.h"
#include "core/Global_Texts.h"
#include "report_fixtures.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

using namespace tessaly::testing;

class ConfigReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTextLanguage(text_language::English);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        ResetTextLanguage();
    }
};

} // namespace

TEST_F(ConfigReport, LinesOfEachModelMatchTheirGoldenFile)
{
    for (const fixture& f : fixtures()) {
        SCOPED_TRACE(f.file);
        const QStringList produced = rightTrimmed(ConfigReportLines(f.record, f.tables, kPrintedAt));
        const QStringList expected = golden(QLatin1String(f.file));
        for (qsizetype i = 0; i < std::max(produced.size(), expected.size()); ++i)
            EXPECT_EQ(produced.value(i, "<none>").toStdString(), expected.value(i, "<none>").toStdString())
                << "line " << i + 1;
    }
}

TEST_F(ConfigReport, TableLinesLineUpWithTheirHeader)
{
    // A full radio-capable recorder: every row's separators under the header's.
    LoggerRecord r = fixtures().front().record;
    r.NbVoies = 16;
    for (int n = 5; n <= 16; ++n)
        r.Voies(n) = r.Voies(1 + n % 3);
    auto bars = [](const QString& line) {
        QList<qsizetype> at;
        for (qsizetype i = 0; i < line.size(); ++i)
            if (line.at(i) == QLatin1Char('|'))
                at << i;
        return at;
    };
    // Blank and "Disabled alarm" cells span columns: a row's separators are
    // some of the header's, and its last one is the header's last.
    auto linedUp = [&bars](const QString& row, const QString& header) {
        const QList<qsizetype> h = bars(header);
        const QList<qsizetype> b = bars(row);
        return !b.isEmpty() && b.last() == h.last()
            && std::all_of(b.begin(), b.end(), [&h](qsizetype at) { return h.contains(at); });
    };
    const QString header = PrintChannelTableHeader(r);
    EXPECT_EQ(bars(header).size(), 12);
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(linedUp(PrintChannelTableRow(r, n), header)) << n;

    // An unknown sensor code keeps its cell on every model that prints one.
    for (ModelType type : {ModelType::Sorvex, ModelType::SorvexN, ModelType::Quenby}) {
        LoggerRecord s = recordOf(type, "", "", 1, {{.name = "B", .sensor = 9}});
        EXPECT_TRUE(linedUp(PrintChannelTableRow(s, 1), PrintChannelTableHeader(s))) << int(ModelCode(type));
    }

    // A model without a report layout gives empty table lines; a channel
    // outside the record gives an empty row.
    LoggerRecord talvo = recordOf(ModelType::TalvoT, "", "", 1, {{.name = "T"}});
    EXPECT_EQ(PrintChannelTableHeader(talvo), "");
    EXPECT_EQ(PrintChannelTableRow(talvo, 1), "");
    EXPECT_EQ(PrintChannelTableRow(r, 17), "");
    // A channel count beyond the record's table prints its 16 channels.
    r.NbVoies = 200;
    const QStringList lines = ConfigReportLines(r, {}, kPrintedAt);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\d+ +\\|"))).size(), 16);
    EXPECT_EQ(RelayLine(1, 7), "Relay nr 1 settings : Pulse Normally Closed");
}

// Every table of every model's report lines up under its titles in English
// and in French, whose titles are longer ("Seuil haut", "Délai alm") and
// whose values may be too (a 20-character name, a module type): each column
// is as wide as the longest of its title and its values.
TEST_F(ConfigReport, EveryTableLinesUpUnderItsTitlesInBothLanguages)
{
    for (const text_language language : {text_language::English, text_language::French}) {
        SetTextLanguage(language);
        SCOPED_TRACE(language == text_language::French ? "French" : "English");
        for (const fixture& f : fixtures()) {
            SCOPED_TRACE(f.file);
            const QStringList lines = ConfigReportLines(f.record, f.tables, kPrintedAt);
            const QStringList channels = tableAt(lines, ResText(2529));
            ASSERT_EQ(channels.size(), f.record.NbVoies + 1);
            EXPECT_EQ(channels[0], PrintChannelTableHeader(f.record));
            QList<QStringList> tables {channels};
            if (f.record.OptPasserelle)
                tables << tableAt(lines, ResText(2555)) << tableAt(lines, ResText(2543));
            for (const QStringList& table : tables) {
                ASSERT_GE(table.size(), 2);
                for (qsizetype n = 1; n < table.size(); ++n)
                    EXPECT_TRUE(linedUp(table[n], table[0])) << table[0].toStdString() << "\n"
                                                             << table[n].toStdString();
            }
            for (int n = 1; n <= f.record.NbVoies; ++n)
                EXPECT_EQ(PrintChannelTableRow(f.record, n), channels[n]);
        }
        // Values under their own titles, past the longer French titles.
        const fixture pelion = fixtures().front();
        const QStringList channels
            = tableAt(ConfigReportLines(pelion.record, pelion.tables, kPrintedAt), ResText(2529));
        ASSERT_EQ(channels.size(), 5);
        const struct {
            int row;
            int title;
            const char* value;
        } cells[] = {
            {1, 2531, "-20"},
            {1, 2532, "8"},
            {1, 2533, "30"},
            {1, 2534, "60"},
            {1, 2535, "0.5"},
            {1, 2536, "PT1000"},
            {1, 2537, "0"},
            {2, 2536, "4/20mA 0/16"},
            {4, 2534, "-"},
            {4, 2535, "0"},
            {4, 2537, "12"},
            {4, 2538, "2"},
        };
        for (const auto& c : cells)
            EXPECT_EQ(under(channels[0], channels[c.row], ResText(c.title)), QString::fromUtf8(c.value))
                << c.row << " " << ResText(c.title).toStdString();
        // The module types stand in their column, however long.
        const QStringList modules = tableAt(ConfigReportLines(pelion.record, pelion.tables, kPrintedAt), ResText(2543));
        ASSERT_EQ(modules.size(), 3);
        EXPECT_EQ(under(modules[0], modules[1], ResText(2546)), QStringLiteral("1.4"));
        EXPECT_EQ(under(modules[0], modules[2], ResText(2545)), ResText(2553));
    }
}

// Thresholds, offsets and scales stand as the configuration window shows them
// and writes them: rounded to its one decimal from their decimal text (a
// stored 8.25 shows and is written as 8.3), with the decimal mark of the
// user's settings.
TEST_F(ConfigReport, ValuesStandAsTheWindowShowsThem)
{
    LoggerRecord r = fixtures().front().record;
    r.Voies(1).SeuilHaut = 8.25f;
    r.Voies(1).SeuilBas = -20.35f;
    r.Voies(1).Offset = -0.3f;
    r.Voies(2).EchelleBasse = -12.5f;
    const editor_tables tables = fixtures().front().tables;
    const struct {
        QLocale locale;
        const char* high;
        const char* low;
        const char* offset;
        const char* sensor;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "8.3", "-20.4", "-0.3", "4/20mA -12.5/16"},
        {QLocale(QLocale::French, QLocale::France), "8,3", "-20,4", "-0,3", "4/20mA -12,5/16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const QStringList channels = tableAt(ConfigReportLines(r, tables, kPrintedAt), ResText(2529));
        ASSERT_EQ(channels.size(), 5);
        EXPECT_EQ(under(channels[0], channels[1], ResText(2532)), QString::fromUtf8(c.high));
        EXPECT_EQ(under(channels[0], channels[1], ResText(2531)), QString::fromUtf8(c.low));
        EXPECT_EQ(under(channels[0], channels[1], ResText(2535)), QString::fromUtf8(c.offset));
        EXPECT_EQ(under(channels[0], channels[2], ResText(2536)), QString::fromUtf8(c.sensor));
    }
}

// The wireless modules' type names in the report's language.
TEST_F(ConfigReport, ModuleTypesInTheReportsLanguage)
{
    const fixture pelion = fixtures().front();
    for (const auto& [language, type] : {std::pair {text_language::English, "RF-T2 dual temperature module"},
                                         std::pair {text_language::French, "Module double température RF-T2"}}) {
        SetTextLanguage(language);
        const QStringList modules = tableAt(ConfigReportLines(pelion.record, pelion.tables, kPrintedAt), ResText(2543));
        ASSERT_EQ(modules.size(), 3);
        EXPECT_EQ(under(modules[0], modules[1], ResText(2544)), QString::fromUtf8(type));
    }
    EXPECT_EQ(RadioModuleTypeName(99), QStringLiteral("Type inconnu"));
    SetTextLanguage(text_language::English);
    EXPECT_EQ(RadioModuleTypeName(99), QStringLiteral("Unknown type"));
}

// Under Arabic and Persian settings the report keeps one digit set, 0-9, in
// every line (the battery's "3,600 mV" too), and its first line gives the
// date, in the user's order, before the time.
TEST_F(ConfigReport, OneDigitSetAndTheDateFirstUnderArabicAndPersian)
{
    const fixture pelion = fixtures().front();
    for (const auto& [locale, date] : {std::pair {QLocale(QLocale::Arabic, QLocale::SaudiArabia), "05/03/2024"},
                                       std::pair {QLocale(QLocale::Persian, QLocale::Iran), "2024/03/05"}}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QStringList lines = ConfigReportLines(pelion.record, pelion.tables, kPrintedAt);
        EXPECT_EQ(lines.first(), QStringLiteral("Tessaly at %1 08:00:00").arg(QLatin1String(date)));
        for (const QString& line : lines)
            for (const QChar c : line)
                EXPECT_TRUE(!c.isDigit() || (c >= u'0' && c <= u'9')) << line.toStdString();
        const QStringList modules = tableAt(lines, ResText(2543));
        ASSERT_EQ(modules.size(), 3);
        EXPECT_EQ(under(modules[0], modules[1], ResText(2545)), QStringLiteral("3,600 mV"));
    }
}

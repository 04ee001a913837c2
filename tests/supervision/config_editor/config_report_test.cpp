// The configuration report's lines for a fixed configuration of each model,
// compared with golden files written by hand from the report's layout.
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

// Save As and Export to Excel of the log the view shows: the log is converted again
// with what its text was made from (the range chosen at the open, the data-series
// choices, the event columns), so that the file holds what the view shows; read back
// by Python (csv, openpyxl, xlrd).
#include "window_fixture.h"

#include "python_books.h"
#include "python_csv.h"

#include "engine/engine_texts.h"
#include "engine/csv_writer.h"
#include "shell/CMainFrame.h"
#include "shell/conversion_driver.h"
#include "shell/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <optional>

using namespace tabulon;
using namespace tabulon::test;

namespace {

class SaveAsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        profile.Clear();
        // CSV files in UTF-8 with its byte-order mark.
        profile.WriteProfileInt(QStringLiteral("EXPORT CSV"), QStringLiteral("FILE TYPE"), 2);
        state.storePath = dir.path() + QStringLiteral("/registry");
        state.profile = &profile;
        state.ui = &ui;
        state.settings.nAskDialog = 1;
        frame = std::make_unique<CMainFrame>(&state);
        view().openWithDesktop = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
    }
    void TearDown() override
    {
        EXPECT_EQ(ui.offGuiCalls.load(), 0);
        QLocale::setDefault(QLocale::c());
    }

    CTabulonView& view() { return frame->View(); }
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QString::fromUtf8(name); }
    // The text of a CSV file the view wrote (UTF-8 after its byte-order mark), with
    // its line ends as the view shows them.
    static QString CsvText(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        return QString::fromUtf8(bytes.mid(3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // A data log of two rows on each of three days (9, 10 and 11 March 2024).
    QString threeDays(const char* name) const
    {
        QString sql = DataLogSchema() + QStringLiteral(", a, b);\nINSERT INTO data_format VALUES(0,'Level','INT16',1),"
                                                       "(1,'T','REAL64',4);\n");
        const qint64 day0 = 1709989500;  // 2024-03-09 13:05:00 UTC
        for (int d = 0; d < 3; ++d)
            for (int k = 0; k < 2; ++k)
                sql += QStringLiteral("INSERT INTO data(time,a,b) VALUES('%1.5', %2, %3);\n")
                           .arg(day0 + d * 86400 + k * 60)
                           .arg(100 + 10 * d + k)
                           .arg(1.5 + d);
        const QString file = path(name);
        EXPECT_TRUE(RunSqlite(file, sql));
        return file;
    }

    QTemporaryDir dir;
    LogFiles logs{dir.path()};
    ThreadCheckingUi ui;
    Profile profile;
    ShellState state;
    std::unique_ptr<CMainFrame> frame;
    QStringList opened;
};

} // namespace

// The fault: a narrowed or whole range was shown, and the workbooks held the header
// row alone. Every output holds the rows of the range chosen when the log was opened.
TEST_F(SaveAsTest, DataDatabaseSavesTheRowsOfTheRangeChosenAtTheOpen)
{
    const QString log = threeDays("plant.db");
    const struct {
        const char* name;
        std::optional<ScriptedConversionUi::DateAnswer> answer;  // none: the whole range
        QStringList levels;                                       // the rows, by their first value
    } cases[] = {
        {"narrowed", ScriptedConversionUi::DateAnswer{true, {2024, 3, 10}, {2024, 3, 11}},
         {"110", "111", "120", "121"}},
        {"whole", std::nullopt, {"100", "101", "110", "111", "120", "121"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            ui.pushDateAnswer(*c.answer);
        ASSERT_TRUE(view().OpenLogFile(log, kModeOpen));
        const QString shown = view().toPlainText();
        ASSERT_EQ(shown.count(QLatin1Char('\n')), c.levels.size() + 1);  // each line ends

        const QString csv = path("plant.csv");
        ASSERT_TRUE(view().SaveAsTo(csv, 0));
        EXPECT_EQ(CsvText(csv).toStdString(), shown.toStdString());
        bool ok = false;
        const CsvRows rows = ReadCsvWithPython({csv}, QStringLiteral("utf-8-sig"), ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.levels.size() + 1));
        for (int i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(rows[static_cast<std::size_t>(i + 1)].value(3), c.levels[i]);

        for (const char* name : {"plant.xlsx", "plant.xls"}) {
            ASSERT_TRUE(view().SaveAsTo(path(name), 0)) << name;
            const QJsonArray sheets = DumpBook(path(name).toStdString())[QStringLiteral("sheets")].toArray();
            ASSERT_EQ(sheets.size(), 1) << name;
            const QJsonArray rowsOut = sheets[0].toObject()[QStringLiteral("rows")].toArray();
            ASSERT_EQ(rowsOut.size(), c.levels.size() + 1) << name;
            for (int i = 0; i < c.levels.size(); ++i)
                EXPECT_DOUBLE_EQ(rowsOut[i + 1].toArray()[3].toArray()[1].toString().toDouble(), c.levels[i].toDouble())
                    << name;
        }

        opened.clear();
        view().OnExportToExcel();
        ASSERT_EQ(opened, QStringList{path("plant.xlsx")});
        const auto shapes = SheetShapes(path("plant.xlsx").toStdString());
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].second, c.levels.size() + 1);
    }
    EXPECT_TRUE(ui.boxIds.empty());
}

// Save As to CSV writes the text the view shows, for every kind of log (the view
// keeps no copy of it: the log is converted again, or the kept rows written).
TEST_F(SaveAsTest, CsvHoldsTheTextTheViewShowsForEveryKind)
{
    const QString logsOfEachKind[] = {logs.dtl("a.dtl", 40), logs.evt("a.evt", evtfixture::kLayoutA, 12),
                                      logs.evt("b.evt", evtfixture::kLayoutB, 12), logs.eventDb("e.db"),
                                      logs.dataDb("d.db"), logs.opLogDb("o.db")};
    for (const QString& log : logsOfEachKind) {
        SCOPED_TRACE(log.toStdString());
        // The data-series dialog's choices are kept (one digit).
        ui.pushDataSeriesAnswer(true, [](ChannelSettings& s) {
            for (ChannelSetting& c : s)
                c.Digits = 1;
        });
        ASSERT_TRUE(view().OpenLogFile(log, kModeOpen));
        const QString csv = path("out.csv");
        ASSERT_TRUE(view().SaveAsTo(csv, 0));
        EXPECT_EQ(CsvText(csv).toStdString(), view().toPlainText().toStdString());
    }
    EXPECT_TRUE(ui.boxIds.empty());
}

// A log rewritten or removed since it was opened is not saved: its text is no
// longer the one shown.
TEST_F(SaveAsTest, ALogChangedSinceTheOpenIsNotSaved)
{
    const QString log = logs.dtl("a.dtl", 10);
    ASSERT_TRUE(view().OpenLogFile(log, kModeOpen));
    logs.dtl("a.dtl", 11);
    EXPECT_FALSE(view().SaveAsTo(path("a.csv"), 0));
    EXPECT_FALSE(view().SaveAsTo(path("a.xlsx"), 0));
    EXPECT_EQ(ui.boxIds, (std::vector<int>{text::kLogChanged, text::kLogChanged}));
    QFile::remove(log);
    EXPECT_FALSE(view().SaveAsTo(path("a.csv"), 0));
    EXPECT_EQ(ui.boxIds.back(), text::kFailedToOpen);
    EXPECT_FALSE(QFileInfo::exists(path("a.csv")));
    EXPECT_FALSE(QFileInfo::exists(path("a.xlsx")));
}

// A conversion of a log whose rows the view shows, that would write none of them
// (here a range with no row), fails and writes nothing: neither a CSV file nor a
// workbook of headers alone.
TEST_F(SaveAsTest, AnOutputWithoutTheRowsShownIsAFailure)
{
    const QString log = threeDays("empty.db");
    ConversionDriver driver(ui, state.settings);
    ConversionOptions options;
    options.mode = kModeSaveAs;
    options.milliseconds = 0;
    options.dateRange = DateSpan{{2025, 1, 1}, {2025, 1, 2}};
    for (const char* name : {"none.csv", "none.xlsx"}) {
        const std::uint8_t kind = QString::fromLatin1(name).endsWith(QLatin1String(".csv")) ? kOutputCsv : kOutputWorkbook;
        options.rowsShown = true;
        EXPECT_FALSE(driver.ConvertWith(log, options, kind, kCsvUtf8, path(name))) << name;
        EXPECT_EQ(ui.boxIds.back(), text::kNoRowsSaved) << name;
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name;
        // Without rows shown, the same conversion writes the headers as before.
        options.rowsShown = false;
        EXPECT_TRUE(driver.ConvertWith(log, options, kind, kCsvUtf8, path(name))) << name;
    }
}

// An operation log of more than 6,000,000 cells (428572 rows of 14) is shown in
// part, like a data log, and Save As still writes every row.
TEST_F(SaveAsTest, ALongOperationLogIsShownInPartAndSavedWhole)
{
    const QString log = path("long-ops.db");
    ASSERT_TRUE(RunSqlite(log, OpLogDataSchema()
                                   + QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                    "WHERE i < 428572) INSERT INTO data SELECT i, 1391247005 + i, 'u', "
                                                    "1, 2, 'o', 'c', 'a', 't', 'i', '', '', '' FROM n;\n")));
    ASSERT_TRUE(view().OpenLogFile(log, kModeOpen));
    const QString shown = view().toPlainText();
    EXPECT_TRUE(shown.endsWith(LoadText(text::kPartiallyShown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    EXPECT_LT(shown.count(QLatin1Char('\n')), 428572 / 10);
    ASSERT_TRUE(view().SaveAsTo(path("long-ops.csv"), 0));
    // In parts of 65536 lines, each beginning with the header line.
    qsizetype rows = 0;
    for (int part = 0; QFileInfo::exists(CsvPartName(path("long-ops.csv"), part)); ++part)
        rows += CsvText(CsvPartName(path("long-ops.csv"), part)).count(QLatin1Char('\n')) - 1;
    EXPECT_EQ(rows, 428572);
}

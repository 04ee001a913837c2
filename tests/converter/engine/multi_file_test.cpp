// Multi-file conversion: workbooks beside each source, a merge workbook with one
// sheet per source or the single sheet "All", the size limit, and what happens to
// files that already stand where a workbook goes. Workbooks are read back by openpyxl.
#include "dtl_fixture.h"
#include "engine/engine_texts.h"
#include "engine/multi_file.h"
#include "engine_fakes.h"
#include "evt_fixture.h"
#include "python_books.h"
#include "scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon;

namespace {

// Sheet names and, per sheet, the rows holding a date cell (the records).
const char* kRecordRows = R"(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {}
for ws in wb.worksheets:
    n = 0
    for row in ws.iter_rows(values_only=True):
        if any(isinstance(v, (datetime.datetime, datetime.date)) for v in row):
            n += 1
    out[ws.title] = n
print(json.dumps(out))
)";

// Runs the script on the workbook and parses its JSON into sheet title and record count;
// require_read_back checks that the Python run succeeded before the output is parsed.
QJsonObject recordRows(const QString& book)
{
    const auto r = test::RunPython(kRecordRows, {book});
    test::require_read_back(r);
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

class MultiFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Writes a data log whose record r holds r as UINT16 and -r as INT16 at second r, and returns
    // its full path.
    QString dataLog(const QString& name, int records)
    {
        dtlfixture::DtlBuilder log(0x11000);
        log.channel(dtlfixture::UINT16, 1).channel(dtlfixture::INT16, 1);
        for (int r = 0; r < records; ++r)
            log.record(dtlfixture::storedTime(2024, 1, 2, 3, 4, r), 0,
                       dtlfixture::cat({dtlfixture::u16(static_cast<std::uint16_t>(r)), dtlfixture::i16(-r)}));
        EXPECT_TRUE(log.write(path(name).toStdString()));
        return path(name);
    }
    QString eventLog(const QString& name, int events)
    {
        EXPECT_TRUE(evtfixture::sampleLog(evtfixture::kLayoutA, events).write(path(name).toStdString()));
        return path(name);
    }
    void writeText(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readAll(const QString& name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Each run gets default options, an optional progress object and the fixture's UI, so box
    // answers pushed before the call are used by the run.
    MultiFileResult run(const MultiFileRequest& request, test::FakeProgress* progress = nullptr)
    {
        ConversionOptions options;
        ConversionContext ctx(m_ui, options, progress);
        return ConvertFileList(ctx, request);
    }
    static QString line(const QString& file, bool ok)
    {
        // A report line is the path, two spaces, the success or failure text chosen by ok, then
        // "!" and CRLF.
        return file + QStringLiteral("  ") + LoadText(ok ? 303 : 304) + QStringLiteral("!\r\n");
    }

    QTemporaryDir m_dir;
    ScriptedConversionUi m_ui;
};

} // namespace

TEST_F(MultiFileTest, OneWorkbookBesideEachSource)
{
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 3), dataLog("b.dtl", 5), eventLog("c.evt", 4)};
    const MultiFileResult result = run(request);
    EXPECT_EQ(result.report, line(request.files[0], true) + line(request.files[1], true) + line(request.files[2], true));
    // Each workbook is named after its source with an .xlsx extension, in the source folder, in
    // request order.
    EXPECT_EQ(result.written, (QStringList{path("a.xlsx"), path("b.xlsx"), path("c.xlsx")}));
    const int expected[] = {3, 5, 4};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject rows = recordRows(result.written[i]);
        // Each workbook has exactly one sheet, holding one dated row per record or event.
        ASSERT_EQ(rows.size(), 1) << i;
        EXPECT_EQ(rows.begin().value().toInt(), expected[i]) << i;
    }
    EXPECT_TRUE(m_ui.boxIds.empty());
}

TEST_F(MultiFileTest, SingleSheetMergeHoldsTheRowsOfEveryLog)
{
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 3), dataLog("b.dtl", 5), eventLog("c.evt", 4)};
    request.combine = true;
    request.singleSheet = true;
    request.mergeFileName = path("all.xlsx");
    const MultiFileResult result = run(request);
    EXPECT_TRUE(result.mergeSaved);
    EXPECT_TRUE(result.report.endsWith(QStringLiteral("\r\nCombine to ") + path("all.xlsx")));
    const QJsonObject rows = recordRows(path("all.xlsx"));
    EXPECT_EQ(rows.keys(), QStringList{QStringLiteral("All")});
    // One sheet named "All" holds the 3 + 5 + 4 = 12 records of the three logs.
    EXPECT_EQ(rows.value(QStringLiteral("All")).toInt(), 3 + 5 + 4);
    // A merge writes only the merge workbook and no workbooks beside the sources.
    EXPECT_FALSE(QFileInfo::exists(path("a.xlsx")));
}

TEST_F(MultiFileTest, MergeWithSheetsPerSource)
{
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 2), eventLog("c.evt", 3)};
    request.combine = true;
    request.mergeFileName = path("both.xlsx");
    ASSERT_TRUE(run(request).mergeSaved);
    const QJsonObject rows = recordRows(path("both.xlsx"));
    // In a merge with sheets per source, each sheet is named after its source file without the
    // extension.
    EXPECT_EQ(rows.value(QStringLiteral("a")).toInt(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("c")).toInt(), 3);
}

TEST_F(MultiFileTest, SizeChecks)
{
    const QString small = dataLog("a.dtl", 2);
    writeText("empty.dtl", {});
    // Sparse: only the size is read.
    QFile big(path("big.dtl"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The file is sized so that the two files together are one byte over the limit; for example, a
    // small file of 100 bytes makes this one limit - 99 bytes.
    ASSERT_TRUE(big.resize(kMultiFileSizeLimit + 1 - QFileInfo(small).size()));
    big.close();

    // An empty file and a missing file both get the same message after a blank line and the path.
    EXPECT_EQ(CheckFileListSize({small, path("empty.dtl")}),
              QStringLiteral("\r\n") + path("empty.dtl") + QStringLiteral("\r\n") + LoadText(61206));
    EXPECT_EQ(CheckFileListSize({small, path("missing.dtl")}),
              QStringLiteral("\r\n") + path("missing.dtl") + QStringLiteral("\r\n") + LoadText(61206));

    MultiFileRequest request;
    request.files = {small, path("big.dtl")};
    const MultiFileResult result = run(request);
    // The oversized list is refused as a whole: the report lists the files and the size message,
    // and no workbook is written.
    EXPECT_EQ(result.report, small + QStringLiteral("\r\n") + path("big.dtl") + QStringLiteral("\r\n\r\n")
                                 + LoadText(175));
    EXPECT_FALSE(QFileInfo::exists(path("a.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(path("big.xlsx")));
}

TEST_F(MultiFileTest, FileStandingAtTheMergePathIsNeverDeleted)
{
    writeText("keep.xlsx", "not ours");
    // The source is not a log, so its conversion fails, no merge is saved, and the file already at
    // the merge path keeps its bytes.
    writeText("x.dtl", "no log at all");
    MultiFileRequest request;
    request.files = {path("x.dtl")};
    request.combine = true;
    request.mergeFileName = path("keep.xlsx");
    const MultiFileResult result = run(request);
    EXPECT_FALSE(result.mergeSaved);
    EXPECT_EQ(result.report, line(path("x.dtl"), false));
    EXPECT_EQ(readAll("keep.xlsx"), QByteArray("not ours"));
}

TEST_F(MultiFileTest, FailedMergeSaveNamesTheRealCause)
{
    // A folder stands at the merge path: the save fails and says why.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("out.xlsx")));
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 2)};
    request.combine = true;
    request.mergeFileName = path("out.xlsx");
    const MultiFileResult result = run(request);
    EXPECT_FALSE(result.mergeSaved);
    // The report shows the source as failed, then the merge path with the file-in-use text, and
    // does not fall back to the size-limit message.
    EXPECT_EQ(result.report, line(request.files[0], false) + QStringLiteral("\r\n") + path("out.xlsx")
                                 + QStringLiteral(": ") + LoadText(text::kFileInUse));
    EXPECT_FALSE(result.report.contains(LoadText(175)));
    EXPECT_TRUE(QFileInfo(path("out.xlsx")).isDir());
}

TEST_F(MultiFileTest, ExistingWorkbookBesideASourceIsReplacedOnlyWhenConfirmed)
{
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 2), dataLog("b.dtl", 2)};
    writeText("a.xlsx", "earlier a");
    writeText("b.xlsx", "earlier b");
    // Answers are used in the order they were pushed: Cancel for a.xlsx, which keeps its old text,
    // and Ok for b.xlsx, which is replaced.
    m_ui.pushBoxAnswer(MessageAnswer::Cancel);
    m_ui.pushBoxAnswer(MessageAnswer::Ok);
    const MultiFileResult result = run(request);
    EXPECT_EQ(m_ui.boxIds, (std::vector<int>{text::kFileExists, text::kFileExists}));
    EXPECT_EQ(result.report, line(request.files[0], false) + line(request.files[1], true));
    EXPECT_EQ(readAll("a.xlsx"), QByteArray("earlier a"));
    const QJsonObject b = recordRows(path("b.xlsx"));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b.begin().value().toInt(), 2);
}

TEST_F(MultiFileTest, CancelStopsTheRunAndWritesNoMergeFile)
{
    MultiFileRequest request;
    request.files = {dataLog("a.dtl", 2), dataLog("b.dtl", 2), dataLog("c.dtl", 2)};
    request.combine = true;
    request.mergeFileName = path("m.xlsx");
    test::FakeProgress progress;
    // Every file, even the one converted before the cancel, is reported as failed, and no merge
    // file is written; posted shows that progress was reported before the stop.
    progress.cancelAfter = 0;  // cancelled once the first file is done
    const MultiFileResult result = run(request, &progress);
    EXPECT_FALSE(result.mergeSaved);
    EXPECT_EQ(result.report, line(request.files[0], false) + line(request.files[1], false) + line(request.files[2], false));
    EXPECT_FALSE(QFileInfo::exists(path("m.xlsx")));
    EXPECT_FALSE(progress.posted.empty());
}

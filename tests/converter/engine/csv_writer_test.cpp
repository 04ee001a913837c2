/*
 * Checks the CSV writer against synthetic row chunks and against text converted from generated
 * .dtl logs. A part holds at most 65536 lines (first line, header and rows), and each continuation
 * part gets an _n suffix. Every part repeats the byte order mark, the first line and the header,
 * and failures are reported to the console or a box depending on the mode. A fixture gives each
 * test a temporary folder, a scripted UI that records messages and one writer. Several tests read
 * the parts back with Python's csv module to check quoting and encoding. The last tests cover
 * TextFile byte-order-mark detection and the cell limit of CsvChunkOutput.
 */
#include "engine/csv_writer.h"
#include "dtl_fixture.h"
#include "engine/dtl_to_csv.h"
#include "python_csv.h"
#include "scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tabulon;
using tabulon::test::CsvRows;
using tabulon::test::ReadCsvWithPython;
namespace fx = dtlfixture;

namespace {

// Gives an empty array when the file cannot be opened, so a part that was never written compares
// as empty instead of aborting the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Header line and `rows` rows "n","row n" in chunks of at most 1000 rows.
TextChunks NumberedRows(int rows)
{
    // The header is a chunk of its own, then rows are cut every 1000. For example, 2500 rows give
    // the header plus chunks of 1000, 1000 and 500.
    TextChunks chunks{QStringLiteral("\"N\",\"Text\"\r\n")};
    QString current;
    for (int i = 0; i < rows; ++i) {
        current += QStringLiteral("\"%1\",\"row %1\"\r\n").arg(i);
        if ((i + 1) % 1000 == 0)
            chunks.push_back(std::exchange(current, QString()));
    }
    // Pushed even when empty: 65000 rows end with an empty chunk, so the writer also meets empty
    // chunks between rows.
    chunks.push_back(current);
    return chunks;
}

class CsvWriter : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test early when the temporary folder could not be made, since every path below
        // lives in it.
        ASSERT_TRUE(dir.isValid());
    }
    CsvWriteResult Write(const TextChunks& chunks, const QString& firstLine, const QString& destination,
                         std::uint8_t encoding, ConvertMode mode)
    {
        // A fresh context per call, but the same ui, so messages from several Write calls in one
        // test pile up in ui.
        ConversionContext ctx = MakeContext(ui, mode);
        return writer.WriteCsvFiles(ctx, chunks, firstLine, destination, encoding);
    }
    bool CsvText(const std::uint8_t* bytes, std::size_t size, TextChunks& chunks)
    {
        ConversionContext ctx = MakeContext(ui);
        // Conversion failures surface as false, and each caller asserts on it before writing.
        return DtlToCsvText(ctx, bytes, size, chunks, {}, 1);
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Lists only files, sorted, so folders made by a test to block a name never show up here.
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    ScriptedConversionUi ui;
    CdoWriteCSVdecode writer;
};

} // namespace

TEST_F(CsvWriter, SixtyFiveThousandFiveHundredThirtyFiveRowsFitOneFile)
{
    // 65535 rows plus the header make exactly 65536 lines, the most one part holds, so no _1 part
    // appears.
    const CsvWriteResult r = Write(NumberedRows(65535), {}, Path("out.csv"), kCsvAnsi, kModeCommandLine);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files, QStringList{Path("out.csv")});
    EXPECT_EQ(Files(), QStringList{"out.csv"});
    EXPECT_EQ(ReadAll(Path("out.csv")).count('\n'), 65536);
}

TEST_F(CsvWriter, OneRowMoreStartsASecondPartWithBomAndHeader)
{
    // One row more: row 65535 cannot fit and moves to out_1.csv, which begins again with the
    // header.
    const CsvWriteResult r = Write(NumberedRows(65536), {}, Path("out.csv"), kCsvUtf16Le, kModeCommandLine);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Files(), (QStringList{"out.csv", "out_1.csv"}));
    const QByteArray second = ReadAll(Path("out_1.csv"));
    const QString expect = QStringLiteral("\"N\",\"Text\"\r\n\"65535\",\"row 65535\"\r\n");
    // In UTF-16LE each part starts with FF FE followed by the text as two-byte units.
    EXPECT_EQ(second, QByteArray("\xFF\xFE", 2) +
                          QByteArray(reinterpret_cast<const char*>(expect.utf16()), expect.size() * 2));
}

TEST_F(CsvWriter, FirstLineCountsTwoAndStartsEveryPart)
{
    // The two carriage returns make the first line count as two lines. Part 0 then holds 2 + 1
    // header + 65533 rows = 65536, so the last row, index 65533, spills over.
    const QString first = QStringLiteral("2024/01/02 03:04:05\r\r");
    const CsvWriteResult r = Write(NumberedRows(65534), first, Path("ev.csv"), kCsvUtf8, kModeCommandLine);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(Files(), (QStringList{"ev.csv", "ev_1.csv"}));
    // The UTF-8 mark comes before the first line, and the header follows it directly with nothing
    // in between.
    EXPECT_TRUE(ReadAll(Path("ev.csv")).startsWith("\xEF\xBB\xBF" "2024/01/02 03:04:05\r\r\"N\""));
    // 65534 newlines are the header and 65533 rows; the first line holds no newline of its own.
    EXPECT_EQ(ReadAll(Path("ev.csv")).count('\n'), 65534);
    // The continuation part repeats the mark, the first line and the header before its single row.
    EXPECT_EQ(ReadAll(Path("ev_1.csv")), QByteArray("\xEF\xBB\xBF" "2024/01/02 03:04:05\r\r\"N\",\"Text\"\r\n"
                                                      "\"65533\",\"row 65533\"\r\n"));
}

TEST_F(CsvWriter, PartNames)
{
    struct Case {
        const char* destination;
        int part;
        const char* name;
    };
    // Part 0 keeps the base name and part n inserts _n before .csv. A stem that still has an
    // extension after the last one is dropped keeps it as is, case included, so out.CSV.csv gives
    // out.CSV. A dot in a folder name is not taken as an extension, with either separator.
    const Case cases[] = {
        {"/d/out.csv", 0, "/d/out.csv"},   {"/d/out.csv", 2, "/d/out_2.csv"},
        {"/d/out.csv.csv", 0, "/d/out.csv"}, {"/d/out.CSV.csv", 0, "/d/out.CSV"},
        {"/d/out.txt", 0, "/d/out.csv"},   {"/d.x/out", 1, "/d.x/out_1.csv"},
        {"C:\\d.x\\out", 0, "C:\\d.x\\out.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvPartName(QString::fromUtf8(c.destination), c.part), QString::fromUtf8(c.name)) << c.destination;
}

TEST_F(CsvWriter, EncodingsReadBackWithPython)
{
    struct Case {
        std::uint8_t encoding;
        QByteArray bom;
        QString python;
    };
    const Case cases[] = {
        {kCsvAnsi, {}, "cp1252"},
        {kCsvUtf16Le, QByteArray("\xFF\xFE", 2), "utf-16"},
        {kCsvUtf8, QByteArray("\xEF\xBB\xBF"), "utf-8-sig"},
    };
    // A .dtl log with names and texts holding quotes, commas and non-ASCII letters.
    const fx::Bytes bytes = fx::everyTypeLog(0x12000, true, 70000).bytes();
    TextChunks chunks;
    ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.python.toStdString());
        const QString dest = Path(c.python + ".csv");
        const CsvWriteResult r = Write(chunks, {}, dest, c.encoding, kModeCommandLine);
        ASSERT_TRUE(r.ok());
        // 70000 rows exceed 65535 but not twice that, so exactly two parts are expected.
        ASSERT_EQ(r.files.size(), 2);
        for (const QString& f : r.files)
            EXPECT_TRUE(ReadAll(f).startsWith(c.bom)) << f.toStdString();
        bool ok = false;
        const CsvRows rows = ReadCsvWithPython(r.files, c.python, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(rows.size(), 70002u);  // header in each part
        EXPECT_EQ(rows[0].size(), 20);
        // A letter of Windows-1252 is kept in every encoding; a letter outside
        // it (the Omega below) becomes "?" in ANSI only.
        EXPECT_EQ(rows[0][9], QStringLiteral("Température"));
        // Quotes and a comma inside a cell must come back as one field after Python's unquoting.
        EXPECT_EQ(rows[0][12], QStringLiteral("rev \"q\", x"));
        EXPECT_EQ(rows[1][10], QStringLiteral("ab,\"c\""));
        EXPECT_EQ(rows[1][11], c.encoding == kCsvAnsi ? QStringLiteral("?mé") : QStringLiteral("Ωmé"));
        // Part 0 gives indices 0 to 65535 (header and 65535 rows), so index 65536 is the first
        // line of part 1.
        EXPECT_EQ(rows[65536], rows[0]);  // the header repeated in part 1
        EXPECT_EQ(rows[70001][4], QStringLiteral("12415677"));  // last row: 12345678 + 69999
    }
}

TEST_F(CsvWriter, BrokenUtf16InALogStillWritesEveryEncoding)
{
    // A Unicode text channel whose value holds half a surrogate pair.
    fx::DtlBuilder b(0x11000);
    b.channel(fx::UNICODE, 2).channel(fx::UINT16, 1);
    // Little-endian bytes 3D D8 form a high surrogate with no low half after it, followed by 'a'.
    // The second channel holds 7.
    b.record(0, 0, fx::cat({fx::Bytes{0x3D, 0xD8, 'a', 0}, fx::u16(7)}));
    const fx::Bytes bytes = b.bytes();
    TextChunks chunks;
    ASSERT_TRUE(CsvText(bytes.data(), bytes.size(), chunks));
    const struct {
        std::uint8_t encoding;
        const char* python;
    } cases[] = {{kCsvUtf8, "utf-8-sig"}, {kCsvUtf16Le, "utf-16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.python);
        const CsvWriteResult r = Write(chunks, {}, Path(QString::fromLatin1(c.python) + ".csv"),
                                                      c.encoding, kModeCommandLine);
        ASSERT_TRUE(r.ok());
        bool ok = false;
        const CsvRows rows = ReadCsvWithPython(r.files, c.python, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(rows.size(), 2u);
        // The lone half becomes U+FFFD in both encodings instead of failing the conversion.
        EXPECT_EQ(rows[1], (QStringList{"1970/01/01", "00:00:00", QStringLiteral("\uFFFDa"), "7"}));
    }
    // The broken half is replaced silently: no console message.
    EXPECT_TRUE(ui.consoleIds.empty());
}

TEST_F(CsvWriter, EmptyFirstChunkOfRowsDoesNotStopTheWriting)
{
    // The empty chunk between the header and the row must be skipped, not taken as the end of the
    // text.
    const TextChunks chunks{QStringLiteral("\"H\"\r\n"), QString(), QStringLiteral("\"1\"\r\n")};
    ASSERT_TRUE(Write(chunks, {}, Path("e.csv"), kCsvAnsi, kModeCommandLine).ok());
    EXPECT_EQ(ReadAll(Path("e.csv")), QByteArray("\"H\"\r\n\"1\"\r\n"));
}

TEST_F(CsvWriter, QuotedLineBreakStaysInItsRow)
{
    TextChunks chunks = NumberedRows(65534);
    // Added after 65534 rows: one row whose quoted cell contains CRLF, then a last row.
    chunks.back() += QStringLiteral("\"a\r\nb\",\"x\"\r\n\"last\",\"y\"\r\n");
    ASSERT_TRUE(Write(chunks, {}, Path("q.csv"), kCsvUtf8, kModeCommandLine).ok());
    bool ok = false;
    const CsvRows rows = ReadCsvWithPython({Path("q.csv"), Path("q_1.csv")}, "utf-8-sig", ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 65538u);
    // The quoted row lands whole in part 0 at index 65535; its inner line break neither splits it
    // nor pushes it to part 1. Index 65536 is part 1's header and 65537 is "last".
    EXPECT_EQ(rows[65535], (QStringList{"a\r\nb", "x"}));
    EXPECT_EQ(rows[65537], (QStringList{"last", "y"}));
}

TEST_F(CsvWriter, RelativePathIsRefusedOnTheConsoleAndWritesNothing)
{
    // A relative destination in open mode gets InvalidPath; the refusal goes to the console, not a
    // box, and nothing is created in the working folder.
    const CsvWriteResult r = Write(NumberedRows(3), {}, "out.csv", kCsvAnsi, kModeOpen);
    EXPECT_EQ(r.status, CsvWriteStatus::InvalidPath);
    EXPECT_EQ(ui.consoleIds, std::vector<int>{61227});
    EXPECT_TRUE(ui.boxIds.empty());
    EXPECT_FALSE(QFile::exists("out.csv"));
}

TEST_F(CsvWriter, MissingFolderIsReportedByMode)
{
    const QString dest = Path("missing/out.csv");
    EXPECT_EQ(Write(NumberedRows(3), {}, dest, kCsvAnsi, kModeCommandLine).status,
              CsvWriteStatus::FileError);
    // Both modes produce the same text: command-line mode prints it, save-as mode puts it in a
    // box's details.
    const QString said = dest + QStringLiteral(": System cannot find the path specified.");
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{said});
    EXPECT_EQ(Write(NumberedRows(3), {}, dest, kCsvAnsi, kModeSaveAs).status,
              CsvWriteStatus::FileError);
    EXPECT_EQ(ui.boxDetails, std::vector<QString>{said});
}

TEST_F(CsvWriter, FailureKeepsTheGoodFileAndLeavesNoPart)
{
    // Writes a small good.csv first, so a later failed write can be seen to leave it untouched.
    ASSERT_TRUE(Write(NumberedRows(3), {}, Path("good.csv"), kCsvUtf8, kModeCommandLine).ok());
    const QByteArray before = ReadAll(Path("good.csv"));
    // A lone surrogate cannot be written as UTF-8: the conversion fails after part 0 was full.
    TextChunks chunks = NumberedRows(70000);
    // The lone surrogate sits after 70000 rows, so part 0 is already full when the UTF-8 encoding
    // fails.
    chunks.back() += QStringLiteral("\"") + QChar(0xD800) + QStringLiteral("\"\r\n");
    const CsvWriteResult r = Write(chunks, {}, Path("good.csv"), kCsvUtf8, kModeCommandLine);
    EXPECT_EQ(r.status, CsvWriteStatus::EncodingError);
    EXPECT_EQ(ui.consoleIds, std::vector<int>{162});
    // The earlier content survives and no _1 part remains, so the destination is only replaced
    // after every part has been encoded.
    EXPECT_EQ(ReadAll(Path("good.csv")), before);
    EXPECT_EQ(Files(), QStringList{"good.csv"});
}

TEST_F(CsvWriter, UnwritableFolderIsReported)
{
    // Permission bits do not stop root, so the test has nothing to check there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    QDir(dir.path()).mkdir("ro");
    // 0555 lets the folder be read but not written. The permissions are set back to 0755
    // afterwards so the temporary folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(Path("ro")).constData(), 0555), 0);
    const CsvWriteResult r = Write(NumberedRows(3), {}, Path("ro/out.csv"), kCsvAnsi, kModeCommandLine);
    EXPECT_EQ(r.status, CsvWriteStatus::FileError);
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{Path("ro/out.csv") + QStringLiteral(
                                   ": You do not have sufficient privileges to access the destination file.")});
    ::chmod(QFile::encodeName(Path("ro")).constData(), 0755);
}

TEST_F(CsvWriter, FolderInPlaceOfThePartIsReportedAndNoTemporaryStays)
{
    // A folder takes the destination's name, so the final file cannot be put in place.
    QDir(dir.path()).mkdir("out.csv");
    const CsvWriteResult r = Write(NumberedRows(3), {}, Path("out.csv"), kCsvAnsi, kModeCommandLine);
    EXPECT_EQ(r.status, CsvWriteStatus::FileError);
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{Path("out.csv") + QStringLiteral(
                                   ": The file is currently opened, or a folder with the same name already exists.")});
    // No file is left, not even the temporary one the part was written into.
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CsvWriter, ContinuationPartThatCannotBeWrittenLeavesNoDestination)
{
    // The destination is what callers wait for: it must not appear without its parts.
    QDir(dir.path()).mkdir("out_1.csv");
    // 65536 rows need out_1.csv, but a folder already holds that name.
    const CsvWriteResult r = Write(NumberedRows(65536), {}, Path("out.csv"), kCsvUtf16Le, kModeCommandLine);
    EXPECT_EQ(r.status, CsvWriteStatus::FileError);
    // No files are returned, and out.csv itself is not created, though part 0 could have been
    // written.
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_EQ(ui.consoleLines, std::vector<QString>{Path("out_1.csv") + QStringLiteral(
                                   ": The file is currently opened, or a folder with the same name already exists.")});
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CsvWriter, NoTextWritesNoFile)
{
    // Only empty chunks: NoText, and no empty file is created.
    EXPECT_EQ(Write({QString(), QString()}, {}, Path("n.csv"), kCsvAnsi, kModeCommandLine).status,
              CsvWriteStatus::NoText);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(CsvWriter, TextFileReadsByteOrderMarks)
{
    struct Case {
        QByteArray bytes;
        int encoding;
        QString text;
    };
    const QString t = QStringLiteral("a,é\r\nb");
    // A UTF-16LE mark gives encoding 1 and a UTF-8 mark gives 2. Anything else gives 0 and is read
    // as single-byte text, where E9 becomes é. An empty file still reads successfully.
    const Case cases[] = {
        {QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2), 1, t},
        {QByteArray("\xEF\xBB\xBF") + t.toUtf8(), 2, t},
        {QByteArray("a,\xE9\r\nb"), 0, t},
        {QByteArray("a"), 0, "a"},
        {QByteArray(), 0, ""},
    };
    for (const Case& c : cases) {
        QFile f(Path("t.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        TextFile file;
        ASSERT_TRUE(TextFileRead(file, Path("t.txt")));
        EXPECT_EQ(file.Encoding(), c.encoding);
        EXPECT_EQ(file.Text(), c.text);
    }
    TextFile missing;
    EXPECT_FALSE(TextFileRead(missing, Path("none.txt")));

    TextFile out;
    // Written as UTF-16 and read back: the detected mark must reproduce the same text.
    out.SetEncoding(1);
    out.Text() = t;
    ASSERT_TRUE(TextFileWrite(out, Path("w.txt")));
    TextFile back;
    ASSERT_TRUE(TextFileRead(back, Path("w.txt")));
    EXPECT_EQ(back.Text(), t);
    // A folder that does not exist makes writing return false.
    EXPECT_FALSE(TextFileWrite(out, Path("no folder/w.txt")));
}

// The view's chunks: rows kept as UTF-8 and handed over as text; a log whose cells
// pass the limit keeps its header line and first chunk of rows only, whether the
// reader announced its rows (it may stop after that chunk) or they pass it as they
// come; the whole text keeps every row.
TEST(CsvChunks, ShownInPartKeepsTheFirstChunkOfRows)
{
    // Cut is called before rows 3, 6 and 9 to close a chunk, and fill stops as soon as Complete
    // reports true. It returns the number of rows written.
    const auto fill = [](CsvChunkOutput& out, int rows, std::uint64_t announced) {
        out.Header(QStringLiteral("\"A\",\"B\"\r\n"));
        out.Expect(2, announced);
        int written = 0;
        for (int r = 0; r < rows; ++r) {
            if (r > 0 && r % 3 == 0)
                out.Cut();
            if (out.Complete())
                break;
            out.Raw("\"1\"");
            // The cell is quoted with its inner quotes doubled, as row shows; Raw goes in
            // unchanged.
            out.Text(QStringLiteral("é \"q\""), true);
            out.EndRow();
            ++written;
        }
        return written;
    };
    const QString row = QStringLiteral("\"1\",\"é \"\"q\"\"\"\r\n");
    {
        CsvChunkOutput out(20);  // 10 rows of 2 cells
        EXPECT_EQ(fill(out, 10, 0), 10);
        EXPECT_FALSE(out.Partial());
        const TextChunks chunks = out.Take();
        // The header plus chunks of rows 0–2, 3–5, 6–8 and row 9 make 5; 20 cells are exactly the
        // limit.
        ASSERT_EQ(chunks.size(), 5u);
        EXPECT_EQ(chunks[1], row + row + row);
    }
    {
        CsvChunkOutput out(20);  // 11 rows pass the limit as they come
        EXPECT_EQ(fill(out, 11, 0), 11);
        EXPECT_TRUE(out.Partial());
        // 11 rows make 22 cells, over 20, only at the end. Partial is set, and Take keeps the
        // header and the first chunk.
        EXPECT_EQ(out.Take(), (TextChunks{QStringLiteral("\"A\",\"B\"\r\n"), row + row + row}));
    }
    {
        CsvChunkOutput out(20);  // announced: the writing stops after the first chunk
        // With 11 rows announced, the 22 cells are known to pass the limit from the start, so
        // Complete turns true at the first Cut after 3 rows.
        EXPECT_EQ(fill(out, 11, 11), 3);
        EXPECT_TRUE(out.Complete());
        EXPECT_EQ(out.Take().size(), 2u);
    }
    {
        // With no limit all 11 rows are kept: the header and four chunks.
        CsvChunkOutput out(CsvChunkOutput::kWholeText);
        EXPECT_EQ(fill(out, 11, 11), 11);
        EXPECT_FALSE(out.Partial());
        EXPECT_EQ(out.Take().size(), 5u);
    }
}

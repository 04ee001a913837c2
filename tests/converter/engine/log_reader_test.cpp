// The reader interface: the choice of the reader by the first bytes, and CSV files
// streamed by the readers, which must be byte for byte those of the text chunks
// written by CdoWriteCSVdecode, read back whole by Python, in the three encodings and
// across part files; hidden temporaries and the parts of an older, longer output.
#include "dtl_fixture.h"
#include "engine/csv_writer.h"
#include "engine/dtl_to_csv.h"
#include "engine/engine_texts.h"
#include "engine/evt_to_csv.h"
#include "engine/log_reader.h"
#include "engine/mapped_log.h"
#include "evt_fixture.h"
#include "platform/book.h"
#include "python_csv.h"
#include "scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tabulon;
using tabulon::test::CsvRows;
using tabulon::test::ReadCsvWithPython;
namespace dfx = dtlfixture;
namespace efx = evtfixture;

namespace {

// Returns an empty array when the file cannot be opened, so two missing files would compare equal;
// the tests check the number of parts before comparing contents.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The source keeps only the vector's data pointer and size, so each test keeps the bytes alive
// while the reader made from them is in use.
LogSource SourceOf(const logfixture::Bytes& bytes)
{
    LogSource s;
    s.bytes = bytes.data();
    s.size = bytes.size();
    return s;
}

struct Encoding {
    std::uint8_t code;
    const char* python;
};
// Each CSV encoding code is paired with the Python codec that reads it back; utf-16 and utf-8-sig
// also accept a leading byte order mark.
constexpr Encoding kEncodings[] = {{kCsvAnsi, "cp1252"}, {kCsvUtf16Le, "utf-16"}, {kCsvUtf8, "utf-8-sig"}};

// Each test gets its own temporary folder, and one UI collects messages across every Stream call,
// so a test can check that none were raised at all.
class LogReaders : public testing::Test {
protected:
    // Stops the test at once if the temporary folder could not be made, since every path below
    // points into it.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Visible files, and every file (hidden ones too), by name.
    QStringList Visible() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
    // Temporaries are written under dot-names, so only the Hidden filter shows them; both lists
    // are sorted by name so they compare with fixed expected lists.
    QStringList All() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Streams the log through its reader into CSV files.
    CsvWriteResult Stream(const logfixture::Bytes& log, const QString& destination, std::uint8_t encoding,
                          const QString& firstLine = {})
    {
        // A missing reader is reported by EXPECT_TRUE and turned into a NoText result, so the
        // caller's ok() assertion fails instead of dereferencing null.
        ConversionContext ctx = MakeContext(ui);
        const std::unique_ptr<LogReader> reader = OpenLogReader(ctx, SourceOf(log));
        EXPECT_TRUE(reader);
        if (!reader)
            return {CsvWriteStatus::NoText, {}};
        CsvFileOutput out(ctx, destination, encoding, firstLine);
        EXPECT_TRUE(reader->ToCsv(ctx, out));
        // Finish turns the written temporaries into the result, including the list of part files
        // that the tests compare part by part.
        return out.Finish();
    }

    QTemporaryDir dir;
    ScriptedConversionUi ui;
};

} // namespace

TEST_F(LogReaders, ReaderByFirstBytes)
{
    // Both valid logs come from the fixtures; the damaged event log is the valid one with a single
    // header byte changed.
    const logfixture::Bytes dtl = dfx::everyTypeLog(0x12000, true, 1).bytes();
    const logfixture::Bytes evt = efx::sampleLog(efx::kLayoutB, 1).bytes();
    logfixture::Bytes damagedEvt = evt;
    damagedEvt[4] = 0x21;  // version 0x10021
    // The full 16-byte SQLite header is recognized yet gives no reader from bytes alone, with its
    // own message id. The same header cut to 13 bytes gets the id shared by every unrecognized
    // input.
    const logfixture::Bytes sqlite{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};
    const logfixture::Bytes almost{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't'};
    const struct {
        const char* name;
        logfixture::Bytes bytes;
        bool reader;
        std::vector<int> messages;
    } cases[] = {
        {"data log", dtl, true, {}},
        {"event log", evt, true, {}},
        {"SQLite log, read by its path (none here)", sqlite, false, {61207}},
        {"SQLite cut short", almost, false, {300}},
        {"event log of an unknown version", damagedEvt, false, {300}},
        {"data log cut in its header", logfixture::Bytes(dtl.begin(), dtl.begin() + 24), false, {300}},
        {"nothing", {}, false, {300}},
    };
    // Each case uses a new quiet UI, so the message ids compared are exactly those raised while
    // choosing that case's reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedConversionUi quiet;
        ConversionContext ctx = MakeContext(quiet);
        EXPECT_EQ(OpenLogReader(ctx, SourceOf(c.bytes)) != nullptr, c.reader);
        EXPECT_EQ(quiet.consoleIds, c.messages);
    }
}

TEST_F(LogReaders, StreamedDataLogIsTheTextOfTheChunksAcrossParts)
{
    // Names and texts with quotes, commas and letters outside Windows-1252; two parts.
    const logfixture::Bytes log = dfx::everyTypeLog(0x12000, true, 70000).bytes();
    // The chunk text is made once from the same bytes and then written by CdoWriteCSVdecode in
    // each encoding beside the streamed files, so both paths start from the same log.
    TextChunks chunks;
    ConversionContext chunkCtx = MakeContext(ui);
    ASSERT_TRUE(DtlToCsvText(chunkCtx, log.data(), log.size(), chunks, {}, 1));
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.python);
        const QString name = QString::fromLatin1(e.python);
        ConversionContext ctx = MakeContext(ui);
        const CsvWriteResult old = CdoWriteCSVdecode().WriteCsvFiles(ctx, chunks, {}, Path("c_" + name + ".csv"), e.code);
        const CsvWriteResult streamed = Stream(log, Path("s_" + name + ".csv"), e.code);
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(streamed.ok());
        // 70000 records plus a header exceed one part, so both writers must split into exactly two
        // files before their bytes are compared.
        ASSERT_EQ(streamed.files.size(), 2);
        ASSERT_EQ(old.files.size(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ReadAll(streamed.files[i]), ReadAll(old.files[i])) << i;
        bool ok = false;
        const CsvRows rows = ReadCsvWithPython(streamed.files, name, ok);
        ASSERT_TRUE(ok);
        // Part one holds the header and 65535 records (rows 0 to 65535), part two the header and
        // the other 4465, which gives 65536 + 4466 = 70002 rows.
        ASSERT_EQ(rows.size(), 70002u);  // the header in each part
        // Python must undo the CSV quoting of a cell holding quotes and a comma, so the writers'
        // escaping is checked as well as their bytes.
        EXPECT_EQ(rows[0][12], QStringLiteral("rev \"q\", x"));
        EXPECT_EQ(rows[1][10], QStringLiteral("ab,\"c\""));
        // By the split above, row 65536 is the first row of part two, its repeated header.
        EXPECT_EQ(rows[65536], rows[0]);
        EXPECT_EQ(rows[70001][4], QStringLiteral("12415677"));
    }
    // Every encoding shares the fixture UI, so this checks that no run raised a console message.
    EXPECT_TRUE(ui.consoleIds.empty());
}

TEST_F(LogReaders, StreamedEventLogWithFirstLineIsTheTextOfTheChunks)
{
    const logfixture::Bytes log = efx::sampleLog(efx::kLayoutB, 66000).bytes();
    // The same first line goes to both writers, so it appears at the top of both outputs.
    const QString first = QStringLiteral("2024/01/02 03:04:05\r\r");
    TextChunks chunks;
    std::uint8_t layout = 0;
    ConversionContext chunkCtx = MakeContext(ui);
    // EvtDispatch fills the chunks and reports a layout, which this test does not check.
    ASSERT_TRUE(EvtDispatch(chunkCtx, log.data(), log.size(), chunks, layout));
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.python);
        const QString name = QString::fromLatin1(e.python);
        ConversionContext ctx = MakeContext(ui);
        const CsvWriteResult old = CdoWriteCSVdecode().WriteCsvFiles(ctx, chunks, first, Path("c_" + name + ".csv"), e.code);
        const CsvWriteResult streamed = Stream(log, Path("s_" + name + ".csv"), e.code, first);
        ASSERT_TRUE(old.ok());
        ASSERT_TRUE(streamed.ok());
        // 66000 events do not fit in one part, so both outputs must have exactly two files.
        ASSERT_EQ(streamed.files.size(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ReadAll(streamed.files[i]), ReadAll(old.files[i])) << i;
        bool ok = false;
        const CsvRows rows = ReadCsvWithPython(streamed.files, name, ok);
        ASSERT_TRUE(ok);
        // The first line, an empty row for its second CR, the header, then the rows.
        EXPECT_EQ(rows[0], QStringList{QStringLiteral("2024/01/02 03:04:05")});
        EXPECT_EQ(rows[2][0], QStringLiteral("Event"));
        // Rows 3 to 5 are the first three events, so this is a field of the third event with
        // quotes and a comma, read back unquoted.
        EXPECT_EQ(rows[5][4], QStringLiteral("Door \"B\" open, alarm"));
    }
}

TEST_F(LogReaders, TemporariesAreHiddenAndGoneWithoutFinish)
{
    {
        ConversionContext ctx = MakeContext(ui);
        CsvFileOutput out(ctx, Path("out.csv"), kCsvUtf8, {});
        out.Header(u"\"N\"\r\n");
        // 70000 rows exceed one part, so a second temporary is opened while the first, full one is
        // still hidden.
        for (int i = 0; i < 70000; ++i) {
            out.Raw("\"1\"");
            out.EndRow();
        }
        EXPECT_TRUE(Visible().isEmpty());
        const QStringList all = All();
        ASSERT_EQ(all.size(), 2);  // the full part and the one being written
        for (const QString& f : all)
            EXPECT_TRUE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
    }
    // Destroying the output without Finish removed both temporaries and created no visible file.
    EXPECT_TRUE(All().isEmpty());
}

TEST_F(LogReaders, KilledConversionLeavesNoVisibleFile)
{
    // The child is killed by SIGKILL partway through writing, so no destructor or cleanup runs
    // there, unlike the previous test. The parent then checks what is left on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedConversionUi quiet;
        ConversionContext ctx = MakeContext(quiet);
        CsvFileOutput out(ctx, Path("out.csv"), kCsvAnsi, {});
        out.Header(u"\"N\"\r\n");
        // 100000 rows make sure temporaries exist when the signal arrives.
        for (int i = 0; i < 100000; ++i) {
            out.Raw("\"1\"");
            out.EndRow();
        }
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED confirms that the child died from the signal and did not exit normally, so the
    // leftovers really come from a killed run.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Visible().isEmpty());
    EXPECT_FALSE(All().isEmpty());  // what the kill left is hidden ...

    // ... and a later run removes it once it is a day old, and only its own kind.
    for (const QString& f : All()) {
        // Both the access and modification times are set two days back, past the one-day age that
        // the later run checks.
        const timeval old[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(Path(f)).constData(), old), 0);
    }
    // A new file with a temporary-style name is too young to be removed, so it must survive the
    // cleanup.
    QFile fresh(Path(".other.csv.tmp~1-0"));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.close();
    // .keep is aged like the leftovers but has a name that is not a temporary's, so the cleanup
    // must leave it.
    QFile foreign(Path(".keep"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    const timeval old[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(Path(".keep")).constData(), old), 0);

    const logfixture::Bytes log = dfx::everyTypeLog(0x11100, true, 3).bytes();
    ASSERT_TRUE(Stream(log, Path("next.csv"), kCsvAnsi).ok());
    // After one streamed conversion, only the two kept files and its own output remain, which
    // shows the aged leftovers are gone; the list is in name order, as All() returns it.
    QStringList expected{".keep", ".other.csv.tmp~1-0", "next.csv"};
    EXPECT_EQ(All(), expected);
}

TEST_F(LogReaders, OlderLongerOutputLosesItsPartsBeyondTheNewOnes)
{
    // An older output with four files, plus a file that belongs to a different output name.
    for (const char* name : {"out.csv", "out_1.csv", "out_2.csv", "out_3.csv", "other_4.csv"}) {
        QFile f(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // 70000 records give two parts, out.csv and out_1.csv, so the older out_2.csv and out_3.csv
    // must be removed while other_4.csv stays.
    const logfixture::Bytes log = dfx::everyTypeLog(0x11100, true, 70000).bytes();
    const CsvWriteResult r = Stream(log, Path("out.csv"), kCsvUtf8);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.files, (QStringList{Path("out.csv"), Path("out_1.csv")}));
    EXPECT_EQ(Visible(), (QStringList{"other_4.csv", "out.csv", "out_1.csv"}));
    // out_1.csv was rewritten with the new part and not merely kept.
    EXPECT_NE(ReadAll(Path("out_1.csv")), QByteArray("old"));
}

TEST_F(LogReaders, MappedLogLetGoAsItIsReadGivesTheSameText)
{
    // 16 REAL32 channels x 250000 records: about 17 MB, so the mapping is let go of
    // twice while the rows are written.
    dfx::DtlBuilder b(0x11100);
    b.names(true);
    for (int c = 0; c < 16; ++c)
        b.channel(dfx::REAL32, 2, "c" + std::to_string(c));
    for (int r = 0; r < 250000; ++r) {
        logfixture::Bytes values;
        for (int c = 0; c < 16; ++c) {
            const logfixture::Bytes v = dfx::real32(static_cast<float>((r * 7 + c) % 1000) / 8.0f);
            values.insert(values.end(), v.begin(), v.end());
        }
        b.record(static_cast<std::uint32_t>(r), 0, values);
    }
    // The log is written to disk for the mapping, and the same bytes are kept in memory for the
    // chunk path.
    ASSERT_TRUE(b.write(Path("big.dtl").toStdString()));
    const logfixture::Bytes bytes = b.bytes();

    ConversionContext ctx = MakeContext(ui);
    CsvWriteResult streamed;
    {
        // The mapping is declared first in the block, so it is destroyed last, after the output
        // and the reader that reads from it.
        const MappedLog mapped(Path("big.dtl"));
        ASSERT_TRUE(mapped.Ok());
        const std::unique_ptr<LogReader> reader = OpenLogReader(ctx, mapped.Source());
        ASSERT_TRUE(reader);
        CsvFileOutput out(ctx, Path("mapped.csv"), kCsvAnsi, {});
        ASSERT_TRUE(reader->ToCsv(ctx, out));
        streamed = out.Finish();
    }
    TextChunks chunks;
    ASSERT_TRUE(DtlToCsvText(ctx, bytes.data(), bytes.size(), chunks, {}, 0));
    const CsvWriteResult old = CdoWriteCSVdecode().WriteCsvFiles(ctx, chunks, {}, Path("chunks.csv"), kCsvAnsi);
    ASSERT_TRUE(streamed.ok());
    ASSERT_TRUE(old.ok());
    // 250000 records at 65535 per part need four parts (3 x 65535 = 196605, with 53395 left for
    // the fourth).
    ASSERT_EQ(streamed.files.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ReadAll(streamed.files[i]) == ReadAll(old.files[i])) << i;
}

namespace {

// A data log of 45 records and an event log of 5 events, each followed by the given
// bytes after its last whole record.
logfixture::Bytes DataLogFollowedBy(const logfixture::Bytes& tail)
{
    // The records take seconds 0 to 44 of one minute, and each holds its index as a UINT16 and 1.5
    // as a REAL32; the trailer bytes come after the last record.
    dfx::DtlBuilder b(0x11000);
    b.channel(dfx::UINT16, 1).channel(dfx::REAL32, 2);
    for (int r = 0; r < 45; ++r)
        b.record(dfx::storedTime(2024, 3, 9, 13, 5, r), 0, dfx::cat({dfx::u16(static_cast<std::uint16_t>(r)), dfx::real32(1.5f)}));
    b.trailer(tail);
    return b.bytes();
}

logfixture::Bytes EventLogFollowedBy(const logfixture::Bytes& tail)
{
    efx::EvtBuilder b = efx::sampleLog(efx::kLayoutB, 5);
    b.trailer(tail);
    return b.bytes();
}

} // namespace

// A log cut inside a record converts its whole records and says so, with their count,
// on the console of a command line and in a box in the window, into CSV text and into
// sheets; zero padding after the last record is no cut.
TEST_F(LogReaders, LogCutInsideARecordSaysHowManyRecordsWereConverted)
{
    // Bytes that read as the start of a record the file cuts short; zero bytes of similar length
    // in the other cases must not count as a cut.
    const logfixture::Bytes cut{0x10, 0x27, 0x00, 0x66, 0x01};
    const struct {
        const char* name;
        logfixture::Bytes log;
        std::uint64_t rows;
        bool said;
    } cases[] = {
        {"data log cut in its 46th record", DataLogFollowedBy(cut), 45, true},
        {"event log cut in its 6th event", EventLogFollowedBy(cut), 5, true},
        {"data log with zero padding", DataLogFollowedBy(logfixture::Bytes(9, 0)), 45, false},
        {"event log with zero padding", EventLogFollowedBy(logfixture::Bytes(3, 0)), 5, false},
        {"whole data log", DataLogFollowedBy({}), 45, false},
    };
    for (const auto& c : cases) {
        // Each case runs four times: from the command line and from Save As, writing CSV chunks
        // and writing a sheet.
        for (const ConvertMode mode : {kModeCommandLine, kModeSaveAs}) {
            for (const bool sheet : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", mode " << int(mode) << (sheet ? ", sheet" : ", CSV"));
                ScriptedConversionUi seen;
                ConversionContext ctx = MakeContext(seen, mode);
                const std::unique_ptr<LogReader> reader = OpenLogReader(ctx, SourceOf(c.log));
                ASSERT_TRUE(reader);
                std::uint64_t rows = 0;
                if (sheet) {
                    platform::BookPtr book = platform::CreateBookForFile(Path("cut.xls").toStdString());
                    ASSERT_TRUE(book);
                    SheetCursor cursor;
                    ASSERT_TRUE(reader->ToSheet(ctx, *book, cursor, QStringLiteral("cut")));
                    // A sheet has no chunk output to count, so its rows come from the context's
                    // counter.
                    rows = ctx.RowsWritten();
                } else {
                    CsvChunkOutput out;
                    ASSERT_TRUE(reader->ToCsv(ctx, out));
                    rows = out.Rows();
                }
                EXPECT_EQ(rows, c.rows);
                // From the command line the notice goes to the console, otherwise to a box; the
                // other channel must stay empty in every case.
                const std::vector<QString>& said = mode == kModeCommandLine ? seen.consoleDetails : seen.boxDetails;
                const std::vector<QString>& other = mode == kModeCommandLine ? seen.boxDetails : seen.consoleDetails;
                EXPECT_TRUE(other.empty());
                if (!c.said) {
                    // If an unexpected notice was raised, its text is printed with the failure.
                    EXPECT_TRUE(said.empty()) << (said.empty() ? "" : said.front().toStdString());
                    EXPECT_TRUE(ctx.Messages().empty());
                    continue;
                }
                ASSERT_EQ(said.size(), 1u);
                EXPECT_EQ(said.front(),
                          QStringLiteral("The log ends inside a record (the file is cut short): the %1 whole records "
                                         "before it were converted.").arg(c.rows));
                // Besides the text shown, the context records the message id with a false flag for
                // its caller.
                EXPECT_EQ(ctx.Messages(), (std::vector<ConversionMessage>{{text::kEndsInsideRecord, false}}));
            }
        }
    }
}

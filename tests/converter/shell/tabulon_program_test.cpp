// Drives the real tabulon program as the supervision program and a user do:
// no display, a private configuration folder, outputs read back by python3.
#include "dtl_fixture.h"
#include "evt_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// PrintTo sits in Qt's namespace so that googletest finds it for QString by argument-dependent
// lookup. Failure messages then show the text in quotes.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace dtlfixture;

// exitCode stays -1 when the process did not exit normally, so a crash fails any check for 0. Both
// streams are decoded with the local 8-bit encoding.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

class TabulonProgram : public ::testing::Test {
protected:
    // Every test starts with an empty config folder and a.dtl, which has three records. Level is
    // 100 to 102 and Température is 1.5 to 3.5. Note is a"b, which checks quote escaping; the
    // accented channel name checks name encoding. The second argument of each record is 10 * r.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        // A data log that stores hundredths, with channel names.
        DtlBuilder log(0x12000);
        // The Note channel has 4 words, enough for the three bytes of a"b.
        log.names(true).channel(UINT16, 1, "Level").channel(REAL32, 2, "Température").channel(STRING, 4, "Note");
        for (int r = 0; r < 3; ++r)
            log.record(storedTime(2024, 3, 9, 13, 5, r), static_cast<std::uint8_t>(10 * r),
                       cat({u16(static_cast<std::uint16_t>(100 + r)), real32(1.5f + r), utf8Text("a\"b", 4)}));
        ASSERT_TRUE(log.write(path("a.dtl").toStdString()));
    }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // This overload decodes narrow literals as UTF-8, so literal names with accents reach the file
    // system intact.
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }
    QString configFolder() const { return path("config"); }
    // The store sits in the same place under XDG_CONFIG_HOME as in the settings store tests.
    QString storePath() const { return configFolder() + QStringLiteral("/Dravine/Tabulon/registry"); }

    // All display variables are removed, so no window system is reachable. offscreen=true selects
    // Qt's offscreen platform for the test that opens the window. XDG_CONFIG_HOME keeps the store
    // inside the temporary folder.
    QProcessEnvironment environment(bool offscreen) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (offscreen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        return env;
    }

    static QString program() { return QStringLiteral(TESSALY_BINARY_DIR "/bin/tabulon"); }

    // A command-line run: no display and no platform plugin named, so a
    // program that made a window would fail.
    Outcome run(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(false));
        p.setWorkingDirectory(m_dir.path());
        p.start(program(), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        Outcome r;
        // A run that ends by a signal or a crash maps to -1, never to a real exit code.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Rows of a CSV file as python3's csv module reads them.
    QJsonArray csvRows(const QString& file, const char* encoding) const
    {
        // The csv module needs newline='' to read quoted fields correctly. Opening with "utf-16"
        // or "utf-8-sig" consumes the byte order mark, so it never appears in the first header
        // field.
        const char* script =
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
            "    print(json.dumps(list(csv.reader(f))))\n";
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file, QString::fromLatin1(encoding)});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

    // A file that cannot be opened yields an empty array, so a check for a byte order mark fails
    // instead of crashing.
    QByteArray head(const QString& file, int n) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
    }

    // A non-string JSON value becomes an empty string.
    static QStringList row(const QJsonArray& rows, int i)
    {
        QStringList out;
        for (const auto& v : rows.at(i).toArray())
            out << v.toString();
        return out;
    }

    // The three records, as every CSV form must hold them.
    void expectRecords(const QJsonArray& rows, bool millisecond) const
    {
        // Four rows: a header and three records. The leading time columns depend on the options,
        // so only the presence of Millisecond and the last three columns are checked.
        ASSERT_EQ(rows.size(), 4);
        const QStringList header = row(rows, 0);
        EXPECT_EQ(header.contains(QStringLiteral("Millisecond")), millisecond) << header.join(u',').toStdString();
        ASSERT_GE(header.size(), 3);
        EXPECT_EQ(header.mid(header.size() - 3), (QStringList{"Level", "Température", "Note"}));
        for (int r = 0; r < 3; ++r) {
            const QStringList fields = row(rows, r + 1);
            ASSERT_EQ(fields.size(), header.size());
            // Level is third from the end; for record r it holds 100 + r.
            EXPECT_EQ(fields[fields.size() - 3], QString::number(100 + r));
            EXPECT_EQ(fields[fields.size() - 1], QStringLiteral("a\"b"));
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(TabulonProgram, SupervisionCallWritesUtf16CsvWithoutMilliseconds)
{
    // The program must create out/sub itself. /cu selects UTF-16 with a byte order mark, /t0 drops
    // the Millisecond column, and both consoles stay empty.
    const QString dest = path("out/sub/B.csv");
    const Outcome r = run({"/cu", "/t0", path("a.dtl"), dest});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(head(dest, 2), QByteArray("\xFF\xFE"));
    expectRecords(csvRows(dest, "utf-16"), false);
}

TEST_F(TabulonProgram, CsvEncodingsAndMillisecondColumn)
{
    // /c and /ca give cp1252 with no byte order mark, so the file starts with the quote of the
    // first header field. /c8 gives UTF-8 and /cu gives UTF-16 little-endian, each with its own
    // byte order mark.
    const struct { const char* option; const char* encoding; QByteArray bom; } cases[] = {
        {"/c", "cp1252", {}}, {"/ca", "cp1252", {}}, {"/c8", "utf-8-sig", "\xEF\xBB\xBF"}, {"/cu", "utf-16", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // With no destination, the output is a.csv beside the source. It is removed first, so a
        // stale file from the previous case cannot pass.
        QFile::remove(path("a.csv"));
        const Outcome r = run({c.option, path("a.dtl")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray start = head(path("a.csv"), 3);
        if (c.bom.isEmpty())
            EXPECT_EQ(start.left(1), QByteArray("\""));
        else
            EXPECT_TRUE(start.startsWith(c.bom));
        expectRecords(csvRows(path("a.csv"), c.encoding), true);
    }
}

TEST_F(TabulonProgram, CsvDestinationByExtensionFolderAndAppendedCsv)
{
    // A .csv destination with no /c option still gives CSV, read here as cp1252 like /c.
    Outcome r = run({path("a.dtl"), path("plain.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    expectRecords(csvRows(path("plain.csv"), "cp1252"), true);

    // A trailing slash marks a folder: the output takes the source's base name plus .csv inside
    // it.
    r = run({"/c", path("a.dtl"), path("folder/")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("folder/a.csv")));

    // A destination with any other extension gets .csv appended rather than replaced.
    r = run({"/c", path("a.dtl"), path("data.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("data.txt.csv")));
}

// A setting file: "_lgs", the count, then per channel the name and its format.
QByteArray lgs(const std::vector<std::tuple<QByteArray, int, int, int>>& channels)
{
    // Layout: the "_lgs" mark, a 4-byte count, then for each channel a 2-byte name length, the
    // name, four 32-bit integers (type, words, digits, 0) and three doubles 0, 1, 0. The numbers
    // are copied in host byte order.
    QByteArray b("_lgs");
    auto put = [&b](const void* p, int n) { b.append(static_cast<const char*>(p), n); };
    const quint32 n = static_cast<quint32>(channels.size());
    put(&n, 4);
    for (const auto& [name, type, words, digits] : channels) {
        const quint16 len = static_cast<quint16>(name.size());
        put(&len, 2);
        b.append(name);
        const qint32 ints[] = {type, words, digits, 0};
        put(ints, sizeof ints);
        const double abc[] = {0.0, 1.0, 0.0};
        put(abc, sizeof abc);
    }
    return b;
}

TEST_F(TabulonProgram, SettingFileFormatsTheChannels)
{
    QFile good(path("fmt.lgs"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    // T is REAL32 with one digit, so the first record's 1.5 is written as "1.5" in the
    // second-to-last column.
    good.write(lgs({{"Level", UINT16, 1, 0}, {"T", REAL32, 2, 1}, {"Note", STRING, 4, 0}}));
    good.close();
    Outcome r = run({"/c8", "/t0", "/s", path("fmt.lgs"), path("a.dtl"), path("fmt.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray rows = csvRows(path("fmt.csv"), "utf-8-sig");
    ASSERT_EQ(rows.size(), 4);
    const QStringList first = row(rows, 1);
    EXPECT_EQ(first.at(first.size() - 2), QStringLiteral("1.5"));

    // A setting file of another channel layout converts nothing.
    QFile other(path("other.lgs"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // One channel against the log's three: the run must fail before any file is written.
    other.write(lgs({{"Level", UINT16, 1, 0}}));
    other.close();
    r = run({"/c8", "/s", path("other.lgs"), path("a.dtl"), path("other.csv")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("Arguments invalid!\n"));
    EXPECT_FALSE(QFileInfo::exists(path("other.csv")));
}

TEST_F(TabulonProgram, WorkbooksBesideTheSourceOrWhereAsked)
{
    // Each workbook read back by an independent reader: sheet names and rows.
    auto sheets = [](const QString& file) {
        // .xls files are read with xlrd and anything else with openpyxl. Each sheet becomes its
        // name and its rows as text.
        const char* script =
            "import json, sys\n"
            "f = sys.argv[1]\n"
            "if f.endswith('.xls'):\n"
            "    import xlrd\n"
            "    b = xlrd.open_workbook(f)\n"
            "    out = [[s.name, [[str(v) for v in s.row_values(r)] for r in range(s.nrows)]] for s in b.sheets()]\n"
            "else:\n"
            "    import openpyxl\n"
            "    b = openpyxl.load_workbook(f)\n"
            "    out = [[s.title, [[str(v) for v in r] for r in s.iter_rows(values_only=True)]] for s in b.worksheets]\n"
            "print(json.dumps(out))\n";
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    };
    // The cases are: no destination (xlsx beside the source), a folder, a name with no extension
    // (.xlsx appended) and a .xls path. Millisecond is kept by default and by /t1 and dropped by
    // /t0.
    const struct { QStringList args; const char* output; bool millisecond; } cases[] = {
        {{path("a.dtl")}, "a.xlsx", true},
        {{"/t0", path("a.dtl"), path("out/")}, "out/a.xlsx", false},
        {{"/t1", path("a.dtl"), path("book")}, "book.xlsx", true},
        {{"/t0", path("a.dtl"), path("deep/B.xls")}, "deep/B.xls", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        const QJsonArray book = sheets(path(c.output));
        ASSERT_EQ(book.size(), 1);
        const QJsonArray sheet = book.at(0).toArray();
        EXPECT_EQ(sheet.at(0).toString(), QStringLiteral("a"));  // named after the source
        const QJsonArray rows = sheet.at(1).toArray();
        ASSERT_EQ(rows.size(), 4);
        const QStringList header = row(rows, 0);
        EXPECT_EQ(header.contains(QStringLiteral("Millisecond")), c.millisecond);
        EXPECT_EQ(header.mid(header.size() - 3), (QStringList{"Level", "Température", "Note"}));
        const QStringList last = row(rows, 3);
        EXPECT_EQ(last.at(last.size() - 1), QStringLiteral("a\"b"));
    }
    // A workbook needs an absolute destination.
    const Outcome r = run({path("a.dtl"), QStringLiteral("B.xlsx")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("The parameter is incorrect. Please type '-h' to refer more information.\n"));
    EXPECT_FALSE(QFileInfo::exists(path("B.xlsx")));
}

TEST_F(TabulonProgram, HelpTextOnTheConsole)
{
    for (const char* h : {"-h", "/h", "\\h"}) {
        SCOPED_TRACE(h);
        const Outcome r = run({h});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: \n[/c{a,8,u}] [/t{0,1}] [/s \"Format file\"] [\"Src file\"] [\"Dest file\"]\n")));
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("for *.xls, *.xlsx, *.csv file.\n")));
        // 19 text lines plus 7 blank separator lines give 26 newline characters.
        EXPECT_EQ(r.out.count(u'\n'), 19 + 7);  // 19 lines, 7 of them followed by a blank line
    }
}

TEST_F(TabulonProgram, WrongCommandLinesPrintTheirTextAndFail)
{
    // a.txt and format.txt are empty. bad.lgs starts with the wrong mark. garbage.dtl starts like
    // a data log but holds no usable header.
    QFile txt(path("a.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    QFile notLgs(path("format.txt"));
    ASSERT_TRUE(notLgs.open(QIODevice::WriteOnly));
    notLgs.close();
    QFile badLgs(path("bad.lgs"));
    ASSERT_TRUE(badLgs.open(QIODevice::WriteOnly));
    badLgs.write("_xyz\1\0\0\0");
    badLgs.close();
    QFile garbage(path("garbage.dtl"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("_dtl but nothing like a data log");
    garbage.close();

    const QString p = QStringLiteral("The parameter is incorrect. Please type '-h' to refer more information.");
    // /t0 alone names no source, /cx is no known option and -H is case-sensitive, so it is not
    // help. A relative source fails even though a.dtl is in the working folder. /cu asks for CSV
    // while naming a workbook.
    const struct { QStringList args; QString text; } cases[] = {
        {{"/t0"}, p},
        {{"/cx", path("a.dtl")}, p},
        {{"-H"}, p},
        {{"/s", path("missing.lgs"), path("a.dtl")}, QStringLiteral("Format settings file not found.")},
        {{"/s", path("format.txt"), path("a.dtl")}, QStringLiteral("Incorrect format settings file.")},
        {{"/s", path("bad.lgs"), path("a.dtl")}, QStringLiteral("Arguments invalid!")},
        {{path("missing.dtl")}, QStringLiteral("File does not exist!")},
        {{path("a.txt")}, QStringLiteral("Source file format can't be converted.")},
        {{QStringLiteral("a.dtl")}, p},
        {{"/cu", path("a.dtl"), path("B.xlsx")}, p},
        {{"/c", path("garbage.dtl")}, QStringLiteral("Not a valid Corvane log file!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        
        // Every wrong command line must fail with exactly its own text on stderr and nothing on
        // stdout.
        const Outcome r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err, c.text + QLatin1Char('\n'));
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The refused workbook and garbage's default CSV must not have been created.
    EXPECT_FALSE(QFileInfo::exists(path("B.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(path("garbage.csv")));
}

TEST_F(TabulonProgram, SQLiteLogOfNoKnownKindIsReportedNotConvertible)
{
    // A valid SQLite file holding only an unrelated table must be reported as not convertible, not
    // as a damaged log.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {path("d.db"), QStringLiteral("create table t(x);")}), 0);
    const Outcome r = run({"/cu", "/t0", path("d.db"), path("out.csv")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("Source file format can't be converted.\n"));
    EXPECT_FALSE(QFileInfo::exists(path("out.csv")));
}

// Event logs of both layouts, as the supervision program converts them: its first
// five columns are event number, category, date, time and message.
TEST_F(TabulonProgram, SupervisionCallConvertsEventLogs)
{
    for (std::uint32_t version : {evtfixture::kLayoutA, evtfixture::kLayoutB}) {
        SCOPED_TRACE(version);
        // Four whole events, followed by a trailer that starts a fifth record and ends inside it.
        evtfixture::EvtBuilder log = evtfixture::sampleLog(version, 4);
        // A last record cut short is dropped, and the console says so; the whole
        // records are written and the run succeeds.
        log.trailer({1, 2, 3, 4, 5, 6, 7, 0xFF});
        ASSERT_TRUE(log.write(path("a.evt").toStdString()));
        const QString dest = path("out/a.csv");
        QFile::remove(dest);
        const Outcome r = run({"/cu", "/t0", path("a.evt"), dest});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("The log ends inside a record (the file is cut short): the 4 whole records "
                                        "before it were converted.\n"));
        EXPECT_EQ(head(dest, 2), QByteArray("\xFF\xFE"));
        const QJsonArray rows = csvRows(dest, "utf-16");
        ASSERT_EQ(rows.size(), 5);
        const QStringList header = row(rows, 0);
        EXPECT_EQ(header.mid(0, 5), (QStringList{"Event", "Category", "Date", "Time", "Message"}));
        // Layout B adds two columns after Message; for the third event they are 3 and 60.
        EXPECT_EQ(header.size(), version == evtfixture::kLayoutB ? 7 : 5);
        EXPECT_EQ(row(rows, 1).mid(0, 5), (QStringList{"0", "0", "2024/03/09", "13:05:00", "Pump stopped"}));
        EXPECT_EQ(row(rows, 2).mid(0, 5),
                  (QStringList{"1", "7", "2024/03/09", "13:06:00", QString::fromUtf8("Temp\xC3\xA9rature haute")}));
        EXPECT_EQ(row(rows, 3).mid(0, 5), (QStringList{"2", "14", "2024/03/09", "13:07:00", "Door \"B\" open, alarm"}));
        if (version == evtfixture::kLayoutB) {
            EXPECT_EQ(row(rows, 3).mid(5), (QStringList{"3", "60"}));
        }
    }
}

// The settings store decides the event columns and the export time, in CSV files
// and in workbooks.
TEST_F(TabulonProgram, EventColumnsAndExportTimeFromTheSettingsStore)
{
    ASSERT_TRUE(evtfixture::sampleLog(evtfixture::kLayoutB, 2).write(path("e.evt").toStdString()));
    // This first event-log run creates the store with its defaults. The update then turns Export
    // Time on and the Category and Elapsed Time columns off.
    ASSERT_EQ(run({"/c8", path("e.evt"), path("first.csv")}).exitCode, 0);  // makes the store
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {storePath(), QStringLiteral("update Registry set Value='3' where Key='Export Time';"
                                                             "update Registry set Value='2' where Key='Category';"
                                                             "update Registry set Value='2' where Key='Elapsed Time';")}),
              0);
    Outcome r = run({"/cu", "/t0", path("e.evt"), path("e.csv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(path("e.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // With Export Time on, a date-time line ending in two CRs comes before the header. The header
    // lacks Category and Elapsed Time, every field is quoted, and lines end in CRLF.
    const QRegularExpression start(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\r\r"
                                                  "\"Event\",\"Date\",\"Time\",\"Message\",\"Occurrence Count\"\r\n"
                                                  "\"0\",\"2024/03/09\",\"13:05:00\",\"Pump stopped\",\"1\"\r\n"));
    EXPECT_TRUE(start.match(text).hasMatch()) << text.left(200).toStdString();

    // With no destination, an event log gives e.xlsx beside the source, with its sheet named after
    // it.
    r = run({path("e.evt")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const char* script =
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "print(json.dumps([ws.title] + [[str(v) for v in r] for r in ws.iter_rows(values_only=True)]))\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path("e.xlsx")});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray sheet = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // The sheet title, then five rows: the export time first, the header at index 3, and the two
    // events at 4 and 5.
    ASSERT_EQ(sheet.size(), 1 + 5);
    EXPECT_EQ(sheet.at(0).toString(), QStringLiteral("e"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(row(sheet, 1).value(0)).hasMatch());
    EXPECT_EQ(row(sheet, 3), (QStringList{"Event", "Date", "Time", "Message", "Occurrence Count"}));
    // openpyxl reads the Date cell back as a date-time value, so it differs from the CSV text
    // "2024/03/09".
    EXPECT_EQ(row(sheet, 4), (QStringList{"0", "2024-03-09 13:05:00", "13:05:00", "Pump stopped", "1"}));
}

TEST_F(TabulonProgram, DamagedEventLogsAreNoLogs)
{
    const QByteArray header("_evt\x30\x00\x01\x00\0\0\0\0\0\0\0\0", 16);
    // The cases are a header with nothing after it, a header of an unknown version, and a header
    // cut to 12 bytes.
    const struct { const char* name; QByteArray bytes; } cases[] = {
        {"header alone", header},
        {"unknown version", QByteArray("_evt\x00\x00\x02\x00", 8) + QByteArray(40, 'x')},
        {"cut header", header.left(12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path("bad.evt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        // CSV and workbook conversions must refuse each case with the same text.
        for (const QStringList& args : {QStringList{"/cu", "/t0", path("bad.evt"), path("bad.csv")},
                                        QStringList{path("bad.evt"), path("bad.xlsx")}}) {
            const Outcome r = run(args);
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(r.err, QStringLiteral("Not a valid Corvane log file!\n"));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path("bad.csv")));
    EXPECT_FALSE(QFileInfo::exists(path("bad.xlsx")));
}

// A data log cut inside its 46th record: the 45 whole records are written, into CSV
// and into a workbook, and the console says so; the run succeeds.
TEST_F(TabulonProgram, DataLogCutInsideARecordSaysSo)
{
    DtlBuilder log(0x11000);
    log.channel(UINT16, 1, "n");
    for (int r = 0; r < 45; ++r)
        log.record(storedTime(2024, 3, 9, 13, 5, r), 0, u16(static_cast<std::uint16_t>(r)));
    // The three trailing bytes start a 46th record that the file cuts short.
    log.trailer({0x10, 0x27, 0x00});
    ASSERT_TRUE(log.write(path("cut.dtl").toStdString()));
    const QString said = QStringLiteral("The log ends inside a record (the file is cut short): the 45 whole records "
                                        "before it were converted.\n");
    const Outcome csv = run({"/c8", path("cut.dtl"), path("cut.csv")});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.err, said);
    const QJsonArray rows = csvRows(path("cut.csv"), "utf-8-sig");
    // The header plus 45 records; the last row's third column holds the final value, 44.
    ASSERT_EQ(rows.size(), 46);
    EXPECT_EQ(row(rows, 45).value(2), QStringLiteral("44"));
    const Outcome book = run({path("cut.dtl"), path("cut.xlsx")});
    EXPECT_EQ(book.exitCode, 0);
    EXPECT_EQ(book.err, said);
    EXPECT_TRUE(QFileInfo::exists(path("cut.xlsx")));
}

// Channel fields out of all reason (type or word count 0x7fffffff or 0xffffffff) are a
// damaged header: refused, nothing written.
TEST_F(TabulonProgram, DataLogWithAbsurdChannelFieldsIsRefused)
{
    // -1 stands in the 32-bit field as 0xffffffff. The record still carries a u16 and four bytes,
    // so only the channel fields are wrong.
    const struct { const char* name; std::int32_t type; std::int32_t words; } cases[] = {
        {"type 0x7fffffff", 0x7fffffff, 2},
        {"type 0xffffffff", -1, 2},
        {"0x7fffffff words", STRING, 0x7fffffff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DtlBuilder log(0x11000);
        log.channel(UINT16, 1, "n").channel(c.type, c.words, "x");
        log.record(storedTime(2024, 3, 9, 13, 5, 0), 0, cat({u16(1), Bytes(4, 'A')}));
        ASSERT_TRUE(log.write(path("bad.dtl").toStdString()));
        for (const QString& dest : {path("bad.csv"), path("bad.xlsx")}) {
            const Outcome r = run({path("bad.dtl"), dest});
            EXPECT_NE(r.exitCode, 0);
            EXPECT_EQ(r.err, QStringLiteral("Not a valid Corvane log file!\n"));
            EXPECT_FALSE(QFileInfo::exists(dest));
        }
    }
}

TEST_F(TabulonProgram, FolderThatCannotBeMadeIsReportedByItsCause)
{
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // blocker is a plain file, so blocker/ cannot be made. The error names that folder, with its
    // trailing slash.
    const Outcome r = run({"/cu", path("a.dtl"), path("blocker/B.csv")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, path("blocker/") + QStringLiteral(": System cannot find the path specified.\n"));
}

TEST_F(TabulonProgram, WorkbookThatCannotBeSavedIsReportedByItsCause)
{
    for (const char* name : {"in_the_way.xlsx", "in_the_way.xls"}) {
        SCOPED_TRACE(name);
        // A folder already holds the workbook's name, so the save must fail and leave the folder
        // in place.
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(name)));
        const Outcome r = run({path("a.dtl"), path(name)});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err, path(name) + QStringLiteral(
                             ": The file is currently opened, or a folder with the same name already exists.\n"));
        EXPECT_TRUE(QFileInfo(path(name)).isDir());
    }
    // No temporary file is left beside the destination.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.dtl"});
}

TEST_F(TabulonProgram, DestinationThatIsNoAbsolutePathLeavesNothing)
{
    // A relative path and a Windows drive path are both refused. The listing below shows that no
    // folder or file was created.
    for (const char* dest : {"rel/B.csv", "C:\\out\\B.csv"}) {
        SCOPED_TRACE(dest);
        const Outcome r = run({"/cu", path("a.dtl"), QString::fromLatin1(dest)});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err, QStringLiteral("The parameter is incorrect. Please type '-h' to refer more information.\n"));
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"a.dtl", "config"}));
}

TEST_F(TabulonProgram, SettingsStoreAfterFirstStartAndRepair)
{
    auto rows = [&] {
        QProcess p;
        // sqlite3's default output, sorted by key, so the whole table compares as one string.
        p.start(QStringLiteral("sqlite3"), {storePath(), QStringLiteral("select * from Registry order by Key")});
        EXPECT_TRUE(p.waitForFinished(10000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString defaults = QStringLiteral(
        "AskDialog|0\nCategory|3\nDate|3\nElapsed Time|3\nEventNo|3\nExport Time|2\nLanguage|1\nOccurrence Count|3\nTime|3\n");
    // Help and a data log read no setting: the store is not made for them.
    EXPECT_EQ(run({"-h"}).exitCode, 0);
    EXPECT_EQ(run({"/c8", path("a.dtl"), path("a.csv")}).exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    // An event log reads its columns there: the first such run makes it.
    ASSERT_TRUE(evtfixture::sampleLog(evtfixture::kLayoutB, 1).write(path("e.evt").toStdString()));
    EXPECT_EQ(run({"/c8", path("e.evt"), path("e.csv")}).exitCode, 0);
    EXPECT_EQ(rows(), defaults);

    // Language 9 is clamped to 8. EventNo 5 is invalid, so all seven switch keys are rewritten,
    // which also puts Date back to 3.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sqlite3"),
                                {storePath(), QStringLiteral("update Registry set Value='9' where Key='Language';"
                                                             "update Registry set Value='5' where Key='EventNo';"
                                                             "update Registry set Value='2' where Key='Date';")}),
              0);
    EXPECT_EQ(run({"/c8", path("e.evt"), path("e.csv")}).exitCode, 0);
    // After the repair only Language differs from the defaults.
    EXPECT_EQ(rows(), QString(defaults).replace(QStringLiteral("Language|1"), QStringLiteral("Language|8")));
}

TEST_F(TabulonProgram, SettingsStoreThatCannotBeMadeEndsTheRun)
{
    // SetUp made config as a folder. Both kinds of entry are removed, so a plain file can take its
    // place.
    QFile::remove(configFolder());
    QDir(configFolder()).removeRecursively();
    QFile blocker(configFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(evtfixture::sampleLog(evtfixture::kLayoutB, 1).write(path("e.evt").toStdString()));
    // An event log needs the store, so the run fails and writes no output.
    const Outcome r = run({"/cu", path("e.evt"), path("B.csv")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, QStringLiteral("Failed to create registry.\n"));
    EXPECT_FALSE(QFileInfo::exists(path("B.csv")));
    // A data log's conversion reads no setting: it does not need the store.
    const Outcome data = run({"/cu", path("a.dtl"), path("D.csv")});
    EXPECT_EQ(data.exitCode, 0) << data.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("D.csv")));
}

TEST_F(TabulonProgram, NoArgumentOpensTheWindowOffscreen)
{
    // The offscreen platform lets the window open without a display.
    QProcess p;
    p.setProcessEnvironment(environment(true));
    p.start(program(), {});
    ASSERT_TRUE(p.waitForStarted(30000));
    // The settings store is made just before the window is shown; the program
    // then stays in its event loop until it is told to end.
    for (int i = 0; i < 300 && !QFileInfo::exists(storePath()) && p.state() == QProcess::Running; ++i)
        p.waitForFinished(100);
    // After up to 30 seconds of polling, the program must still be running, which shows it did not
    // end on its own.
    EXPECT_FALSE(p.waitForFinished(500)) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.state(), QProcess::Running);
    // terminate sends SIGTERM. The store must exist afterwards, made before the window was shown.
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(storePath()));
}

} // namespace

// The real tabulon program against the file system: destinations in any script,
// full disks and file size limits, a source cut short while it is converted, logs
// wider than an XLS sheet, text channels and non-finite numbers in every output
// kind, book numbers under any locale, and a start with neither arguments nor display.
#include "dtl_fixture.h"
#include "evt_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cmath>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dtlfixture;

struct Outcome {
    bool signalled = false;
    int exitCode = -1;
    QString err;
};

class TabulonFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QString program() { return QStringLiteral(TESSALY_BINARY_DIR "/bin/tabulon"); }

    QProcessEnvironment environment(const QString& locale = QStringLiteral("C.UTF-8")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANG", "LANGUAGE"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        return env;
    }

    Outcome run(const QString& exe, const QStringList& args, const QProcessEnvironment& env,
                std::function<void()> inChild = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        if (inChild)
            p.setChildProcessModifier(inChild);
        p.start(exe, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        Outcome r;
        r.signalled = p.exitStatus() != QProcess::NormalExit;
        r.exitCode = r.signalled ? -1 : p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    Outcome run(const QStringList& args) const { return run(program(), args, environment()); }

    // What the independent readers find: CSV rows (python csv) or the first sheet's
    // rows (openpyxl, xlrd), every value as text.
    QJsonArray rowsOf(const QString& file, const char* csvEncoding = "cp1252") const
    {
        const char* script = R"(
import csv, json, sys, warnings
warnings.simplefilter("error")
p = sys.argv[1]
def text(v):
    return "" if v is None else (repr(v) if isinstance(v, float) else str(v))
if p.lower().endswith(".csv"):
    with open(p, newline="", encoding=sys.argv[2]) as f:
        rows = list(csv.reader(f))
elif p.lower().endswith(".xlsx"):
    import openpyxl
    ws = openpyxl.load_workbook(p, read_only=True).worksheets[0]
    rows = [[text(c) for c in r] for r in ws.iter_rows(values_only=True)]
else:
    import xlrd
    sh = xlrd.open_workbook(p).sheet_by_index(0)
    rows = [[text(sh.cell_value(r, c)) for c in range(sh.ncols)] for r in range(sh.nrows)]
print(json.dumps(rows))
)";
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file,
                                                     QString::fromLatin1(csvEncoding)});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    }

    static QString cell(const QJsonArray& rows, int r, int c) { return rows.at(r).toArray().at(c).toString(); }

    // A plain log: a number and a text channel, `records` records.
    QString writeLog(const QString& name, int records) const
    {
        DtlBuilder log(0x11100);
        log.names(true).channel(UINT32, 2, "n").channel(STRING, 8, "text");
        for (int r = 0; r < records; ++r)
            log.record(storedTime(2024, 3, 9, 13, 5, r % 60), 0,
                       cat({u32(static_cast<std::uint32_t>(r)), utf8Text("row " + std::to_string(r), 8)}));
        EXPECT_TRUE(log.write(path(name).toStdString()));
        return path(name);
    }

    QTemporaryDir m_dir;
};

// Destinations holding accents, other scripts and blanks, for every output kind,
// under a UTF-8 and the C locale: written where asked and read back whole.
TEST_F(TabulonFiles, DestinationsInAnyScript)
{
    const QString source = writeLog(QStringLiteral("a.dtl"), 3);
    const char* folders[] = {"Données", "東京/データ", "a b/c d", "é"};
    const char* names[] = {"b", "é", "表 1", "x y"};
    const char* kinds[] = {"csv", "xls", "xlsx"};
    int n = 0;
    for (const char* locale : {"C.UTF-8", "C"}) {
        for (const char* folder : folders) {
            for (const char* kind : kinds) {
                const QString dest = path(QString::fromUtf8(folder)) + QLatin1Char('/')
                                     + QString::fromUtf8(names[n++ % 4]) + QLatin1Char('.') + QLatin1String(kind);
                SCOPED_TRACE(dest.toStdString() + " under " + locale);
                QFile::remove(dest);
                const Outcome r = run(program(), {source, dest}, environment(QString::fromLatin1(locale)));
                ASSERT_FALSE(r.signalled) << r.err.toStdString();
                EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
                if (std::string(locale) != "C") {  // where Qt notes that it runs in UTF-8 all the same
                    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
                }
                const QJsonArray rows = rowsOf(dest);
                ASSERT_EQ(rows.size(), 4);
                EXPECT_EQ(cell(rows, 3, rows.at(3).toArray().size() - 1), QStringLiteral("row 2"));
            }
        }
    }
    // Nothing but the outputs: no temporary was left beside any of them.
    for (const char* folder : folders) {
        const QStringList hidden = QDir(path(QString::fromUtf8(folder))).entryList(QDir::Files | QDir::Hidden);
        for (const QString& f : hidden)
            EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
    }
}

// Text channels of each kind decode in the sheets as in the CSV, without a setting
// file; infinities and NaN of REAL32 channels are the same text in every output.
TEST_F(TabulonFiles, TextChannelsAndNonFiniteNumbersMatchTheCsv)
{
    DtlBuilder log(0x11100);
    log.names(true).channel(STRING, 4, "utf8").channel(UNICODE, 4, "utf16").channel(REVERSE, 4, "swapped")
        .channel(REAL32, 2, "real");
    const float values[] = {INFINITY, -INFINITY, NAN, 2.5f};
    for (int r = 0; r < 4; ++r)
        log.record(storedTime(2024, 3, 9, 13, 5, r), 0,
                   cat({utf8Text("é" + std::to_string(r), 4), utf16Text(u"东" + std::u16string(1, u'0' + r), 4),
                        reversedText("ab" + std::to_string(r), 4), real32(values[r])}));
    ASSERT_TRUE(log.write(path(QStringLiteral("t.dtl")).toStdString()));

    ASSERT_EQ(run({"/c8", path(QStringLiteral("t.dtl")), path(QStringLiteral("t.csv"))}).exitCode, 0);
    const QJsonArray csv = rowsOf(path(QStringLiteral("t.csv")), "utf-8-sig");
    ASSERT_EQ(csv.size(), 5);
    EXPECT_EQ(cell(csv, 1, 2), QStringLiteral("é0"));
    EXPECT_EQ(cell(csv, 1, 3), QStringLiteral("东0"));
    EXPECT_EQ(cell(csv, 1, 4), QStringLiteral("ab0"));
    EXPECT_EQ(cell(csv, 1, 5), QStringLiteral("inf"));
    EXPECT_EQ(cell(csv, 2, 5), QStringLiteral("-inf"));
    EXPECT_EQ(cell(csv, 3, 5), QStringLiteral("nan"));
    for (const char* kind : {"xlsx", "xls"}) {
        SCOPED_TRACE(kind);
        const QString book = path(QStringLiteral("t.") + QLatin1String(kind));
        const Outcome r = run({path(QStringLiteral("t.dtl")), book});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonArray rows = rowsOf(book);
        ASSERT_EQ(rows.size(), 5);
        for (int row = 1; row <= 4; ++row) {
            for (int c = 2; c <= 4; ++c)
                EXPECT_EQ(cell(rows, row, c), cell(csv, row, c)) << "row " << row << " column " << c;
        }
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(cell(rows, row, 5), cell(csv, row, 5));
        EXPECT_EQ(cell(rows, 4, 5), QStringLiteral("2.5"));
    }
}

// More columns than an XLS sheet holds: refused with its text and nothing written;
// an XLSX book holds them all.
TEST_F(TabulonFiles, LogWiderThanAnXlsSheet)
{
    DtlBuilder log(0x11000);
    Bytes values;
    for (int c = 0; c < 300; ++c) {
        log.channel(UINT16, 1);
        const Bytes v = u16(static_cast<std::uint16_t>(c));
        values.insert(values.end(), v.begin(), v.end());
    }
    log.record(storedTime(2024, 3, 9, 13, 5, 0), 0, values);
    ASSERT_TRUE(log.write(path(QStringLiteral("wide.dtl")).toStdString()));

    const Outcome refused = run({path(QStringLiteral("wide.dtl")), path(QStringLiteral("wide.xls"))});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.err, QStringLiteral("The log has more columns than an XLS sheet holds (256). "
                                          "Convert it to an XLSX file, which holds them.\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wide.dtl"});

    const Outcome written = run({path(QStringLiteral("wide.dtl")), path(QStringLiteral("wide.xlsx"))});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QJsonArray rows = rowsOf(path(QStringLiteral("wide.xlsx")));
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows.at(1).toArray().size(), 302);
    EXPECT_EQ(cell(rows, 1, 301), QStringLiteral("299"));
}

// Numbers in the books are the same under a French locale, whose decimal mark is a
// comma, as under the C locale: read back as numbers, not as "2,5".
TEST_F(TabulonFiles, BookNumbersDoNotFollowTheLocale)
{
    DtlBuilder log(0x11100);
    log.names(true).channel(REAL32, 2, "real");
    const float values[] = {2.5f, -40.25f, 1234.5f};
    for (int r = 0; r < 3; ++r)
        log.record(storedTime(2024, 3, 9, 13, 5, r), 0, real32(values[r]));
    ASSERT_TRUE(log.write(path(QStringLiteral("n.dtl")).toStdString()));
    for (const char* locale : {"C.UTF-8", "fr_FR.UTF-8"}) {
        for (const char* kind : {"xlsx", "xls"}) {
            SCOPED_TRACE(std::string(kind) + " under " + locale);
            const QString book = path(QStringLiteral("n.") + QLatin1String(kind));
            QFile::remove(book);
            const Outcome r = run(program(), {path(QStringLiteral("n.dtl")), book},
                                  environment(QString::fromLatin1(locale)));
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            const QJsonArray rows = rowsOf(book);
            ASSERT_EQ(rows.size(), 4);
            const int last = rows.at(1).toArray().size() - 1;
            EXPECT_EQ(cell(rows, 1, last), QStringLiteral("2.5"));
            EXPECT_EQ(cell(rows, 2, last), QStringLiteral("-40.25"));
            EXPECT_EQ(cell(rows, 3, last), QStringLiteral("1234.5"));
        }
    }
}

// A file size limit: the write fails with EFBIG, reported by its own text, instead
// of the signal ending the program; the destination is not left half-written.
TEST_F(TabulonFiles, FileSizeLimitIsReported)
{
    const QString source = writeLog(QStringLiteral("big.dtl"), 20000);
    for (const char* kind : {"csv", "xls", "xlsx"}) {
        SCOPED_TRACE(kind);
        const QString dest = path(QStringLiteral("out/limited.") + QLatin1String(kind));
        const Outcome r = run(program(), {source, dest}, environment(), [] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit small{64 * 1024, 64 * 1024};
            setrlimit(RLIMIT_FSIZE, &small);
        });
        ASSERT_FALSE(r.signalled);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err, dest + QStringLiteral(": The file is too large for the destination file system.\n"));
        EXPECT_FALSE(QFileInfo::exists(dest));
    }
}

// A full disk (a 64 KiB file system of a private mount namespace) is reported as such.
TEST_F(TabulonFiles, FullDiskIsReported)
{
    const QString source = writeLog(QStringLiteral("big.dtl"), 20000);
    QDir().mkpath(path(QStringLiteral("small")));
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k tabulon-test \"$1\" || exit 99; shift; exec \"$@\"");
    const Outcome probe = run(QStringLiteral("unshare"), {"-Urm", "sh", "-c", script, "sh", path(QStringLiteral("small")), "true"},
                              environment());
    if (probe.exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here: " << probe.err.toStdString();
    for (const char* kind : {"csv", "xls", "xlsx"}) {
        SCOPED_TRACE(kind);
        const Outcome r = run(QStringLiteral("unshare"),
                              {"-Urm", "sh", "-c", script, "sh", path(QStringLiteral("small")), program(), source,
                               path(QStringLiteral("small/full.")) + QLatin1String(kind)},
                              environment());
        ASSERT_FALSE(r.signalled);
        EXPECT_NE(r.exitCode, 0);
        // Our text is the last line (the XLSX library prints its own diagnostics first).
        const QString said = path(QStringLiteral("small/full.")) + QLatin1String(kind)
                             + QStringLiteral(": There is not enough space on the disk.\n");
        EXPECT_TRUE(r.err.endsWith(QLatin1Char('\n') + said) || r.err == said) << r.err.toStdString();
    }
}

// A source cut short and rewritten by another program while it is converted: each
// run ends by itself (an error or a whole output), never by a signal.
TEST_F(TabulonFiles, SourceChangingDuringConversion)
{
    const QString source = writeLog(QStringLiteral("moving.dtl"), 50000);
    QFile original(source);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        const QByteArray name = QFile::encodeName(source);
        while (!stop) {
            (void)truncate(name.constData(), 4096);
            QFile f(source);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(whole);
        }
    });
    int written = 0;
    for (int i = 0; i < 6; ++i) {
        for (const char* kind : {"csv", "xlsx"}) {
            const QString dest = path(QStringLiteral("moving_out.") + QLatin1String(kind));
            QFile::remove(dest);
            const Outcome r = run({source, dest});
            EXPECT_FALSE(r.signalled) << r.err.toStdString();
            if (r.exitCode == 0) {
                ++written;
                EXPECT_TRUE(QFileInfo::exists(dest));
            } else {
                EXPECT_FALSE(r.err.isEmpty());
            }
        }
    }
    stop = true;
    churn.join();
    RecordProperty("written", written);
}

// An event log holding no event converts to the header alone and succeeds; only
// the bare 16-byte header is refused as no log.
TEST_F(TabulonFiles, EventLogWithoutEvents)
{
    for (std::uint32_t layout : {evtfixture::kLayoutA, evtfixture::kLayoutB}) {
        SCOPED_TRACE(layout);
        evtfixture::EvtBuilder log = evtfixture::sampleLog(layout, 0);
        log.trailer({0x00});
        ASSERT_TRUE(log.write(path(QStringLiteral("none.evt")).toStdString()));
        const Outcome csv = run({"/c8", path(QStringLiteral("none.evt")), path(QStringLiteral("none.csv"))});
        ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
        const QJsonArray rows = rowsOf(path(QStringLiteral("none.csv")), "utf-8-sig");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(cell(rows, 0, 0), QStringLiteral("Event"));
        const Outcome book = run({path(QStringLiteral("none.evt")), path(QStringLiteral("none.xlsx"))});
        ASSERT_EQ(book.exitCode, 0) << book.err.toStdString();
        EXPECT_EQ(rowsOf(path(QStringLiteral("none.xlsx"))).size(), 1);
    }
    ASSERT_TRUE(evtfixture::sampleLog(evtfixture::kLayoutA, 0).write(path(QStringLiteral("bare.evt")).toStdString()));
    const Outcome bare = run({"/c8", path(QStringLiteral("bare.evt")), path(QStringLiteral("bare.csv"))});
    EXPECT_NE(bare.exitCode, 0);
    EXPECT_EQ(bare.err, QStringLiteral("Not a valid Corvane log file!\n"));
}

// A conversion ended by SIGTERM or SIGINT removes its hidden temporaries on the way
// out and ends by that signal. The signal is sent once a temporary is there; a run
// that finished first is tried again with a log twice as long.
TEST_F(TabulonFiles, SignalledConversionLeavesNoTemporary)
{
    const QStringList envList = environment().toStringList();
    std::vector<QByteArray> envBytes;
    for (const QString& e : envList)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QString outFolder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outFolder));
    const auto temporaries = [&] {
        return QDir(outFolder).entryList({QStringLiteral(".*.tmp~*")}, QDir::Files | QDir::Hidden);
    };

    for (const int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo == SIGTERM ? "SIGTERM" : "SIGINT");
        bool signalled = false;
        for (int records = 200000; !signalled && records <= 3200000; records *= 2) {
            const QByteArray source = QFile::encodeName(writeLog(QStringLiteral("big.dtl"), records));
            const QByteArray dest = QFile::encodeName(outFolder + QStringLiteral("/big.csv"));
            const QByteArray exe = QFile::encodeName(program());
            char* argv[] = {const_cast<char*>(exe.constData()), const_cast<char*>("/cu"), const_cast<char*>("/t0"),
                            const_cast<char*>(source.constData()), const_cast<char*>(dest.constData()), nullptr};
            pid_t child = -1;
            ASSERT_EQ(::posix_spawn(&child, exe.constData(), nullptr, nullptr, argv, envp.data()), 0);
            // Bounds only catch a hang: the temporary appears at the header line.
            int status = 0;
            bool exited = false;
            for (int waited = 0; temporaries().isEmpty() && waited < 60000; ++waited) {
                if (::waitpid(child, &status, WNOHANG) == child) {
                    exited = true;
                    break;
                }
                QThread::msleep(1);
            }
            if (!exited) {
                ASSERT_FALSE(temporaries().isEmpty()) << "no temporary within a minute";
                ASSERT_EQ(::kill(child, signo), 0);
                ASSERT_EQ(::waitpid(child, &status, 0), child);
            }
            EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(u' ').toStdString();
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signo);
                signalled = true;
            } else {
                EXPECT_EQ(WEXITSTATUS(status), 0);  // done before the signal: again, longer
            }
            for (const QString& f : QDir(outFolder).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(outFolder + QLatin1Char('/') + f);
        }
        EXPECT_TRUE(signalled) << "every run ended before its signal";
    }
}

// With neither arguments nor a display the program says so and fails, instead of
// aborting inside the window system.
TEST_F(TabulonFiles, NoArgumentAndNoDisplay)
{
    const Outcome r = run({});
    EXPECT_FALSE(r.signalled);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no display"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("tabulon -h"))) << r.err.toStdString();
}

} // namespace

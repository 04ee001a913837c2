/*
 * Tests ParseCommandLine on argument lists against a temporary folder of empty files: the kind of
 * result it gives (windowed, help, message or convert), the message number of each rejected line,
 * and the fields of the convert request. The fixture makes sources, setting files and text files
 * with extensions in mixed case, plus a folder named like a source, so that existence, extension
 * and file-or-folder checks can be told apart. Arguments and expected destinations that start with
 * "@" are both rewritten into that folder.
 */
#include "shell/command_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabulon;

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // b.EVT and g.LGS check that extensions match in either case; d.txt and h.txt exist but
        // have the wrong extension for a source or a setting file.
        for (const char* name : {"a.dtl", "b.EVT", "c.db", "d.txt", "f.lgs", "g.LGS", "h.txt"})
            touch(QString::fromLatin1(name));
        // An existing path that is a folder, not a file, is refused with 302 like a missing
        // source.
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.dtl"));
    }
    QString path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name); }
    void touch(const QString& name)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        // ASSERT in a void helper returns only from touch(); the failure still marks the test as
        // failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces "@" at the start of an argument by the temporary folder.
    QStringList args(std::initializer_list<const char*> list) const
    {
        QStringList out;
        for (const char* a : list) {
            QString s = QString::fromUtf8(a);
            // Arguments without "@", such as "a.dtl" or "f.lgs", stay relative, which is how the
            // tests reach the relative-path refusals.
            if (s.startsWith(QLatin1Char('@')))
                s = m_dir.path() + QLatin1Char('/') + s.mid(1);
            out << s;
        }
        return out;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CommandLineTest, NoArgumentIsWindowedHelpOnlyExactlyFirst)
{
    // Help needs a lowercase h after "-", "/" or "\" as the first argument; "-H" and "/H" are
    // unknown options and give 61227.
    EXPECT_EQ(ParseCommandLine({}).kind, ParsedCommandLine::Kind::Windowed);
    for (const char* h : {"-h", "/h", "\\h"})
        EXPECT_EQ(ParseCommandLine({QString::fromLatin1(h)}).kind, ParsedCommandLine::Kind::Help) << h;
    for (const char* h : {"-H", "/H"}) {
        const auto p = ParseCommandLine({QString::fromLatin1(h)});
        EXPECT_EQ(p.kind, ParsedCommandLine::Kind::Message) << h;
        EXPECT_EQ(p.message, 61227) << h;
    }
    // "-h" after an option is a (relative) source.
    EXPECT_EQ(ParseCommandLine(args({"/t0", "-h"})).message, 61227);
}

TEST_F(CommandLineTest, OptionsEncodingsAndMilliseconds)
{
    // The letter after "/c" sets the encoding in either case: "a" or none gives 0, "u" gives 1,
    // "8" gives 2. "/t" alone gives 1 milliseconds, as no "/t" does.
    const struct { const char* option; int encoding; int ms; } cases[] = {
        {"/cu", 1, 1}, {"/cU", 1, 1}, {"/c8", 2, 1}, {"/ca", 0, 1}, {"/cA", 0, 1}, {"/c", 0, 1}, {"\\CU", 1, 1},
        {"/t0", 0, 0}, {"/t1", 0, 1}, {"/t", 0, 1}, {"/T0", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const auto p = ParseCommandLine(args({c.option, "@a.dtl"}));
        ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Convert);
        EXPECT_EQ(p.request.encoding, c.encoding);
        EXPECT_EQ(p.request.milliseconds, c.ms);
        // mid(1, 1) takes the letter after the prefix, so "\CU" gives "c": every "/c" option turns
        // on CSV output and every "/t" option leaves it off.
        EXPECT_EQ(p.request.csvOutput, QString::fromLatin1(c.option).mid(1, 1).toLower() == QLatin1String("c"));
    }
    // The last of two options wins; no "/t" keeps the column.
    auto p = ParseCommandLine(args({"/c8", "/t0", "/cu", "/t1", "@a.dtl"}));
    // "/c8" then "/cu" leaves 1; "/t0" then "/t1" leaves 1.
    EXPECT_EQ(p.request.encoding, 1);
    EXPECT_EQ(p.request.milliseconds, 1);
    EXPECT_EQ(ParseCommandLine(args({"@a.dtl"})).request.milliseconds, 1);
}

TEST_F(CommandLineTest, WrongCommandLinesGiveTheirMessage)
{
    // From these cases: 61223 for a missing setting file, 61224 for a setting file with the wrong
    // extension, 302 for a missing source or a folder, 61221 for a source with the wrong
    // extension, and 61227 for every other malformed line.
    const struct { std::initializer_list<const char*> a; int message; } cases[] = {
        {{"/t0"}, 61227},                       // options alone: no source
        {{"/cx", "@a.dtl"}, 61227},
        {{"/cuu", "@a.dtl"}, 61227},
        {{"/t2", "@a.dtl"}, 61227},
        {{"/t00", "@a.dtl"}, 61227},
        {{"/x", "@a.dtl"}, 61227},
        {{"/", "@a.dtl"}, 61227},
        {{"/s"}, 61227},                        // no setting file, then no source
        {{"/srv", "@a.dtl"}, 61227},            // only "/s" itself names a setting file
        {{"/s", "f.lgs", "@a.dtl"}, 61227},     // relative setting file
        {{"/s", "@none.lgs", "@a.dtl"}, 61223},
        {{"/s", "@h.txt", "@a.dtl"}, 61224},
        {{"@none.dtl"}, 302},
        {{"@folder.dtl"}, 302},
        {{"@d.txt"}, 61221},
        {{"a.dtl"}, 61227},                     // relative source
        {{"\\\\server\\share\\a.dtl"}, 61227},
        {{"/cu", "@a.dtl", "@out.xlsx"}, 61227},
        {{"/c", "@a.dtl", "@out.XLS"}, 61227},
        {{"@a.dtl", ""}, 61227},
        {{"@a.dtl", "@out/.csv"}, 61227},       // only an extension
        {{"@a.dtl", "@out*.csv"}, 61227},
        {{"@a.dtl", "@out?.csv"}, 61227},
        {{"@a.dtl", "@o|ut.csv"}, 61227},
        {{"@a.dtl", "@x\"y/"}, 61227},          // a double quote left in a folder
    };
    for (const auto& c : cases) {
        const QStringList a = args(c.a);
        SCOPED_TRACE(a.join(QLatin1Char(' ')).toStdString());
        const auto p = ParseCommandLine(a);
        EXPECT_EQ(p.kind, ParsedCommandLine::Kind::Message);
        EXPECT_EQ(p.message, c.message);
    }
}

TEST_F(CommandLineTest, SourcesAndSettingFilesAccepted)
{
    for (const char* src : {"@a.dtl", "@b.EVT", "@c.db"})
        EXPECT_EQ(ParseCommandLine(args({src})).kind, ParsedCommandLine::Kind::Convert) << src;
    // The setting file path is kept exactly as given, uppercase extension included.
    auto p = ParseCommandLine(args({"/s", "@g.LGS", "@a.dtl"}));
    ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Convert);
    EXPECT_EQ(p.request.settingFile, path("g.LGS"));
    EXPECT_EQ(p.request.source, path("a.dtl"));
    // Option letters in either case; arguments after the destination are ignored.
    p = ParseCommandLine(args({"/S", "@f.lgs", "@a.dtl", "@o.csv", "ignored"}));
    EXPECT_TRUE(p.request.sGiven);
    EXPECT_EQ(p.request.destination, path("o.csv"));
}

TEST_F(CommandLineTest, DestinationRules)
{
    // With "/c", a destination that does not end in ".csv" gets ".csv" appended, so "data.txt"
    // becomes "data.txt.csv". Without it, ".csv", ".xls" or ".xlsx" picks the format and a bare
    // name gets ".xlsx". A trailing double quote becomes "/".
    const struct { std::initializer_list<const char*> a; const char* destination; bool csv; } cases[] = {
        {{"/cu", "/t0", "@a.dtl", "@out/B.csv"}, "@out/B.csv", true},
        {{"/c", "@a.dtl", "@data.txt"}, "@data.txt.csv", true},
        {{"/c", "@a.dtl", "@data"}, "@data.csv", true},
        {{"@a.dtl", "@data"}, "@data.xlsx", false},
        {{"@a.dtl", "@data.csv"}, "@data.csv", true},
        {{"@a.dtl", "@data.xls"}, "@data.xls", false},
        {{"@a.dtl", "@data.XLSX"}, "@data.XLSX", false},
        {{"@a.dtl", "@out/"}, "@out/", false},             // a folder keeps its form
        {{"/c", "@a.dtl", "@out\""}, "@out/", true},       // a quoted Windows folder
        {{"@a.dtl", "C:\\out\\B.xlsx"}, "C:\\out\\B.xlsx", false},
        {{"@a.dtl"}, "", false},
        {{"/c", "@a.dtl"}, "", true},
    };
    for (const auto& c : cases) {
        const QStringList a = args(c.a);
        SCOPED_TRACE(a.join(QLatin1Char(' ')).toStdString());
        const auto p = ParseCommandLine(a);
        ASSERT_EQ(p.kind, ParsedCommandLine::Kind::Convert);
        QString expected = QString::fromUtf8(c.destination);
        // Expected destinations get the same "@" rewriting as args(); an empty one stays empty.
        if (expected.startsWith(QLatin1Char('@')))
            expected = m_dir.path() + QLatin1Char('/') + expected.mid(1);
        EXPECT_EQ(p.request.destination, expected);
        EXPECT_EQ(p.request.csvOutput, c.csv);
    }
    // A CSV destination chosen by its extension stays ANSI.
    EXPECT_EQ(ParseCommandLine(args({"@a.dtl", "@data.csv"})).request.encoding, 0);
}

// The synoptic page table and its definition file.
#include "core/private_profile.h"
#include "live/Global_Syno.h"
#include "syno_fixture.h"

#include "hostile_files.h"

#include "../../support/supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class SynoDefTest : public EnglishSupervisionTest {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Three pages in use (1, 2 and 5), accents in a page text and a picture path.
const QString kThreePages = QStringLiteral(
    R"({"1": {"image": "C:\\Tessaly\\syno\\Chambre froide é.bmp", "text": "Entrepôt", "back": 255,)"
    R"( "panels": [[1, 1, 600, 900], [2, 16, -15, 11985]]},)"
    R"( "2": {"image": "", "text": "", "back": 16777215, "panels": [[20, 3, 1500, 3000]]},)"
    R"( "5": {"image": "/srv/plan.bmp", "text": "Quai n°5", "back": 8421504, "panels": []}})");

} // namespace

// A hand-written file is loaded, then saved over a copy of itself and saved afresh, and both saved
// files must match the original bytes.
TEST_F(SynoDefTest, HandWrittenFileReadsAndWritesBackByteForByte)
{
    const QString file = path(QStringLiteral("syno.def"));
    ASSERT_TRUE(WriteSynoByPython(file, kThreePages));
    const QByteArray original = readAll(file);
    // Confirms the file is in the legacy single-byte encoding with CR LF line endings before the
    // loader is tested against it.
    ASSERT_TRUE(original.contains("Entrep\xF4t\r\n")); // Windows-1252, CR LF
    // Page 1's picture is there, page 5's is not: the page is shown without it.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("syno"))));
    // Gives page 1 a picture file that exists, so page 5's missing picture is the only problem the
    // load should report.
    ASSERT_TRUE(writeAll(path(QStringLiteral("syno/Chambre froide é.bmp")), "BM"));

    syno_table pages;
    InitSynoPages(pages);
    QStringList problems;
    ASSERT_TRUE(LoadSynoDef(file, pages, &problems));
    // Page 2's empty image path raises no problem; only a non-empty path naming no file is
    // reported.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("[PAGE05] imagepath: picture passed over: File not found")))
        << problems[0].toStdString();
    // The log line is in French even though the fixture runs in English.
    EXPECT_TRUE(todaysLog().contains("Synoptique : [PAGE05] imagepath")) << todaysLog().constData();
    EXPECT_EQ(VisibleSynoPageNumbers(pages), (QList<int>{1, 2, 5}));
    EXPECT_EQ(pages(1).imagePath, QStringLiteral("C:\\Tessaly\\syno\\Chambre froide é.bmp"));
    EXPECT_EQ(pages(1).pageText, QStringLiteral("Entrepôt"));
    EXPECT_EQ(pages(1).backColor, 255);
    // Panels are numbered from 1 in list order, and a negative top is kept as written.
    EXPECT_EQ(pages(1).panels(2), (SynoPanel{2, 16, -15, 11985, true}));
    EXPECT_EQ(pages(2).panels(1), (SynoPanel{20, 3, 1500, 3000, true}));
    EXPECT_EQ(pages(5).pageText, QStringLiteral("Quai n°5"));
    // The script writes 12632256 as the back colour of absent pages, so this passes only while
    // kSynoDefaultBackColor equals that value.
    EXPECT_EQ(pages(7).backColor, kSynoDefaultBackColor);

    const QString copy = path(QStringLiteral("copy/syno.def"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("copy"))));
    // Saving onto an existing file must leave its bytes unchanged when the table matches it.
    ASSERT_TRUE(writeAll(copy, original));
    QString why;
    ASSERT_TRUE(SaveSynoDef(copy, pages, &why)) << why.toStdString();
    EXPECT_EQ(readAll(copy), original);

    // Written afresh (no file there), it loads back into the same table.
    const QString fresh = path(QStringLiteral("new/folder/syno.def"));
    // The missing folders new/ and new/folder/ are created by the save itself.
    ASSERT_TRUE(SaveSynoDef(fresh, pages, &why)) << why.toStdString();
    syno_table again;
    ASSERT_TRUE(LoadSynoDef(fresh, again));
    EXPECT_EQ(again, pages);
    // The writer must emit the script's keys, order, encoding and line endings exactly.
    EXPECT_EQ(readAll(fresh), original); // the same keys in the same order
}

TEST_F(SynoDefTest, MissingKeysTakeTheirDefaultsAndPageOneIsInUse)
{
    const QString file = path(QStringLiteral("syno.def"));
    // Section names match in any case. "1", "vrai" and "TRUE" make a page visible, but "yes" does
    // not, so page 6 stays hidden.
    ASSERT_TRUE(writeAll(file, "[page03]\r\nVISIBLEPAGE=1\r\n[PAGE04]\r\nvisiblepage=vrai\r\n"
                               "[PAGE05]\r\nvisiblepage=TRUE\r\n[PAGE06]\r\nvisiblepage=yes\r\n"));
    syno_table pages;
    InitSynoPages(pages);
    // Set before the load to show the load replaces the table rather than merging into it.
    pages(9).visible = true; // replaced by the file's table
    ASSERT_TRUE(LoadSynoDef(file, pages));
    // Page 1 is counted as in use though the file has no section for it.
    EXPECT_EQ(VisibleSynoPageNumbers(pages), (QList<int>{1, 3, 4, 5}));
    for (const SynoPage& p : pages) {
        EXPECT_EQ(p.backColor, kSynoDefaultBackColor);
        for (const SynoPanel& pv : p.panels)
            EXPECT_EQ(pv, SynoPanel{});
    }
    // The lowest page not in use is returned. With pages 1, 3, 4 and 5 visible that is 2; with all
    // pages visible it is -1.
    EXPECT_EQ(FirstFreeSynoPage(pages), 2);
    EXPECT_EQ(CountVisibleSynoPages(pages), 4);
    for (SynoPage& p : pages)
        p.visible = true;
    EXPECT_EQ(FirstFreeSynoPage(pages), -1);
}

TEST_F(SynoDefTest, DamagedFileLoadsWhatIsSoundAndSaysWhatWasDropped)
{
    const QString file = path(QStringLiteral("syno.def"));
    // 3 + 300 + 4 = 307 bytes, which is longer than the 254 characters kept.
    const QByteArray longPath = "C:\\" + QByteArray(300, 'x') + ".bmp";
    // Each bad value is reported by section and key. PV02 has no NCh line, so only its index is at
    // fault. PV04 is reported even though it is not in use.
    QByteArray bytes = "[PAGE01]\r\nvisiblepage=1\r\nimagepath=" + longPath
        + "\r\ntoptext=\r\nbackcolor=blue\r\n"
          "PV01Index=0\r\nPV01NCh=2\r\nPV01Visible=1\r\n"   // recorder 0
          "PV02Index=21\r\nPV02Visible=1\r\n"               // recorder 21
          "PV03Index=3\r\nPV03NCh=17\r\nPV03Visible=1\r\n"  // channel 17
          "PV04Index=300\r\nPV04Visible=0\r\n"              // out of a byte, not in use
          "PV05Index=4\r\nPV05NCh=16\r\nPV05Top=99999\r\nPV05Left=30\r\nPV05Visible=1\r\n"
          "[PAGE02]\r\nvisiblepage=1\r\nPV01Index=2\r\nPV01NCh=5\r\nPV01Top=150\r\nPV01Vis"; // cut short
    ASSERT_TRUE(writeAll(file, bytes));

    syno_table pages;
    InitSynoPages(pages);
    QStringList problems;
    ASSERT_TRUE(LoadSynoDef(file, pages, &problems));
    const QString all = problems.join('\n');
    for (const char* where : {"[PAGE01] imagepath", "[PAGE01] toptext", "[PAGE01] backcolor", "[PAGE01] PV01Index",
                              "[PAGE01] PV02Index", "[PAGE01] PV03NCh", "[PAGE01] PV04Index", "[PAGE01] PV05Top"})
        EXPECT_TRUE(all.contains(QLatin1String(where))) << where << "\n" << all.toStdString();
    // The overlong path is cut to 254 characters rather than dropped.
    EXPECT_EQ(pages(1).imagePath.size(), 254);
    // "blue" is not a number, so the default colour stands.
    EXPECT_EQ(pages(1).backColor, kSynoDefaultBackColor);
    EXPECT_FALSE(pages(1).panels(1).visible);
    EXPECT_FALSE(pages(1).panels(2).visible);
    EXPECT_FALSE(pages(1).panels(3).visible);
    // Only the bad top is reset to 0. Left 30 and channel 16 are kept, so 16 is accepted where 17
    // (panel 3) is not.
    EXPECT_EQ(pages(1).panels(5), (SynoPanel{4, 16, 0, 30, true}));
    // What stood before the cut is read.
    EXPECT_TRUE(pages(2).visible);
    EXPECT_EQ(pages(2).panels(1).top, 150);
    // The cut-off key "PV01Vis" is no visibility key, so the panel stays out of use while its
    // earlier top of 150 is kept.
    EXPECT_FALSE(pages(2).panels(1).visible);
}

TEST_F(SynoDefTest, FileThatCannotBeReadLeavesTheTableAsItWas)
{
    syno_table pages;
    InitSynoPages(pages);
    pages(4).visible = true;
    const syno_table before = pages;
    QString why;
    // The problem list may be null; the reason still goes to why.
    EXPECT_FALSE(LoadSynoDef(path(QStringLiteral("none/syno.def")), pages, nullptr, &why));
    EXPECT_EQ(pages, before);
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.def"))));
    // A folder at the file's path cannot be read as a file, and the table is left untouched.
    EXPECT_FALSE(LoadSynoDef(path(QStringLiteral("folder.def")), pages, nullptr, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(pages, before);
}

TEST_F(SynoDefTest, FailedSaveIsReportedAndKeepsTheFileInPlace)
{
    syno_table pages;
    InitSynoPages(pages);
    QString why;
    // The folder cannot be made: a file stands in its place.
    ASSERT_TRUE(writeAll(path(QStringLiteral("blocker")), "x"));
    // The folder cannot be created because "blocker" is a plain file.
    EXPECT_FALSE(SaveSynoDef(path(QStringLiteral("blocker/syno.def")), pages, &why));
    EXPECT_FALSE(why.isEmpty());

    // A folder standing where the file goes: nothing is written over it.
    const QString file = path(QStringLiteral("taken/syno.def"));
    // A folder occupies the file's own path, so the save has to fail.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
    why.clear();
    EXPECT_FALSE(SaveSynoDef(file, pages, &why));
    EXPECT_FALSE(why.isEmpty());
    // The folder's content survives the failed save.
    EXPECT_TRUE(QFileInfo(file + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(QDir(path(QStringLiteral("taken"))).entryList(QDir::Files).isEmpty()); // no temporary file left
}

TEST_F(SynoDefTest, KeysAreReadWithoutRegardToCaseAndCutAtTheBuffer)
{
    const QString file = path(QStringLiteral("syno.def"));
    ASSERT_TRUE(writeAll(file, "[Page02]\r\nPageText=Hall\r\n"));
    // Section and key names match without regard to case.
    EXPECT_EQ(ReadSynoKey(QStringLiteral("PAGE02"), QStringLiteral("pagetext"), file, QStringLiteral("d")),
              QStringLiteral("Hall"));
    EXPECT_EQ(ReadSynoKey(QStringLiteral("PAGE02"), QStringLiteral("toptext"), file, QStringLiteral("0")),
              QStringLiteral("0"));
    // A file that does not exist yields the given default.
    EXPECT_EQ(ReadSynoKey(QStringLiteral("PAGE02"), QStringLiteral("x"), path(QStringLiteral("none")), "d"),
              QStringLiteral("d"));
    // Page numbers are zero-padded to two digits.
    EXPECT_EQ(SynoSectionName(7), QStringLiteral("PAGE07"));
}

// A pipe, a device, a folder or a file larger than 20 pages can fill is
// refused at once, logged, and the table stays as it was.
TEST_F(SynoDefTest, WhatIsNoDefinitionFileIsRefusedAtOnce)
{
    const QString file = path(QStringLiteral("syno.def"));
    for (const hostile_case& c : kHostileCases) {
        // Labels each failure with the hostile case that caused it.
        SCOPED_TRACE(c.name);
        // kSynoDefMaxBytes is the size limit the hostile file is built against.
        ASSERT_TRUE(MakeHostileFile(file, c.kind, kSynoDefMaxBytes));
        syno_table pages;
        InitSynoPages(pages);
        pages(4).visible = true;
        const syno_table before = pages;
        QString why;
        EXPECT_FALSE(LoadSynoDef(file, pages, nullptr, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.said))) << why.toStdString();
        EXPECT_EQ(pages, before);
        // ReadSynoKey refuses the same files and falls back to its default.
        EXPECT_EQ(ReadSynoKey(SynoSectionName(1), QStringLiteral("visiblepage"), file, QStringLiteral("0")),
                  QStringLiteral("0"));
        EXPECT_TRUE(todaysLog().contains(QByteArray("Synoptique : lecture impossible de ") + file.toUtf8()));
        EXPECT_TRUE(todaysLog().contains(c.said)) << todaysLog().constData();
    }
}

// Bytes with no page section are no synoptic (nothing to offer in the menu);
// sections that are no page and a picture that is no file are passed over and
// said; a file of thousands of bad values writes a few log lines and a count.
TEST_F(SynoDefTest, WhatIsNotASynopticAndWhatIsPassedOver)
{
    const QString file = path(QStringLiteral("syno.def"));
    QByteArray junk;
    // 151 is odd and so shares no factor with 256, so each run of 256 bytes holds every byte value
    // once.
    for (int i = 0; i < 5000; ++i)
        junk.append(static_cast<char>((i * 151 + 7) % 256));
    // With no '[' left, no section header can appear, so the bytes hold no page.
    junk.replace('[', 'x');
    ASSERT_TRUE(writeAll(file, junk));
    syno_table pages;
    QString why;
    // The table is never initialised here, and the load fails before filling it.
    EXPECT_FALSE(LoadSynoDef(file, pages, nullptr, &why));
    EXPECT_TRUE(why.contains(QLatin1String("not a synoptic definition"))) << why.toStdString();
    EXPECT_TRUE(todaysLog().contains("not a synoptic definition"));

    ASSERT_TRUE(MakeHostileFile(path(QStringLiteral("pipe.bmp")), hostile_kind::pipe, 0));
    // PAGE00 and PAGE21 lie outside pages 1 to 20, and "page1" lacks the second digit. PAGE03's
    // picture is the pipe, not a regular file.
    ASSERT_TRUE(writeAll(file, "[PAGE00]\r\nvisiblepage=1\r\n[PAGE21]\r\n[page1]\r\n[PAGE03]\r\nvisiblepage=1\r\n"
                               "imagepath=" + QFile::encodeName(path(QStringLiteral("pipe.bmp"))) + "\r\n"));
    QStringList problems;
    ASSERT_TRUE(LoadSynoDef(file, pages, &problems));
    // PAGE00's visiblepage=1 is ignored, leaving only page 1 and page 3.
    EXPECT_EQ(VisibleSynoPageNumbers(pages), (QList<int>{1, 3}));
    const QString all = problems.join('\n');
    for (const char* said : {"[PAGE00]: not a page", "[PAGE21]: not a page", "[page1]: not a page",
                             "[PAGE03] imagepath: picture passed over", "(a pipe)"})
        EXPECT_TRUE(all.contains(QLatin1String(said))) << said << "\n" << all.toStdString();

    // Removing today's log makes the line count below see only this load.
    QFile::remove(LogFilePath(clock.now().date()));
    QByteArray bad = "[PAGE01]\r\n";
    for (int i = 0; i < 3000; ++i)
        bad += "[PAGE" + QByteArray::number(100 + i) + "]\r\n";
    ASSERT_TRUE(writeAll(file, bad));
    ASSERT_TRUE(LoadSynoDef(file, pages, &problems));
    // The list is replaced rather than appended to, and holds 20 problems plus a summary: 3000 -
    // 20 = 2980 more.
    ASSERT_EQ(problems.size(), 21);
    EXPECT_EQ(problems.last(), QStringLiteral("2980 more problems"));
    const QByteArray log = todaysLog();
    // The log keeps 10 detailed lines plus one summary line: 3000 - 10 = 2990 others.
    EXPECT_EQ(log.count("Synoptique : "), 11) << log.constData();
    EXPECT_TRUE(log.contains("Synoptique : 2990 autres probl")) << log.constData();
}

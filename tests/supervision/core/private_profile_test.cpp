// The profile files of the program (syno.def, recettes.ini): what a reader
// gets back, how writes change a file, and that a failed write loses nothing.
#include "core/damage_log.h"
#include "core/private_profile.h"
#include "core/regular_file.h"
#include "file_size_limit.h"
#include "hostile_files.h"
#include "platform/text_codec.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessaly::testing {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

private_profile Parsed(const QByteArray& bytes)
{
    private_profile p;
    p.parse(bytes);
    return p;
}

TEST(PrivateProfileTest, ReadsKeysAsTheSystemReaderDoes)
{
    QByteArray file = "; a comment\r\n[Page01]\r\n  VisiblePage = 1 \r\nimagepath=\"C:\\pics\\a b.bmp\"\r\n"
                      "pagetext='quoted'\r\nmixed=\"half\r\nempty=\r\n;hidden=9\r\n[page02]\r\nbackcolor=255\n"
                      "[PAGE01]\r\nvisiblepage=0\r\nlate=x\r\n";
    const private_profile p = Parsed(file);

    struct read_case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const read_case cases[] = {
        {"PAGE01", "visiblepage", "1"},        // names in any case, blanks around taken off
        {"page01", "IMAGEPATH", "C:\\pics\\a b.bmp"}, // one pair of quotes taken off
        {"Page01", "pagetext", "quoted"},
        {"Page01", "mixed", "\"half"},          // quotes that do not pair stay
        {"Page01", "empty", ""},
        {"Page01", "hidden", "dflt"},            // a comment is no key
        {"Page02", "BackColor", "255"},          // LF alone ends a line too
        {"Page01", "late", "dflt"},              // the first section of a name is the one read
        {"Page03", "visiblepage", "dflt"},       // missing section
        {"Page01", "nokey", "dflt"},             // missing key
    };
    for (const read_case& c : cases)
        EXPECT_EQ(p.value(c.section, c.key, "dflt"), QString::fromLatin1(c.expected)) << c.section << "/" << c.key;

    // A value ends at its first NUL and is cut to the buffer; so is a default.
    const private_profile alone = Parsed(QByteArray("[s]\r\nnul=ab") + '\0' + QByteArray("cd\r\nlong=") + QByteArray(300, 'x'));
    EXPECT_EQ(alone.value("s", "nul"), QStringLiteral("ab"));
    EXPECT_EQ(alone.value("s", "long").size(), 254);
    EXPECT_EQ(alone.value("s", "long", QString(), 11), QStringLiteral("xxxxxxxxxx"));
    EXPECT_EQ(alone.value("s", "none", QStringLiteral("0   ")), QStringLiteral("0"));

    EXPECT_EQ(p.sections(), (QStringList{"Page01", "page02"}));
    EXPECT_EQ(p.keys("page01"), (QStringList{"VisiblePage", "imagepath", "pagetext", "mixed", "empty"}));
    EXPECT_TRUE(p.has_key("PAGE02", "backcolor"));
    EXPECT_FALSE(p.has_section("PAGE03"));
}

TEST(PrivateProfileTest, TextIsWindows1252)
{
    const QString name = QStringLiteral("Formule n°5 – rôti");
    private_profile p;
    p.set_value("Recette 5", "nom", name);
    EXPECT_TRUE(p.bytes().contains(platform::toWindows1252(name)));
    EXPECT_TRUE(p.bytes().contains("n\xB0" "5 \x96 r\xF4ti"));
    EXPECT_EQ(Parsed(p.bytes()).value("RECETTE 5", "NOM"), name);
}

TEST(PrivateProfileTest, WritesInPlaceAndKeepsTheRest)
{
    private_profile p = Parsed("; top\r\n[A]\r\nx=1\r\n; keep me\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");
    p.set_value("a", "X", "10");      // replaced where it stands
    p.set_value("A", "w", "new");     // appended after the section's last line
    p.set_value("C", "k", "v");       // a new section at the end
    p.remove_key("B", "z");
    EXPECT_EQ(p.bytes(), QByteArray("; top\r\n[A]\r\nX=10\r\n; keep me\r\ny=2\r\nw=new\r\n\r\n[B]\r\n[C]\r\nk=v\r\n"));
    p.remove_section("b");
    EXPECT_EQ(p.sections(), (QStringList{"A", "C"}));
}

TEST(PrivateProfileTest, SectionsOfPlainLines)
{
    private_profile p = Parsed("[Recette 1]\r\n1\r\n\r\n;x\r\n70\r\n\r\n[Recette 2]\r\n2\r\nB\r\n");
    // A blank line inside a section is a line of it; the ones that end it are not.
    EXPECT_EQ(p.section_lines("recette 1"), (QStringList{"1", "", ";x", "70"}));
    p.set_section_lines("Recette 2", {"2", "Two", "71"});
    p.set_section_lines("Recette 3", {"3", "Three"});
    EXPECT_EQ(p.bytes(), QByteArray("[Recette 1]\r\n1\r\n\r\n;x\r\n70\r\n\r\n[Recette 2]\r\n2\r\nTwo\r\n71\r\n"
                                    "[Recette 3]\r\n3\r\nThree\r\n"));
}

TEST(PrivateProfileTest, LoadAndSaveThroughTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("syno.def");

    private_profile p;
    QString why;
    EXPECT_FALSE(p.load(path, 1024, &why));
    EXPECT_EQ(p.state(), profile_state::missing);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(p.load(path, 1024, &why));

    p.set_value("PAGE01", "visiblepage", "1");
    ASSERT_TRUE(p.save(path, &why)) << why.toStdString();
    private_profile back;
    ASSERT_TRUE(back.load(path, 1024));
    EXPECT_EQ(back.state(), profile_state::loaded);
    EXPECT_EQ(back.value("page01", "VISIBLEPAGE"), QStringLiteral("1"));

    // A write that cannot be done (a full disk) is reported and the file
    // stays as it was.
    const QByteArray before = ReadAll(path);
    back.set_value("PAGE01", "pagetext", QString(5000, QLatin1Char('x')));
    {
        FileSizeLimit full(1024);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(back.save(path, &why));
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(back.save(dir.filePath("no/such/folder/x.ini"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());

}

// A pipe, a device, a folder or a file above the bound is refused at once
// (nothing waits on the pipe, nothing reads the device) and says what it is;
// the profile is then empty.
TEST(PrivateProfileTest, WhatIsNoProfileFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("syno.def");
    for (const hostile_case& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeHostileFile(path, c.kind, 4096));
        private_profile p;
        p.parse("[PAGE01]\r\nvisiblepage=1\r\n");
        QString why;
        EXPECT_FALSE(p.load(path, 4096, &why));
        EXPECT_EQ(p.state(), profile_state::unreadable);
        EXPECT_TRUE(why.contains(QLatin1String(c.said))) << why.toStdString();
        EXPECT_TRUE(p.sections().isEmpty());
    }
}

// A file cut anywhere reads as far as it goes; a line longer than a line can
// be keeps its first bytes and is counted.
TEST(PrivateProfileTest, CutFilesAndOverlongLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recettes.ini");
    const QByteArray whole = "[Recette 1]\r\n1\r\nRoast\r\n[Recette 2]\r\n2\r\nStew\r\n";
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole.left(cut));
        f.close();
        private_profile p;
        ASSERT_TRUE(p.load(path, 1024)) << cut;
        EXPECT_EQ(p.section_lines("Recette 1").size() > 1, cut >= 17) << cut;
    }

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[PAGE01]\r\npagetext=" + QByteArray(100000, 'x') + "\r\nvisiblepage=1");
    f.close();
    private_profile p;
    ASSERT_TRUE(p.load(path, 1 << 20));
    EXPECT_EQ(p.cut_lines(), 1);
    EXPECT_EQ(p.value("PAGE01", "pagetext", QString(), 1 << 20).size(), private_profile::kMaxLineBytes - 9);
    EXPECT_EQ(p.value("PAGE01", "visiblepage"), QStringLiteral("1"));
}

TEST(RegularFileTest, LinesEndAtCrLfOrEitherAlone)
{
    qsizetype cut = -1;
    EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd", 10, &cut), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(SplitTextLines("\r\n\r\n", 10), (QStringList{"", ""}));
    EXPECT_EQ(SplitTextLines("abcdef\r\nxy\xe9", 3, &cut), (QStringList{"abc", QStringLiteral("xy\u00e9")}));
    EXPECT_EQ(cut, 1);
}

class DamageLogTest : public SupervisionTest {};

// The first few problems of a file are logged, the rest counted in one line.
TEST_F(DamageLogTest, FirstLinesThenACount)
{
    {
        damage_log log(QStringLiteral("Conf.ini "));
        for (int i = 1; i <= 5000; ++i)
            log.add(QStringLiteral("ligne %1 : refusée").arg(i));
        EXPECT_EQ(log.count(), 5000);
    }
    const QList<QByteArray> lines = todaysLog().trimmed().split('\n');
    ASSERT_EQ(lines.size(), damage_log::kShown + 1) << todaysLog().constData();
    EXPECT_TRUE(lines[0].contains("Conf.ini ligne 1 : refus"));
    EXPECT_TRUE(lines.last().contains("Conf.ini 4990 autres probl")) << lines.last().constData();
}

} // namespace
} // namespace tessaly::testing

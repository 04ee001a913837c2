/*
 * Tests the path helpers on fixed inputs: file name, folder, upper-case extension and extension
 * replacement for both slash kinds; rejection of forbidden characters outside an allowed set;
 * creation of nested folders, with ENOTDIR when a file stands in the way; and whether a path is
 * free or absent.
 */
#include "shell/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace tabulon;

TEST(PathHelpers, NamesAndExtensions)
{
    // Edge cases: a bare name is its own folder. A dot in a folder name is not an extension, so
    // ".csv" is appended. Only the last extension of "b.tar.gz" is replaced. ".xls" reports the
    // extension XLS, yet replacement appends, giving ".xls.csv".
    const struct { const char* path; const char* name; const char* dir; const char* upper; const char* csv; } cases[] = {
        {"/home/me/a.dtl", "a.dtl", "/home/me", "DTL", "/home/me/a.csv"},
        {"C:\\logs\\A.dtl", "A.dtl", "C:\\logs", "DTL", "C:\\logs\\A.csv"},
        {"/out.d/data", "data", "/out.d", "", "/out.d/data.csv"},
        {"data.txt", "data.txt", "data.txt", "TXT", "data.csv"},
        {".xls", ".xls", ".xls", "XLS", ".xls.csv"},
        {"/x/b.tar.gz", "b.tar.gz", "/x", "GZ", "/x/b.tar.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(FileNameOfPath(p), QString::fromUtf8(c.name));
        EXPECT_EQ(DirectoryOfPath(p), QString::fromUtf8(c.dir));
        EXPECT_EQ(UpperExtension(p), QString::fromUtf8(c.upper));
        EXPECT_EQ(ReplaceExtension(p, QStringLiteral(".csv")), QString::fromUtf8(c.csv));
    }
    // The merge file counts as having no name when its file name is the extension alone.
    EXPECT_TRUE(MergeFileHasNoName(QStringLiteral("/out/.csv")));
    EXPECT_FALSE(MergeFileHasNoName(QStringLiteral("/out/a.csv")));
    EXPECT_FALSE(MergeFileHasNoName(QStringLiteral("/out/a")));
}

TEST(PathHelpers, ForbiddenNameCharacters)
{
    const QString allowed = QStringLiteral(":\\/");
    EXPECT_TRUE(HasNoForbiddenNameChars(QStringLiteral("C:\\out\\B.csv"), allowed));
    EXPECT_TRUE(HasNoForbiddenNameChars(QStringLiteral("/tmp/B.csv"), allowed));
    for (const char* bad : {"/tmp/a*.csv", "/tmp/a?.csv", "/tmp/a\".csv", "a<b", "a>b", "a|b"})
        EXPECT_FALSE(HasNoForbiddenNameChars(QString::fromUtf8(bad), allowed)) << bad;
    // With an empty allowed set, the slash itself counts as forbidden.
    EXPECT_FALSE(HasNoForbiddenNameChars(QStringLiteral("a/b"), QString()));
}

TEST(PathHelpers, CreateFolderPathMakesEveryLevel)
{
    QTemporaryDir dir;
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // An existing folder, even with a trailing slash, still reports success.
    EXPECT_TRUE(CreateFolderPath(deep + QLatin1Char('/')));  // exists already

    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int error = 0;
    // The error out-parameter receives ENOTDIR both when the path is itself a file and when a file
    // sits on the way to it.
    EXPECT_FALSE(CreateFolderPath(dir.path() + QStringLiteral("/file"), &error));
    EXPECT_EQ(error, ENOTDIR);
    error = 0;
    EXPECT_FALSE(CreateFolderPath(dir.path() + QStringLiteral("/file/sub"), &error));
    EXPECT_EQ(error, ENOTDIR);
}

TEST(PathHelpers, FileFreeOrAbsent)
{
    QTemporaryDir dir;
    EXPECT_TRUE(IsFileFreeOrAbsent(dir.path() + QStringLiteral("/none.xlsx")));
    // A folder at the path counts as neither free nor absent.
    EXPECT_FALSE(IsFileFreeOrAbsent(dir.path()));  // a folder of that name
    QFile f(dir.path() + QStringLiteral("/a.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(IsFileFreeOrAbsent(f.fileName()));
}

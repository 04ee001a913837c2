// The files a book keeps while it is written: descriptors and scratch files of
// books dropped unsaved, the hidden temporary beside the target and the removal of
// stale ones, paths in any bytes, and numbers that neither format holds.
#include "platform/book.h"
#include "python_books.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

using namespace tabulon::platform;
using tabulon::test::DumpBook;

namespace {

int openDescriptors()
{
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d))
        ++n;
    closedir(d);
    return n;
}

std::vector<std::string> namesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void fill(Book& book, int rows)
{
    Sheet* s = book.addSheet(L"s");
    ASSERT_NE(s, nullptr);
    for (int r = 0; r < rows; ++r) {
        s->writeNum(r, 0, r);
        s->writeStr(r, 1, L"text " + std::to_wstring(r));
    }
}

// Points TMPDIR at a folder of the test's own for the time of a scope.
class PrivateTmpDir {
public:
    explicit PrivateTmpDir(const QString& path) : m_old(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "")
    {
        m_had = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", path.toLocal8Bit().constData(), 1);
    }
    ~PrivateTmpDir()
    {
        if (m_had)
            setenv("TMPDIR", m_old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string m_old;
    bool m_had = false;
};

class BookFiles : public ::testing::TestWithParam<const char*> {
protected:
    BookPtr make() const { return std::string(GetParam()) == "xls" ? createXlsBook() : createXlsxBook(); }
};

} // namespace

// 100 books written and dropped without a save, by release or by destruction,
// leave no descriptor open (so no scratch file holds disk space) and no file.
TEST_P(BookFiles, UnsavedBooksCloseTheirScratchFiles)
{
    QTemporaryDir tmp;
    const PrivateTmpDir scope(tmp.path());
    const int before = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        BookPtr book = make();
        fill(*book, 50);
    }
    for (int i = 0; i < 50; ++i) {
        BookPtr book = make();
        fill(*book, 50);
        book->release();
        EXPECT_EQ(book->sheetCount(), 0);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(namesIn(tmp.path().toStdString()).empty());

    // A released book can be used again and saved.
    BookPtr book = make();
    fill(*book, 5);
    book->release();
    fill(*book, 5);
    const std::filesystem::path target = tmp.filePath(QString("again.") + GetParam()).toStdString();
    ASSERT_TRUE(book->save(target)) << book->errorMessage();
    book.reset();
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(namesIn(tmp.path().toStdString()), std::vector<std::string>{target.filename().string()});
}

// The file is made under a hidden name in the target's folder and renamed: nothing
// of the book is ever named in the temporary folder, where a killed run would leave
// it. Temporaries of that pattern older than a day go at the next save; other files
// and fresh temporaries (another run's) stay.
TEST_P(BookFiles, HiddenTemporaryBesideTheTargetAndStaleOnesRemoved)
{
    QTemporaryDir tmp, out;
    const PrivateTmpDir scope(tmp.path());
    const std::filesystem::path folder = out.path().toStdString();
    const char* stale[] = {".book.xlsx.tmp~4242-0", ".other.csv.tmp~17-3"};
    const char* kept[] = {".fresh.csv.tmp~1-0", ".a.tmp~12", ".a.tmp~x-1", "a.csv.tmp~12-0",
                          ".a.csv.tmp~12-0.keep", ".tmp~12-0", "notes.txt"};
    const time_t twoDaysAgo = std::time(nullptr) - 2 * 24 * 3600;
    for (const char* n : stale) {
        std::ofstream(folder / n) << "left by a killed run";
        const utimbuf old{twoDaysAgo, twoDaysAgo};
        ASSERT_EQ(utime((folder / n).c_str(), &old), 0);
    }
    for (const char* n : kept) {
        std::ofstream(folder / n) << "other";
        if (std::string(n) != ".fresh.csv.tmp~1-0") {
            const utimbuf old{twoDaysAgo, twoDaysAgo};
            ASSERT_EQ(utime((folder / n).c_str(), &old), 0);
        }
    }
    std::filesystem::create_directory(folder / ".folder.tmp~1-0");

    BookPtr book = make();
    fill(*book, 20);
    EXPECT_TRUE(namesIn(tmp.path().toStdString()).empty());
    const std::filesystem::path target = folder / (std::string("book.") + GetParam());
    ASSERT_TRUE(book->save(target)) << book->errorMessage();
    EXPECT_TRUE(namesIn(tmp.path().toStdString()).empty());

    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back(".folder.tmp~1-0");
    expected.push_back(target.filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);  // the usual permissions, not the private ones
}

// Paths are bytes: accents, other scripts, blanks and bytes of no encoding, under
// any locale, are written, read back and chosen by kind without a conversion.
TEST_P(BookFiles, PathsInAnyBytes)
{
    QTemporaryDir out;
    const std::string base = out.path().toStdString();
    for (const std::string& dir : {std::string("Données"), std::string("東京 データ"), std::string("a b"),
                                   std::string("raw\xE9\xFF")}) {
        SCOPED_TRACE(dir);
        std::filesystem::create_directories(base + "/" + dir);
        const std::filesystem::path target = base + "/" + dir + "/é b." + GetParam();
        EXPECT_EQ(IsXlsFileName(target), std::string(GetParam()) == "xls");
        BookPtr book = CreateBookForFile(target);
        fill(*book, 3);
        ASSERT_TRUE(book->save(target)) << book->errorMessage();
        BookPtr back = CreateBookForFile(target);
        ASSERT_TRUE(back->load(target)) << back->errorMessage();
        EXPECT_EQ(back->getSheet(0)->readStr(2, 1), L"text 2");
    }
    std::filesystem::remove_all(base + "/raw\xE9\xFF");  // a name Qt's clean-up may not take back
}

// Infinities and NaN have no form in either format: they are written as the text
// the CSV shows for them, and the independent readers open the book.
TEST_P(BookFiles, NonFiniteNumbersBecomeTheirCsvText)
{
    QTemporaryDir out;
    const std::filesystem::path target = out.filePath(QString("nf.") + GetParam()).toStdString();
    BookPtr book = make();
    Sheet* s = book->addSheet(L"s");
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1.5};
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(s->writeNum(0, c, values[c]));
    ASSERT_TRUE(book->save(target)) << book->errorMessage();

    const QJsonObject dump = DumpBook(target);
    const QJsonArray row = dump["sheets"][0]["rows"][0].toArray();
    ASSERT_EQ(row.size(), 4) << QJsonDocument(dump).toJson().toStdString();
    const bool xlsx = std::string(GetParam()) == "xlsx";
    const char* texts[] = {"inf", "-inf", "nan"};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(row[c][0].toString(), xlsx ? "str" : "text");
        EXPECT_EQ(row[c][1].toString(), texts[c]);
    }
    EXPECT_EQ(row[3][1].toString(), "1.5");
}

INSTANTIATE_TEST_SUITE_P(Kinds, BookFiles, ::testing::Values("xls", "xlsx"));

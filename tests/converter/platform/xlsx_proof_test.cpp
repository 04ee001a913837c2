// The proof that a written XLSX file is whole: a whole book passes; a book cut short,
// with a damaged header or part, or whose sheet part holds fewer bytes than its rows,
// is refused with the reason.
#include "platform/book.h"
#include "platform/xlsx_book_internal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace tabulon::platform;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Damage {
    const char* what;
    std::function<void(std::string&)> edit;
    uint64_t sheetRows;  // the row bytes the first sheet part must hold
    const char* reason;  // empty: the book passes
};

TEST(XlsxProof, WholeBooksPassAndDamagedOnesAreRefused)
{
    QTemporaryDir dir;
    const std::string good = dir.filePath("good.xlsx").toStdString();
    {
        BookPtr book = createXlsxBook();
        Sheet* s = book->addSheet(L"one");
        for (int r = 0; r < 2000; ++r) {
            s->writeNum(r, 0, r * 0.5);
            s->writeStr(r, 1, L"text " + std::to_wstring(r));
        }
        book->addSheet(L"two")->writeNum(0, 0, 1);
        ASSERT_TRUE(book->save(good)) << book->errorMessage();
    }
    const std::string bytes = readAll(good);
    // The first byte of compressed data of the first part (behind its local header).
    const size_t contentTypes = bytes.find("[Content_Types].xml");
    ASSERT_EQ(contentTypes, 30u);
    const size_t firstData = 30 + 19 + (static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8);

    const Damage cases[] = {
        {"whole", [](std::string&) {}, 1000, ""},
        {"last byte cut", [](std::string& b) { b.pop_back(); }, 0, "not a whole zip file"},
        {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }, 0, "not a whole zip file"},
        {"bytes inserted before the directory",
         [](std::string& b) { b.insert(b.rfind(std::string("PK\x01\x02", 4), b.size() - 1) - 0, "xx"); }, 0,
         "not a whole zip file"},
        {"local header damaged", [](std::string& b) { b[0] = 'Q'; }, 0, "not a whole zip file"},
        {"a small part's data damaged",
         [firstData](std::string& b) { b[firstData + 10] ^= 0x5A; }, 0, "was not written whole"},
        {"rows missing from a sheet part", [](std::string&) {}, 1u << 30, "xl/worksheets/sheet1.xml was not written whole"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::string copy = bytes;
        c.edit(copy);
        const std::string path = dir.filePath("copy.xlsx").toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(copy.data(), static_cast<std::streamsize>(copy.size()));
        std::string error;
        const bool whole = xlsx::verifyWrittenZip(
            path, {{"xl/worksheets/sheet1.xml", c.sheetRows}, {"xl/worksheets/sheet2.xml", 0}}, &error);
        if (*c.reason == '\0') {
            EXPECT_TRUE(whole) << error;
        } else {
            EXPECT_FALSE(whole);
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

} // namespace

// Fuzzing entries over the workbook readers: an XLSX book (zip, workbook part,
// shared strings, streamed sheet rows), an XLS book (BIFF8 records in a compound
// file) and the compound-file reader alone. Each loaded book is read cell by cell.
#include "platform/book.h"
#include "platform/compound_file.h"
#include "scratch_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace tabulon::platform;

// Reads every cell of every sheet, up to a bound on the cells of a call (a damaged
// range may claim millions).
void readEveryCell(Book& book)
{
    long budget = 1 << 16;
    for (int i = 0; i < book.sheetCount() && budget > 0; ++i) {
        Sheet* s = book.getSheet(i);
        if (!s)
            __builtin_trap();
        const int r0 = s->firstRow(), r1 = s->lastRow(), c0 = s->firstCol(), c1 = s->lastCol();
        if (r0 < 0 || c0 < 0 || r1 < r0 || c1 < c0)
            __builtin_trap();  // the range is first and one past the last
        for (int r = r0; r < r1 && budget > 0; ++r) {
            for (int c = c0; c < c1 && budget > 0; ++c, --budget) {
                const CellType t = s->cellType(r, c);
                (void)s->isFormula(r, c);
                if (t == CellType::String) {
                    (void)s->readStr(r, c);
                } else if (t == CellType::Number) {
                    int y = 0, mo = 0, d = 0;
                    (void)book.dateUnpack(s->readNum(r, c), &y, &mo, &d);
                }
            }
        }
    }
    // Sheets read again out of order: each kind keeps one sheet's reader open.
    for (int i = book.sheetCount() - 1; i >= 0 && i >= book.sheetCount() - 3; --i) {
        Sheet* s = book.getSheet(i);
        (void)s->cellType(s->firstRow(), s->firstCol());
    }
}

int loadAndRead(BookPtr book, const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = tabulon::fuzz::WriteScratchFile(name, data, size);
    if (book->load(path))
        readEveryCell(*book);
    else if (book->sheetCount() != 0)
        __builtin_trap();  // a failed load leaves an empty book
    book->release();
    return 0;
}

} // namespace

extern "C" int XlsxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    return loadAndRead(createXlsxBook(), "book.xlsx", data, size);
}

extern "C" int XlsFuzzOne(const std::uint8_t* data, std::size_t size)
{
    return loadAndRead(createXlsBook(), "book.xls", data, size);
}

extern "C" int CompoundFileFuzzOne(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> file(data, data + size);
    std::vector<std::uint8_t> stream;
    std::string error;
    for (const char16_t* name : {u"Workbook", u"Book", u"\u0001CompObj"}) {
        if (!cfb::readStream(file, name, &stream, &error) && error.empty())
            __builtin_trap();  // a failure always says why
        error.clear();
    }
    return 0;
}

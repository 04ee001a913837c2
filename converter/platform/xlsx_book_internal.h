#pragma once
// The XLSX book's classes, shared by its writer (xlsx_write.cpp) and its reader
// (xlsx_read.cpp).
#include "platform/book.h"
#include "platform/book_internal.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <unzip.h>
#include <xlsxwriter.h>

namespace tabulon::platform::xlsx {

using detail::fromUtf8;
using detail::toUtf8;

class XlsxBook;
struct XlsxWriterApi;

class XlsxFont final : public Font {
public:
    void setColor(int paletteIndex) override { color = paletteIndex; }
    void setBold(bool b) override { bold = b; }
    int color = -1;
    bool bold = false;
};

class XlsxFormat final : public Format {
public:
    void setFont(Font* f) override { font = dynamic_cast<XlsxFont*>(f); }
    void setNumFormat(int builtIn) override { numFormat = builtIn; }
    void setAlignH(AlignH a) override { align = a; }

    XlsxFont* font = nullptr;
    int numFormat = 0;
    AlignH align = AlignH::General;
    lxw_format* made = nullptr; // the library's format, made at first use
};

// The format's grid: cells beyond it are not read.
constexpr long kMaxXlsxRows = 1048576;
constexpr int kMaxXlsxCols = 16384;

struct XCell {
    int col = 0;
    CellType type = CellType::Empty;
    bool formula = false;
    double number = 0;
    std::wstring text;
};

struct XRow {
    int row = -1;
    std::vector<XCell> cells; // ascending columns
};

// Pulls elements out of a zip entry one at a time (xlsx_read.cpp).
class ElementStream;

class XlsxSheet final : public Sheet {
public:
    XlsxSheet(XlsxBook* book, std::wstring name);
    ~XlsxSheet() override;

    // Writing.
    lxw_worksheet* ws = nullptr;
    // Reading.
    std::string entry;
    int rangeFirstRow = 0, rangeLastRow = 0, rangeFirstCol = 0, rangeLastCol = 0;

    const std::wstring& name() const { return name_; }

    CellType cellType(int row, int col) override
    {
        const XCell* c = cell(row, col);
        return c ? c->type : CellType::Empty;
    }
    bool isFormula(int row, int col) override
    {
        const XCell* c = cell(row, col);
        return c && c->formula;
    }
    std::wstring readStr(int row, int col) override
    {
        const XCell* c = cell(row, col);
        return c && c->type == CellType::String ? c->text : std::wstring();
    }
    double readNum(int row, int col) override
    {
        const XCell* c = cell(row, col);
        return c && (c->type == CellType::Number || c->type == CellType::Boolean) ? c->number : 0.0;
    }
    int firstRow() override { return rangeFirstRow; }
    int lastRow() override { return rangeLastRow; }
    int firstCol() override { return rangeFirstCol; }
    int lastCol() override { return rangeLastCol; }

    bool writeStr(int row, int col, std::wstring_view text, Format* format) override;
    bool writeNum(int row, int col, double value, Format* format) override;

    // Reading: one pass over the sheet for its used range; false when damaged.
    bool scanRange();
    void dropStream();

private:
    const XCell* cell(int row, int col);
    bool readNextRow(XRow* row);
    bool restart();

    XlsxBook* book_;
    std::wstring name_;
    std::unique_ptr<ElementStream> stream_;
    XRow pending_;
    bool havePending_ = false;
    bool atEnd_ = false;
    int lastConsumed_ = -1;
    int previousRowNumber_ = -1;
    pugi::xml_document doc_;
};

class XlsxBook final : public detail::BookBase<XlsxSheet, XlsxFormat, XlsxFont> {
public:
    ~XlsxBook() override { release(); }

    bool load(const std::filesystem::path& path) override;
    bool save(const std::filesystem::path& path) override;
    Sheet* addSheet(std::wstring_view name) override;
    void release() override;

    // Shared with the sheets.
    unzFile zip() const { return zip_; }
    const std::wstring* sharedString(size_t index) const
    {
        return index < sst_.size() ? &sst_[index] : nullptr;
    }
    // Only one entry of the zip can be open at a time.
    void takeZip(XlsxSheet* reader)
    {
        if (zipOwner_ && zipOwner_ != reader)
            zipOwner_->dropStream();
        zipOwner_ = reader;
    }
    void forgetReader(XlsxSheet* reader)
    {
        if (zipOwner_ == reader)
            zipOwner_ = nullptr;
    }
    lxw_format* libraryFormat(Format* format);
    // The library's functions (loaded with the book's workbook).
    const XlsxWriterApi* api() const { return api_; }
    bool finished() const { return finished_; }
    // The library does not report a failed write of a sheet's scratch file (rows
    // are flushed to it as they come); errno, cleared before each write, tells.
    void noteWriteErrno()
    {
        const int e = errno;
        if (!writeErrno_ && (e == EFBIG || e == ENOSPC || e == EDQUOT || e == EIO))
            writeErrno_ = e;
    }

private:
    bool ensureWorkbook();
    bool readWholeEntry(const std::string& entry, std::string* out);
    bool loadSharedStrings(const std::string& entry);

    // Writing.
    const XlsxWriterApi* api_ = nullptr;
    lxw_workbook* wb_ = nullptr;
    bool finished_ = false;
    int writeErrno_ = 0;
    // Reading.
    unzFile zip_ = nullptr;
    XlsxSheet* zipOwner_ = nullptr;
    std::vector<std::wstring> sst_;
};

// A sheet's part of a written book and the bytes of rows that went into it.
struct SheetPart {
    std::string entry;
    uint64_t rowBytes = 0;
};

// The written book is a whole zip file (its directory and local headers tile the
// file), its small parts inflate with the right checksum and end with a closing tag,
// and each sheet part holds at least its rows. Else false with the reason.
bool verifyWrittenZip(const std::filesystem::path& path, const std::vector<SheetPart>& sheets, std::string* error);

} // namespace tabulon::platform::xlsx

/*
 * Declares the BIFF8 record type codes, little-endian byte writers, RK and double decoders, and
 * the font, format, sheet and book classes that the reader and writer share. The book owns the
 * whole Workbook stream and the shared-string table. A sheet keeps only its stream offset until a
 * read call makes ensureParsed walk its records into a sorted cell vector. parsing() lets only one
 * sheet at a time hold cells, so a sheet's cells are dropped as soon as another sheet is read.
 * sharedString() stores each text once in sst_ and counts every use in sstTotal_.
 */
#pragma once
// The XLS book's classes, shared by its writer (xls_write.cpp) and its reader
// (xls_read.cpp): BIFF8 records in the "Workbook" stream of a compound file.
#include "platform/book.h"
#include "platform/book_internal.h"
#include "platform/compound_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace tabulon::platform::xls {

using detail::fromUtf16;
using detail::get16;
using detail::get32;
using detail::toUtf16;

// The BIFF8 grid limits: ensureParsed caps a sheet at kMaxRows * kMaxCols cells and drops columns
// at or past kMaxCols, and maxColumns() reports kMaxCols.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
constexpr size_t kMaxRecordData = 8224;
constexpr size_t kMinStream = 4096;

// Record types.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kWindow2 = 0x023E,
    kRk = 0x027E,
    kStyle = 0x0293,
    kBof = 0x0809,
};

// Appends v as two bytes, low byte first; put32 and patch16 use the same little-endian order.
inline void put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

inline void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Overwrites the two bytes at at and at + 1, which must already exist in s, without changing its
// length.
inline void patch16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Appends a record header (type, then data length cast to 16 bits) followed by the data bytes.
inline void record(std::string& s, uint16_t type, const std::string& data)
{
    put16(s, type);
    put16(s, static_cast<uint16_t>(data.size()));
    s += data;
}

// True when every unit fits in one byte, so the string can be stored compressed; an empty string
// counts as compressible.
inline bool compressible(const std::u16string& u)
{
    return std::all_of(u.begin(), u.end(), [](char16_t c) { return c < 0x100; });
}

// Writes count units starting at index from, one byte each when compressed, keeping only the low
// byte, otherwise two bytes low first; from + count must not pass u.size().
inline void putChars(std::string& s, const std::u16string& u, size_t from, size_t count, bool compressed)
{
    for (size_t i = from; i < from + count; ++i) {
        if (compressed)
            s.push_back(static_cast<char>(u[i]));
        else
            put16(s, u[i]);
    }
}

// Builds the 64-bit pattern from eight bytes stored low byte first and copies it into a double, so
// p needs no alignment.
inline double getDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Bit 1 (value 2) selects a signed 30-bit integer in the upper bits; otherwise the upper 30 bits
// become the top of a double whose lower bits are zero. Bit 0 then divides by 100. For example
// 4938 has bit 1 set and gives 4938 >> 2 = 1234, while 4939 gives 12.34.
inline double rkValue(uint32_t rk)
{
    double v = 0;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

class XlsFont final : public Font {
public:
    void setColor(int paletteIndex) override { color = paletteIndex; }
    void setBold(bool b) override { bold = b; }
    int color = 0x7FFF; // the window text colour
    bool bold = false;
    int index = 0; // FONT record index (4 is never used)
};

class XlsFormat final : public Format {
public:
    // A font that is not an XlsFont leaves font null, since dynamic_cast yields nullptr.
    void setFont(Font* f) override { font = dynamic_cast<XlsFont*>(f); }
    void setNumFormat(int builtIn) override { numFormat = builtIn; }
    void setAlignH(AlignH a) override { align = a; }
    XlsFont* font = nullptr;
    int numFormat = 0;
    AlignH align = AlignH::General;
    // Index of this format's XF record, set by XlsBook::addFormat.
    int xf = 0;
};

// Style XFs 0..14 and the default cell XF 15 come first; the book's formats follow.
constexpr int kFirstUserXf = 16;
constexpr int kDefaultCellXf = 15;

// One parsed cell: type holds a CellType value, formula is 0 or 1, and number holds the numeric or
// boolean value. ensureParsed keeps a sheet's RCells sorted by row then column, and cell()
// binary-searches them.
struct RCell {
    uint16_t col;
    uint8_t type;
    uint8_t formula;
    uint32_t row;
    double number;
    int64_t text; // >= 0: shared string; < 0: -(index + 1) in the sheet's own texts; else none
};

class XlsBook;

class XlsSheet final : public Sheet {
public:
    XlsSheet(XlsBook* book, std::wstring name) : book_(book), name_(std::move(name)) {}
    ~XlsSheet() override
    {
        if (spill_)
            std::fclose(spill_);
    }

    const std::wstring& name() const { return name_; }

    // Reading.
    CellType cellType(int row, int col) override
    {
        const RCell* c = cell(row, col);
        return c ? static_cast<CellType>(c->type) : CellType::Empty;
    }
    bool isFormula(int row, int col) override
    {
        const RCell* c = cell(row, col);
        return c && c->formula;
    }
    std::wstring readStr(int row, int col) override;
    double readNum(int row, int col) override
    {
        const RCell* c = cell(row, col);
        // Booleans read as their stored 0 or 1; text, blank, error and absent cells read as 0.
        return c && (c->type == static_cast<uint8_t>(CellType::Number)
                     || c->type == static_cast<uint8_t>(CellType::Boolean))
                   ? c->number
                   : 0.0;
    }
    // Each bound triggers parsing. The last bounds are one past the last used row or column, and
    // all four are 0 when the book is not loaded or the sheet has no cells.
    int firstRow() override { return ensureParsed() ? firstRow_ : 0; }
    int lastRow() override { return ensureParsed() ? lastRow_ : 0; }
    int firstCol() override { return ensureParsed() ? firstCol_ : 0; }
    int lastCol() override { return ensureParsed() ? lastCol_ : 0; }

    bool writeStr(int row, int col, std::wstring_view text, Format* format) override;
    bool writeNum(int row, int col, double value, Format* format) override;

    // Writing state.
    bool openSpill();
    FILE* spill() const { return spill_; }
    uint64_t spillBytes = 0;
    bool spillFailed = false;
    int spillErrno = 0;  // why the first failed write of the scratch file failed
    // The bounds start inverted (INT32_MAX above -1), so maxRow < minRow while they keep their
    // initial values.
    int minRow = INT32_MAX, maxRow = -1, minCol = INT32_MAX, maxCol = -1;

    // Reading state.
    uint32_t offset = 0;
    // Frees the cells and marks the sheet unparsed, so the next read walks its records again;
    // pointers from cell() become invalid.
    void dropCells()
    {
        cells_.clear();
        cells_.shrink_to_fit();
        texts_.clear();
        parsed_ = false;
    }

private:
    bool ensureParsed();
    const RCell* cell(int row, int col);
    bool note(int row, int col);

    XlsBook* book_;
    std::wstring name_;
    FILE* spill_ = nullptr;
    std::string scratch_;
    // Reading.
    bool parsed_ = false;
    std::vector<RCell> cells_;
    std::vector<std::wstring> texts_;
    int firstRow_ = 0, lastRow_ = 0, firstCol_ = 0, lastCol_ = 0;
};

class XlsBook final : public detail::BookBase<XlsSheet, XlsFormat, XlsFont> {
public:
    XlsBook() : BookBase(4000, 500) {}
    ~XlsBook() override { release(); }

    bool load(const std::filesystem::path& path) override;
    bool save(const std::filesystem::path& path) override;
    Sheet* addSheet(std::wstring_view name) override;
    int maxColumns() const override { return kMaxCols; }
    Format* addFormat() override
    {
        XlsFormat* f = makeFormat();
        // If formats_ then holds n formats, the new one gets XF 16 + n - 1, so the first takes
        // kFirstUserXf.
        if (f)
            f->xf = kFirstUserXf + static_cast<int>(formats_.size()) - 1;
        return f;
    }
    Font* addFont() override
    {
        XlsFont* f = makeFont();
        // Font indexes start at 5: with one font held it gets 5, skipping index 4.
        if (f)
            f->index = 5 + static_cast<int>(fonts_.size()) - 1;
        return f;
    }
    // Clears the shared strings and the stream; parsedSheet_ is reset so no sheet is asked to drop
    // its cells later.
    void release() override
    {
        releaseShared();
        sst_.clear();
        sstIndex_.clear();
        sstTotal_ = 0;
        stream_.clear();
        stream_.shrink_to_fit();
        parsedSheet_ = nullptr;
    }

    // Shared with the sheets.
    uint32_t sharedString(std::u16string text)
    {
        // Counts every call, duplicate or not, while sst_ holds each text once: adding "a", "b",
        // "a" returns 0, 1, 0, leaves sst_ with 2 entries and sets sstTotal_ to 3.
        ++sstTotal_;
        auto it = sstIndex_.find(text);
        if (it != sstIndex_.end())
            return it->second;
        const auto index = static_cast<uint32_t>(sst_.size());
        sst_.push_back(text);
        sstIndex_.emplace(std::move(text), index);
        return index;
    }
    // Null for a negative index or one past the table, as an out-of-range LABELSST index can give.
    const std::u16string* sharedText(int64_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < sst_.size() ? &sst_[static_cast<size_t>(index)]
                                                                       : nullptr;
    }
    const std::vector<uint8_t>& stream() const { return stream_; }
    // Only one loaded sheet keeps its cells in memory at a time.
    void parsing(XlsSheet* sheet)
    {
        // The previous sheet's cells are freed here, so any RCell pointer it handed out dangles
        // once another sheet parses.
        if (parsedSheet_ && parsedSheet_ != sheet)
            parsedSheet_->dropCells();
        parsedSheet_ = sheet;
    }

private:
    std::string globals(const std::vector<uint32_t>& sheetOffsets);
    bool parseGlobals();

    std::vector<std::u16string> sst_;
    std::unordered_map<std::u16string, uint32_t> sstIndex_;
    uint32_t sstTotal_ = 0;
    // The whole Workbook stream; Rec data pointers and sheet offsets refer into it.
    std::vector<uint8_t> stream_;
    XlsSheet* parsedSheet_ = nullptr;
};

} // namespace tabulon::platform::xls

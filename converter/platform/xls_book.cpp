// XLS books: BIFF8 records in the "Workbook" stream of a compound file.
// Writing keeps memory flat: each sheet's cell records go to a scratch file as they
// arrive and only the shared-string table stays in memory; save then lays out the
// book (globals, sheets, compound-file tables) straight into a file beside the target.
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

namespace tabulon::platform {

namespace {

using detail::fromUtf16;
using detail::get16;
using detail::get32;
using detail::toUtf16;

// The grid of one sheet: note() refuses a write outside rows 0..65535 or columns 0..255, and
// ensureParsed() caps a sheet's cell records at the product of the two.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
// The most body bytes the shared-string writer puts in one SST or CONTINUE record before it starts
// the next CONTINUE.
constexpr size_t kMaxRecordData = 8224;
// save pads the Workbook stream with zero bytes up to this size when the records come to less.
constexpr size_t kMinStream = 4096;

// Record types.
enum : uint16_t {
    // The values of the 16-bit type field that opens each record header; the 16-bit body length
    // follows it.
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

// Appends the low byte first, so every field the writer emits is little-endian whatever the host's
// byte order.
void put16(std::string& s, uint16_t v)
{
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
}

// Same as put16 for four bytes, lowest first.
void put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Overwrites two bytes already in s, used to fill in a record's length once its body is complete;
// at + 1 must lie inside s.
void patch16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Emits a header (type, then the body size cast to 16 bits) and the body; keeping the body within
// that width is up to the caller.
void record(std::string& s, uint16_t type, const std::string& data)
{
    put16(s, type);
    put16(s, static_cast<uint16_t>(data.size()));
    s += data;
}

// True when every code unit fits in one byte, so the string can be stored with one byte per
// character and flag 0; an empty string counts as compressible.
bool compressible(const std::u16string& u)
{
    return std::all_of(u.begin(), u.end(), [](char16_t c) { return c < 0x100; });
}

// Writes code units from..from+count-1 either as their low byte or as two little-endian bytes;
// from + count must not pass u.size().
void putChars(std::string& s, const std::u16string& u, size_t from, size_t count, bool compressed)
{
    for (size_t i = from; i < from + count; ++i) {
        if (compressed)
            s.push_back(static_cast<char>(u[i]));
        else
            put16(s, u[i]);
    }
}

// Builds the 64-bit pattern from p[7] down to p[0], so byte 0 lands lowest, then copies it into a
// double; this reads the eight little-endian bytes of a NUMBER or FORMULA result.
double getDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double v = 0;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Decodes a 32-bit RK value: bit 1 set means the upper 30 bits are a signed integer; clear means
// they are the top bits of a double whose other 34 bits are zero; bit 0 set divides by 100.
// Example: 0x193 has both bits set, 0x193 >> 2 = 100, divided by 100 gives 1.
double rkValue(uint32_t rk)
{
    double v = 0;
    if (rk & 2) {
        // The cast to int32_t before the shift keeps the sign, so negative integers decode as
        // negative.
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// A font the writer puts in the globals; only the colour and bold flag reach its FONT record.
class XlsFont final : public Font {
public:
    void setColor(int paletteIndex) override { color = paletteIndex; }
    void setBold(bool b) override { bold = b; }
    int color = 0x7FFF; // the window text colour
    bool bold = false;
    // addFont gives the first font 5 because globals() writes four default FONT records ahead of
    // the book's fonts.
    int index = 0; // FONT record index (4 is never used)
};

class XlsFormat final : public Format {
public:
    // A font from another kind of book casts to null, and its format then uses font 0.
    void setFont(Font* f) override { font = dynamic_cast<XlsFont*>(f); }
    void setNumFormat(int builtIn) override { numFormat = builtIn; }
    void setAlignH(AlignH a) override { align = a; }
    XlsFont* font = nullptr;
    int numFormat = 0;
    AlignH align = AlignH::General;
    // The XF index written into each cell record that uses this format; addFormat sets it.
    int xf = 0;
};

// Style XFs 0..14 and the default cell XF 15 come first; the book's formats follow.
constexpr int kFirstUserXf = 16;
// The XF that xfOf falls back to for a null format or one from another kind of book.
constexpr int kDefaultCellXf = 15;

// One cell of a loaded sheet. type holds a CellType value, formula is 0 or 1, and text INT64_MIN
// marks a cell with no text; readStr tests for it before decoding an own-text index.
struct RCell {
    uint16_t col;
    uint8_t type;
    uint8_t formula;
    uint32_t row;
    double number;
    int64_t text; // >= 0: shared string; < 0: -(index + 1) in the sheet's own texts; else none
};

class XlsBook;

// A sheet serves either a written book (cell records stream to a scratch file) or a loaded one
// (cells parsed on demand from the book's stream), never both.
class XlsSheet final : public Sheet {
public:
    XlsSheet(XlsBook* book, std::wstring name) : book_(book), name_(std::move(name)) {}
    // Closing the std::tmpfile stream also deletes the scratch file.
    ~XlsSheet() override
    {
        if (spill_)
            std::fclose(spill_);
    }

    const std::wstring& name() const { return name_; }

    // Reading.
    CellType cellType(int row, int col) override
    {
        // A cell with no record reads as Empty.
        const RCell* c = cell(row, col);
        return c ? static_cast<CellType>(c->type) : CellType::Empty;
    }
    bool isFormula(int row, int col) override
    {
        const RCell* c = cell(row, col);
        return c && c->formula;
    }
    std::wstring readStr(int row, int col) override;
    // Boolean cells hold 0 or 1 in number, so they read as numbers too; every other type reads 0.
    double readNum(int row, int col) override
    {
        const RCell* c = cell(row, col);
        return c && (c->type == static_cast<uint8_t>(CellType::Number)
                     || c->type == static_cast<uint8_t>(CellType::Boolean))
                   ? c->number
                   : 0.0;
    }
    // First bounds are inclusive and last bounds exclusive; a sheet of a written book, or one
    // whose parse cannot run, reports 0.
    int firstRow() override { return ensureParsed() ? firstRow_ : 0; }
    int lastRow() override { return ensureParsed() ? lastRow_ : 0; }
    int firstCol() override { return ensureParsed() ? firstCol_ : 0; }
    int lastCol() override { return ensureParsed() ? lastCol_ : 0; }

    bool writeStr(int row, int col, std::wstring_view text, Format* format) override;
    bool writeNum(int row, int col, double value, Format* format) override;

    // Writing state.
    bool openSpill();
    FILE* spill() const { return spill_; }
    // Counts every record the writers emitted, including one whose write failed; save copies
    // exactly this many bytes from the scratch file.
    uint64_t spillBytes = 0;
    // Sticky: once set, each later write returns false and save refuses the book.
    bool spillFailed = false;
    int spillErrno = 0;  // why the first failed write of the scratch file failed
    // The bounding box of written cells; maxRow -1 means no cell was written, and sheetHead writes
    // it as the DIMENSIONS record.
    int minRow = INT32_MAX, maxRow = -1, minCol = INT32_MAX, maxCol = -1;

    // Reading state.
    uint32_t offset = 0;
    // Frees the parsed cells and texts; parsed_ false makes the next read parse the sheet again.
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
    // Checks a write's position and widens the bounding box.
    bool note(int row, int col);

    // The owning book; the sheet uses it for shared strings, the loaded stream and errors.
    XlsBook* book_;
    std::wstring name_;
    FILE* spill_ = nullptr;
    // Reused buffer for each LABELSST record, so writing a string costs no new allocation there.
    std::string scratch_;
    // Reading.
    bool parsed_ = false;
    // Sorted by row, then column, with one entry per cell once ensureParsed finishes; cell()
    // binary-searches it.
    std::vector<RCell> cells_;
    // Texts of LABEL, RSTRING and string-result FORMULA records; an RCell names entry i as text
    // -(i + 1).
    std::vector<std::wstring> texts_;
    // Filled by ensureParsed from the sorted cells.
    int firstRow_ = 0, lastRow_ = 0, firstCol_ = 0, lastCol_ = 0;
};

class XlsBook final : public detail::BookBase<XlsSheet, XlsFormat, XlsFont> {
public:
    XlsBook() : BookBase(4000, 500) {}
    // Frees the shared strings and the loaded stream with the rest of the book's state.
    ~XlsBook() override { release(); }

    bool load(const std::filesystem::path& path) override;
    bool save(const std::filesystem::path& path) override;
    Sheet* addSheet(std::wstring_view name) override;
    int maxColumns() const override { return kMaxCols; }
    // XFs follow the 16 fixed ones in the order formats are added, as globals() writes them.
    // Example: the third format gets 16 + 3 - 1 = 18.
    Format* addFormat() override
    {
        XlsFormat* f = makeFormat();
        if (f)
            f->xf = kFirstUserXf + static_cast<int>(formats_.size()) - 1;
        return f;
    }
    // makeFont has just added the font, so fonts_.size() - 1 is its position. The first font gets
    // 5, the second 6.
    Font* addFont() override
    {
        XlsFont* f = makeFont();
        if (f)
            f->index = 5 + static_cast<int>(fonts_.size()) - 1;
        return f;
    }
    // Besides the base state, drops the shared strings, the Workbook stream of a loaded book and
    // the sheet whose cells were parsed.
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
        // Counts every use, repeats included; SST writes it as its total next to the count of
        // distinct strings.
        ++sstTotal_;
        // Equal texts share one entry. Example: "a", "b", "a" give indices 0, 1, 0, a total of 3
        // and 2 distinct strings.
        auto it = sstIndex_.find(text);
        if (it != sstIndex_.end())
            return it->second;
        const auto index = static_cast<uint32_t>(sst_.size());
        // The text is kept twice: a copy in sst_, which sets the written order, and the moved
        // original as the map key.
        sst_.push_back(text);
        sstIndex_.emplace(std::move(text), index);
        return index;
    }
    // A LABELSST index read from a file may point past the table; it then yields null and readStr
    // returns empty text.
    const std::u16string* sharedText(int64_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < sst_.size() ? &sst_[static_cast<size_t>(index)]
                                                                       : nullptr;
    }
    // The loaded Workbook stream; each sheet parses its cells from it, starting at the offset its
    // BOUNDSHEET gave.
    const std::vector<uint8_t>& stream() const { return stream_; }
    // Only one loaded sheet keeps its cells in memory at a time.
    void parsing(XlsSheet* sheet)
    {
        // Switching between two sheets reparses each on every switch, since the sheet left behind
        // loses its cells.
        if (parsedSheet_ && parsedSheet_ != sheet)
            parsedSheet_->dropCells();
        parsedSheet_ = sheet;
    }

private:
    std::string globals(const std::vector<uint32_t>& sheetOffsets);
    bool parseGlobals();

    // Filled by sharedString when writing and by parseGlobals when loading; sstIndex_ is used only
    // when writing.
    std::vector<std::u16string> sst_;
    std::unordered_map<std::u16string, uint32_t> sstIndex_;
    uint32_t sstTotal_ = 0;
    std::vector<uint8_t> stream_;
    XlsSheet* parsedSheet_ = nullptr;
};

// ---------------------------------------------------------------- writing

bool XlsSheet::openSpill()
{
    // An anonymous scratch file that the system deletes when it is closed or the process ends.
    spill_ = std::tmpfile();
    if (!spill_)
        return false;
    // A 64 KiB buffer, so the 14- and 18-byte records reach the file in large writes.
    std::setvbuf(spill_, nullptr, _IOFBF, 1 << 16);
    return true;
}

// Refuses writes to a sheet without a scratch file, to a loaded book, and outside the grid.
// Example: writes at (3, 2) then (1, 5) leave rows 1..3 and columns 2..5.
bool XlsSheet::note(int row, int col)
{
    if (!spill_ || book_->loaded() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        return false;
    minRow = std::min(minRow, row);
    maxRow = std::max(maxRow, row);
    minCol = std::min(minCol, col);
    maxCol = std::max(maxCol, col);
    return true;
}

// A null format or one of another kind of book gets the default cell XF.
int xfOf(Format* format)
{
    auto* f = dynamic_cast<XlsFormat*>(format);
    return f ? f->xf : kDefaultCellXf;
}

bool XlsSheet::writeStr(int row, int col, std::wstring_view text, Format* format)
{
    if (!note(row, col))
        return false;
    // Long texts are cut to 32767 code units before they enter the shared table.
    std::u16string u = toUtf16(text);
    if (u.size() > 32767)
        u.resize(32767);
    const uint32_t isst = book_->sharedString(std::move(u));
    scratch_.clear();
    // A LABELSST record: header with body length 10, then row, column, XF and the 32-bit
    // shared-string index, 14 bytes in all.
    put16(scratch_, kLabelSst);
    put16(scratch_, 10);
    put16(scratch_, static_cast<uint16_t>(row));
    put16(scratch_, static_cast<uint16_t>(col));
    put16(scratch_, static_cast<uint16_t>(xfOf(format)));
    put32(scratch_, isst);
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), spill_) != scratch_.size()) {
        // Keeps the errno of the first failure only, which save reports.
        if (!spillFailed)
            spillErrno = errno;
        spillFailed = true;
    }
    spillBytes += scratch_.size();
    // Returns false for this and every later write once a write has failed.
    return !spillFailed;
}

bool XlsSheet::writeNum(int row, int col, double value, Format* format)
{
    if (!note(row, col))
        return false;
    if (!std::isfinite(value)) // the format has no such number: the text the CSV shows
        return writeStr(row, col, detail::nonFiniteText(value), format);
    // A NUMBER record: 4-byte header, then row, column, XF and the eight bytes of the double,
    // lowest first, matching what getDouble reads back.
    unsigned char rec[18];
    rec[0] = kNumber & 0xFF;
    rec[1] = kNumber >> 8;
    rec[2] = 14;
    rec[3] = 0;
    // note() has already kept row below 65536 and col below 256, so two bytes hold each.
    rec[4] = static_cast<unsigned char>(row);
    rec[5] = static_cast<unsigned char>(row >> 8);
    rec[6] = static_cast<unsigned char>(col);
    rec[7] = static_cast<unsigned char>(col >> 8);
    const int xf = xfOf(format);
    rec[8] = static_cast<unsigned char>(xf);
    rec[9] = static_cast<unsigned char>(xf >> 8);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        rec[10 + i] = static_cast<unsigned char>(bits >> (8 * i));
    if (std::fwrite(rec, 1, sizeof rec, spill_) != sizeof rec) {
        if (!spillFailed)
            spillErrno = errno;
        spillFailed = true;
    }
    spillBytes += sizeof rec;
    return !spillFailed;
}

// writable() belongs to the base book and guards writes to a loaded or released one.
Sheet* XlsBook::addSheet(std::wstring_view name)
{
    if (!writable())
        return nullptr;
    // Refused before a scratch file is made, so nothing is left open.
    if (sheets_.size() >= 4096) {
        error_ = "too many sheets";
        return nullptr;
    }
    auto sheet = std::make_unique<XlsSheet>(this, uniqueSheetName(name));
    // Each sheet has its own scratch file from the start; when it cannot be made the sheet is not
    // added.
    if (!sheet->openSpill()) {
        error_ = std::string("cannot create a scratch file: ") + std::strerror(errno);
        return nullptr;
    }
    sheets_.push_back(std::move(sheet));
    return sheets_.back().get();
}

// The body of a FONT record: height, flags, palette colour, weight, escapement, underline, family,
// character set, a reserved byte, then the name as a one-byte length, a flag of 0 and 8-bit
// characters.
std::string fontRecord(int color, bool bold)
{
    std::string d;
    put16(d, 200);                               // 10 points
    put16(d, bold ? 0x0001 : 0);                 // bold flag (readers look at it), no italic
    put16(d, static_cast<uint16_t>(color));
    // Weight 700 for bold and 400 otherwise, alongside the bold flag above.
    put16(d, bold ? 700 : 400);
    put16(d, 0);                                 // no super/subscript
    d.push_back(0);                              // no underline
    d.push_back(0);                              // family
    d.push_back(0);                              // character set
    d.push_back(0);
    static const char kName[] = "Arial";
    d.push_back(static_cast<char>(sizeof kName - 1));
    d.push_back(0);                              // 8-bit characters
    d.append(kName, sizeof kName - 1);
    return d;
}

// The body of an XF record; style selects the form used for the 15 style XFs, otherwise a cell XF
// whose parent is style XF 0.
std::string xfRecord(int font, int numFormat, bool style, AlignH align)
{
    std::string d;
    put16(d, static_cast<uint16_t>(font));
    put16(d, static_cast<uint16_t>(numFormat));
    put16(d, style ? 0xFFF5 : 0x0001);           // locked; style XFs have no parent
    d.push_back(static_cast<char>(static_cast<int>(align) | 0x20)); // bottom-aligned
    d.push_back(0);
    d.push_back(0);
    // A cell XF marks the attributes it sets apart from its parent. Example: font 5, number format
    // 0, centred alignment sets 0x08 and 0x10, so 0x18.
    uint8_t used = 0;
    if (!style) {
        if (numFormat)
            used |= 0x04;
        if (font)
            used |= 0x08;
        if (align != AlignH::General)
            used |= 0x10;
    } else {
        used = 0;
    }
    d.push_back(static_cast<char>(used));
    put32(d, 0);                                 // no borders
    put32(d, 0);
    put16(d, 0x20C0);                            // default pattern colours
    return d;
}

// Writes the globals in this order: BOF, CODEPAGE, WINDOW1, DATEMODE, fonts, XFs, STYLE, one
// BOUNDSHEET per sheet, SST with its CONTINUE records, EXTSST and EOF.
std::string XlsBook::globals(const std::vector<uint32_t>& sheetOffsets)
{
    std::string g;
    std::string d;
    // BOF of the workbook globals.
    put16(d, 0x0600);
    put16(d, 0x0005);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0x00000041);
    put32(d, 0x00000006);
    record(g, kBof, d);
    d.clear();
    put16(d, 1200); // text is UTF-16
    record(g, kCodePage, d);
    d.clear();
    put16(d, 0);
    put16(d, 0);
    put16(d, 0x3000);
    put16(d, 0x2000);
    put16(d, 0x0038);
    put16(d, 0);
    put16(d, 0);
    put16(d, 1);
    put16(d, 0x0258);
    record(g, kWindow1, d);
    d.clear();
    // parseGlobals reads 1 here as the 1904 date system, so 0 keeps the other one.
    put16(d, 0);
    record(g, kDateMode, d);
    // Four default fonts, so user fonts start at index 5, as addFont numbers them.
    for (int i = 0; i < 4; ++i)
        record(g, kFont, fontRecord(0x7FFF, false));
    for (const auto& f : fonts_)
        record(g, kFont, fontRecord(f->color, f->bold));
    // Fifteen style XFs and the default cell XF 15 come first, so the book's formats take 16
    // onward, matching addFormat.
    for (int i = 0; i < 15; ++i)
        record(g, kXf, xfRecord(0, 0, true, AlignH::General));
    record(g, kXf, xfRecord(0, 0, false, AlignH::General));
    for (const auto& f : formats_)
        record(g, kXf, xfRecord(f->font ? f->font->index : 0, f->numFormat, false, f->align));
    d.clear();
    put16(d, 0x8000); // built-in style "Normal" on XF 0
    d.push_back(0);
    d.push_back(static_cast<char>(0xFF));
    record(g, kStyle, d);
    // Each BOUNDSHEET holds the stream offset of its sheet's BOF, which save works out, then the
    // sheet's name with a one-byte length.
    for (size_t i = 0; i < sheets_.size(); ++i) {
        d.clear();
        put32(d, sheetOffsets[i]);
        put16(d, 0); // visible worksheet
        const std::u16string name = toUtf16(sheets_[i]->name());
        const bool small = compressible(name);
        d.push_back(static_cast<char>(name.size()));
        d.push_back(small ? 0 : 1);
        putChars(d, name, 0, name.size(), small);
        record(g, kBoundSheet, d);
    }

    // Shared strings: SST, then CONTINUE records; a string's characters may run on
    // into the next record, which then begins with their compression flag.
    const size_t count = sst_.size();
    // EXTSST groups strings into buckets of at least 8, and of more when needed to stay near 128
    // buckets. Example: 1000 strings give 8 per bucket; 5000 give (5000 + 127) / 128 = 40 per
    // bucket, so 125 buckets.
    const size_t perBucket = std::max<size_t>(8, (count + 127) / 128);
    std::vector<std::pair<uint32_t, uint16_t>> buckets;
    // Position of the current record's header in g; closeRecord fills its length in later.
    size_t recStart = g.size();
    put16(g, kSst);
    // A zero length, filled in by closeRecord.
    put16(g, 0);
    put32(g, sstTotal_);
    put32(g, static_cast<uint32_t>(count));
    // Body bytes written to the current record so far.
    auto dataLen = [&] { return g.size() - recStart - 4; };
    auto closeRecord = [&] { patch16(g, recStart + 2, static_cast<uint16_t>(dataLen())); };
    auto newContinue = [&] {
        closeRecord();
        recStart = g.size();
        put16(g, kContinue);
        put16(g, 0);
    };
    for (size_t i = 0; i < count; ++i) {
        const std::u16string& s = sst_[i];
        const bool small = compressible(s);
        const size_t charSize = small ? 1 : 2;
        // A string's 2-byte count, flag byte and first character must share one record, so a
        // string never starts with its header split. Example: with 2 bytes left, 3 + 1 does not
        // fit and a CONTINUE starts first.
        if (kMaxRecordData - dataLen() < 3 + (s.empty() ? 0 : charSize))
            newContinue();
        // g goes first in the Workbook stream, so g.size() is the string's stream offset; the
        // second value is its distance from the current record's header.
        if (i % perBucket == 0)
            buckets.emplace_back(static_cast<uint32_t>(g.size()),
                                 static_cast<uint16_t>(g.size() - recStart));
        put16(g, static_cast<uint16_t>(s.size()));
        g.push_back(small ? 0 : 1);
        size_t done = 0;
        while (done < s.size()) {
            size_t fit = (kMaxRecordData - dataLen()) / charSize;
            // The record is full, or a wide character has a single byte left: the characters go on
            // in a new CONTINUE, which begins with the flag byte readers expect there.
            if (fit == 0) {
                newContinue();
                g.push_back(small ? 0 : 1);
                fit = (kMaxRecordData - dataLen()) / charSize;
            }
            const size_t n = std::min(fit, s.size() - done);
            putChars(g, s, done, n, small);
            done += n;
        }
    }
    // Fixes the length of the last SST or CONTINUE record.
    closeRecord();
    d.clear();
    // EXTSST: the bucket size, then eight bytes per bucket: stream offset, offset within its
    // record, and a zero.
    put16(d, static_cast<uint16_t>(perBucket));
    for (const auto& [ib, offset] : buckets) {
        put32(d, ib);
        put16(d, offset);
        put16(d, 0);
    }
    record(g, kExtSst, d);
    record(g, kEof, {});
    return g;
}

// A sheet's BOF and DIMENSIONS. DIMENSIONS holds first row, last row + 1, first column, last
// column + 1. Example: rows 1..3 and columns 2..5 give 1, 4, 2, 6. A sheet with no cell writes
// zeros.
std::string sheetHead(const XlsSheet& s)
{
    std::string h;
    std::string d;
    put16(d, 0x0600);
    put16(d, 0x0010);
    put16(d, 0x0DBB);
    put16(d, 0x07CC);
    put32(d, 0x00000041);
    put32(d, 0x00000006);
    record(h, kBof, d);
    d.clear();
    const bool empty = s.maxRow < 0;
    put32(d, empty ? 0 : static_cast<uint32_t>(s.minRow));
    put32(d, empty ? 0 : static_cast<uint32_t>(s.maxRow + 1));
    put16(d, empty ? 0 : static_cast<uint16_t>(s.minCol));
    put16(d, empty ? 0 : static_cast<uint16_t>(s.maxCol + 1));
    put16(d, 0);
    record(h, kDimensions, d);
    return h;
}

// Closes a sheet with WINDOW2 and EOF.
std::string sheetTail(bool first)
{
    std::string t;
    std::string d;
    put16(d, first ? 0x06B6 : 0x00B6); // grid, headers, zeros; the first sheet selected
    put16(d, 0);
    put16(d, 0);
    put32(d, 64);
    put16(d, 0);
    put16(d, 0);
    put32(d, 0);
    record(t, kWindow2, d);
    record(t, kEof, {});
    return t;
}

// Lays out the Workbook stream as globals, then each sheet's head, its scratch-file records and
// its tail, inside a compound file: header, stream, padding, then tail.
bool XlsBook::save(const std::filesystem::path& path)
{
    if (!writable())
        return false;
    if (sheets_.empty()) {
        error_ = "the book has no sheet";
        return false;
    }
    for (const auto& s : sheets_) {
        // Flushing each scratch file surfaces buffered write errors before any output exists; a
        // sticky earlier failure wins over the flush's errno.
        if (s->spillFailed || std::fflush(s->spill()) != 0) {
            const int cause = s->spillFailed ? s->spillErrno : errno;
            error_ = std::string("cannot write the scratch file of a sheet: ") + std::strerror(cause);
            errno = cause;  // the caller reports the cause
            return false;
        }
    }
    // Offsets of the sheets depend on the size of the globals, which does not
    // depend on the offsets' values.
    std::vector<uint32_t> offsets(sheets_.size(), 0);
    // Offsets are fixed-width 32-bit fields, so globals built with zeros has the final size and
    // tells where the first sheet begins.
    const std::string probe = globals(offsets);
    uint64_t pos = probe.size();
    std::vector<std::string> heads, tails;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        // A sheet's BOF must start within the 32-bit offset its BOUNDSHEET holds.
        if (pos > UINT32_MAX) {
            error_ = "the book is too large for the XLS format";
            return false;
        }
        // Example: globals of 3000 bytes, then a sheet with a 38-byte head, 1400 spilled bytes and
        // a 24-byte tail put the first sheet at 3000 and the second at 4462.
        offsets[i] = static_cast<uint32_t>(pos);
        heads.push_back(sheetHead(*sheets_[i]));
        tails.push_back(sheetTail(i == 0));
        pos += heads.back().size() + sheets_[i]->spillBytes + tails.back().size();
    }
    // The whole stream must also stay below this limit.
    if (pos > UINT32_MAX - 65536) {
        error_ = "the book is too large for the XLS format";
        return false;
    }
    // Rebuilt with the real offsets; its size matches the probe.
    const std::string g = globals(offsets);
    // Small books are padded up to kMinStream; the layout is planned from the padded size.
    const uint64_t streamSize = std::max<uint64_t>(pos, kMinStream);
    const cfb::Layout layout = cfb::planSingleStream(streamSize);

    // The book is written through out, and only commit is meant to put it at path; on a failed
    // write, discard drops what was written.
    detail::TempFileBeside out(path);
    if (!out.ok()) {
        error_ = out.error();
        return false;
    }
    FILE* f = out.file();
    // The compound-file header goes before the stream, as the layout planned.
    bool good = cfb::writeHeader(f, layout) && std::fwrite(g.data(), 1, g.size(), f) == g.size();
    // A 1 MiB buffer for copying the scratch files.
    std::vector<char> buffer(1 << 20);
    for (size_t i = 0; good && i < sheets_.size(); ++i) {
        XlsSheet& s = *sheets_[i];
        good = std::fwrite(heads[i].data(), 1, heads[i].size(), f) == heads[i].size();
        // Rewinds the scratch file to read back what the writers put there.
        good = good && std::fseek(s.spill(), 0, SEEK_SET) == 0;
        uint64_t left = s.spillBytes;
        while (good && left > 0) {
            const size_t n = std::fread(buffer.data(), 1, std::min<uint64_t>(buffer.size(), left), s.spill());
            // A short read (n of 0) fails the save rather than looping forever.
            good = n > 0 && std::fwrite(buffer.data(), 1, n, f) == n;
            left -= n;
        }
        // Seeking back to the end lets later writes to this sheet append; C requires a seek before
        // writing after reading on the same stream.
        good = good && std::fseek(s.spill(), 0, SEEK_END) == 0;
        good = good && std::fwrite(tails[i].data(), 1, tails[i].size(), f) == tails[i].size();
    }
    // Zero bytes from the end of the records up to the planned stream size.
    if (good && pos < streamSize) {
        const std::string pad(streamSize - pos, '\0');
        good = std::fwrite(pad.data(), 1, pad.size(), f) == pad.size();
    }
    // The stream is named "Workbook", the name load looks for.
    good = good && cfb::writeTail(f, layout, u"Workbook");
    if (!good) {
        // errno comes from whichever call failed.
        error_ = "cannot write " + out.tempPath().string() + ": " + std::strerror(errno);
        out.discard();
        return false;
    }
    if (!out.commit()) {
        error_ = out.error();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

// Record walker over a BIFF stream.
struct Rec {
    // One record found by recordAt: its type, a pointer to its body, the body size and the
    // header's offset.
    uint16_t type = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0; // of the header
};

// Fills r only when the 4-byte header and the whole body lie within s. Example: a header in the
// last four bytes naming a 10-byte body fails.
bool recordAt(const std::vector<uint8_t>& s, size_t offset, Rec* r)
{
    if (offset + 4 > s.size())
        return false;
    r->type = get16(&s[offset]);
    r->size = get16(&s[offset + 2]);
    r->offset = offset;
    if (offset + 4 + r->size > s.size())
        return false;
    r->data = s.data() + offset + 4;
    return true;
}

// Reads a unicode string whose bytes may run on across CONTINUE records.
class ContinuedReader {
public:
    // Collects the first record's body and the bodies of all the CONTINUE records directly after
    // it as segments, read in order.
    ContinuedReader(const std::vector<uint8_t>& s, const Rec& first) : s_(s)
    {
        segments_.push_back({first.data, first.size});
        size_t next = first.offset + 4 + first.size;
        Rec r;
        while (recordAt(s, next, &r) && r.type == kContinue) {
            segments_.push_back({r.data, r.size});
            next += 4 + r.size;
        }
    }
    // Reads n bytes across segment boundaries without seeing them, or skips them when out is null;
    // false once the segments run out.
    bool bytes(size_t n, uint8_t* out)
    {
        while (n > 0) {
            if (seg_ >= segments_.size())
                return false;
            const auto& [p, size] = segments_[seg_];
            if (pos_ >= size) {
                ++seg_;
                pos_ = 0;
                continue;
            }
            const size_t take = std::min(n, size - pos_);
            if (out) {
                std::memcpy(out, p + pos_, take);
                out += take;
            }
            pos_ += take;
            n -= take;
        }
        return true;
    }
    // Both read little-endian values through bytes, so they too may span a boundary.
    bool u16(uint16_t* v)
    {
        uint8_t b[2];
        if (!bytes(2, b))
            return false;
        *v = get16(b);
        return true;
    }
    bool u32(uint32_t* v)
    {
        uint8_t b[4];
        if (!bytes(4, b))
            return false;
        *v = get32(b);
        return true;
    }
    // A string: character count (16 bits), flags, optional runs and extension.
    bool string(std::u16string* out)
    {
        // The string's header: 16-bit count and flags, where bit 0 means two bytes per character,
        // 0x08 adds a 16-bit count of formatting runs and 0x04 a 32-bit extension size.
        uint16_t cch = 0;
        uint8_t flags = 0;
        if (!u16(&cch) || !bytes(1, &flags))
            return false;
        uint16_t runs = 0;
        uint32_t ext = 0;
        if ((flags & 0x08) && !u16(&runs))
            return false;
        if ((flags & 0x04) && !u32(&ext))
            return false;
        bool wide = flags & 1;
        out->clear();
        // Reserving cch is bounded, since the count is 16 bits.
        out->reserve(cch);
        while (out->size() < cch) {
            // Checked only between characters: when the current segment is used up mid-string, the
            // next one opens with a flag byte that sets the width of the characters that follow.
            if (seg_ < segments_.size() && pos_ >= segments_[seg_].second) {
                // Characters go on in the next record, which restates their width.
                ++seg_;
                pos_ = 0;
                uint8_t f = 0;
                if (!bytes(1, &f))
                    return false;
                wide = f & 1;
                continue;
            }
            if (wide) {
                uint16_t c = 0;
                if (!u16(&c))
                    return false;
                out->push_back(c);
            } else {
                uint8_t c = 0;
                if (!bytes(1, &c))
                    return false;
                out->push_back(c);
            }
        }
        // The formatting runs (4 bytes each) and the extension follow the characters and are
        // skipped so the next string starts at the right place.
        return bytes(size_t{runs} * 4, nullptr) && bytes(ext, nullptr);
    }

private:
    const std::vector<uint8_t>& s_;
    std::vector<std::pair<const uint8_t*, size_t>> segments_;
    size_t seg_ = 0;
    size_t pos_ = 0;
};

bool XlsBook::parseGlobals()
{
    Rec r;
    // The stream must open with a BOF whose body holds at least the version field.
    if (!recordAt(stream_, 0, &r) || r.type != kBof || r.size < 4) {
        error_ = "the workbook stream does not begin with a BOF record";
        return false;
    }
    if (get16(r.data) != 0x0600) {
        error_ = "only XLS books of Excel 97 and later (BIFF8) are supported";
        return false;
    }
    size_t off = 4 + r.size;
    bool sawEof = false;
    // Walks records until an EOF; reaching the end of the stream first is reported as a cut-short
    // book.
    while (recordAt(stream_, off, &r)) {
        off += 4 + r.size;
        switch (r.type) {
        case kFilePass:
            error_ = "the book is encrypted";
            return false;
        case kDateMode:
            if (r.size >= 2)
                date1904_ = get16(r.data) == 1;
            break;
        case kBoundSheet:
            // Only sheets of type 0 become XlsSheets; other kinds are left out, so sheet indices
            // count worksheets only.
            if (r.size >= 8 && r.data[5] == 0 /* worksheet */) {
                const uint8_t cch = r.data[6];
                const bool wide = r.data[7] & 1;
                std::u16string name;
                // A name stops where the record ends, even if cch claims more characters.
                for (size_t i = 0; i < cch && 8 + (i + 1) * (wide ? 2 : 1) <= r.size; ++i)
                    name.push_back(wide ? get16(r.data + 8 + 2 * i) : r.data[8 + i]);
                auto sheet = std::make_unique<XlsSheet>(this, fromUtf16(name));
                sheet->offset = get32(r.data);
                sheets_.push_back(std::move(sheet));
            }
            break;
        case kSst: {
            // The table may run on into CONTINUE records, which the reader joins.
            ContinuedReader in(stream_, r);
            uint32_t total = 0, unique = 0;
            if (!in.u32(&total) || !in.u32(&unique)) {
                error_ = "damaged shared-string table";
                return false;
            }
            // Each string needs at least 3 bytes: bound the count by the stream.
            if (unique > stream_.size() / 3) {
                error_ = "damaged shared-string table";
                return false;
            }
            // Safe to reserve: unique was bounded by the stream size above.
            sst_.reserve(unique);
            std::u16string s;
            for (uint32_t i = 0; i < unique; ++i) {
                if (!in.string(&s)) {
                    error_ = "damaged shared-string table";
                    return false;
                }
                sst_.push_back(s);
            }
            break;
        }
        case kEof:
            sawEof = true;
            break;
        default:
            break;
        }
        if (sawEof)
            break;
    }
    if (!sawEof) {
        error_ = "the workbook globals are cut short";
        return false;
    }
    return true;
}

bool XlsBook::load(const std::filesystem::path& path)
{
    // Clears whatever the book held before, written or loaded.
    release();
    error_.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error_ = "cannot open " + path.string();
        return false;
    }
    const std::streamoff size = in.tellg();
    // Books over 2 GiB, or whose size cannot be told, are refused before being read into memory.
    if (size < 0 || static_cast<uint64_t>(size) > (uint64_t{2} << 30)) {
        error_ = "cannot read " + path.string();
        return false;
    }
    std::vector<uint8_t> file(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), size)) {
        error_ = "cannot read " + path.string();
        return false;
    }
    std::string why;
    // Only the Workbook stream is kept; the whole file is freed as soon as it has been extracted.
    if (!cfb::readStream(file, u"Workbook", &stream_, &why)) {
        error_ = why + " (" + path.string() + ")";
        stream_.clear();
        return false;
    }
    file.clear();
    file.shrink_to_fit();
    // Set before the globals are parsed; from here note() refuses writes to this book's sheets.
    loaded_ = true;
    if (!parseGlobals() || sheets_.empty()) {
        if (error_.empty())
            error_ = "no worksheet in " + path.string();
        // The error is kept across release and restored afterwards.
        const std::string keep = error_;
        release();
        error_ = keep;
        return false;
    }
    return true;
}

// Parses a loaded sheet's cell records on first use; a sheet of a written book has none to read
// and returns false.
bool XlsSheet::ensureParsed()
{
    if (parsed_)
        return true;
    if (!book_->loaded())
        return false;
    // The book drops the cells of the sheet parsed before, so one sheet's cells are in memory at a
    // time.
    book_->parsing(this);
    const std::vector<uint8_t>& s = book_->stream();
    Rec r;
    size_t off = offset;
    // A bad offset sets the book's error and leaves the sheet empty; parsed_ true keeps it from
    // being retried.
    if (!recordAt(s, off, &r) || r.type != kBof) {
        book_->setError("damaged sheet");
        parsed_ = true; // an empty sheet
        return true;
    }
    off += 4 + r.size;
    cells_.clear();
    texts_.clear();
    // Nesting level of BOF/EOF pairs inside the sheet; only level 0 records are cells.
    int depth = 0;
    // The format's grid is 65536 x 256: more cell records than that is a damaged file.
    constexpr size_t kMaxCells = size_t{kMaxRows} * kMaxCols;
    // Drops cells past column 255 and every cell after the cap; rows come from 16-bit fields and
    // cannot pass the grid.
    auto add = [&](uint32_t row, uint16_t col, CellType type, double number, int64_t text, bool formula) {
        if (col >= kMaxCols || cells_.size() >= kMaxCells)
            return;
        cells_.push_back(RCell{col, static_cast<uint8_t>(type), static_cast<uint8_t>(formula), row, number, text});
    };
    // Returns -(index + 1) for the new text. Example: the first text returns -1, and readStr maps
    // it back to index 0.
    auto ownText = [&](std::u16string u) {
        texts_.push_back(fromUtf16(u));
        return -static_cast<int64_t>(texts_.size());
    };
    while (recordAt(s, off, &r)) {
        off += 4 + r.size;
        const uint8_t* d = r.data;
        if (r.type == kBof) {
            ++depth; // an embedded chart: skip up to its end
            continue;
        }
        if (r.type == kEof) {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        if (depth > 0)
            continue;
        switch (r.type) {
        // NUMBER: row, column, XF, then the double at byte 6.
        case kNumber:
            if (r.size >= 14)
                add(get16(d), get16(d + 2), CellType::Number, getDouble(d + 6), INT64_MIN, false);
            break;
        // RK: row, column, XF, then the 32-bit RK value at byte 6.
        case kRk:
            if (r.size >= 10)
                add(get16(d), get16(d + 2), CellType::Number, rkValue(get32(d + 6)), INT64_MIN, false);
            break;
        // MULRK: row, first column, then a 6-byte (XF, RK) pair per cell and a last column at the
        // end. Example: a 24-byte body gives (24 - 6) / 6 = 3 cells.
        case kMulRk:
            if (r.size >= 6) {
                const uint16_t row = get16(d);
                const uint16_t first = get16(d + 2);
                const size_t n = (r.size - 6) / 6;
                for (size_t i = 0; i < n; ++i)
                    add(row, static_cast<uint16_t>(first + i), CellType::Number,
                        rkValue(get32(d + 4 + 6 * i + 2)), INT64_MIN, false);
            }
            break;
        // LABELSST: row, column, XF, then the 32-bit shared-string index, checked only when read.
        case kLabelSst:
            if (r.size >= 10)
                add(get16(d), get16(d + 2), CellType::String, 0, get32(d + 6), false);
            break;
        case kLabel:
        case kRString:
            if (r.size >= 8) {
                ContinuedReader in(s, r);
                std::u16string u;
                // Skips row, column and XF to reach the string.
                in.bytes(6, nullptr);
                in.string(&u); // a cut-short text keeps what was read
                add(get16(d), get16(d + 2), CellType::String, 0, ownText(u), false);
            }
            break;
        // BOOLERR: byte 6 is the value and byte 7 is set for an error; a Boolean keeps its value
        // as the number.
        case kBoolErr:
            if (r.size >= 8)
                add(get16(d), get16(d + 2), d[7] ? CellType::Error : CellType::Boolean, d[6], INT64_MIN,
                    false);
            break;
        case kBlank:
            if (r.size >= 6)
                add(get16(d), get16(d + 2), CellType::Blank, 0, INT64_MIN, false);
            break;
        // MULBLANK: a 2-byte XF per cell after row and first column, with the last column at the
        // end.
        case kMulBlank:
            if (r.size >= 6) {
                const uint16_t row = get16(d);
                const uint16_t first = get16(d + 2);
                const size_t n = (r.size - 6) / 2;
                for (size_t i = 0; i < n; ++i)
                    add(row, static_cast<uint16_t>(first + i), CellType::Blank, 0, INT64_MIN, false);
            }
            break;
        // FORMULA: row, column, XF, then an 8-byte result; 0xFFFF in its top two bytes means byte
        // 6 gives the result's type instead of a double.
        case kFormula:
            if (r.size >= 20) {
                const uint32_t row = get16(d);
                const uint16_t col = get16(d + 2);
                if (get16(d + 12) != 0xFFFF) {
                    add(row, col, CellType::Number, getDouble(d + 6), INT64_MIN, true);
                } else if (d[6] == 0) {
                    // The text result follows in a STRING record.
                    std::u16string u;
                    Rec next;
                    // The search starts after the FORMULA record but leaves off untouched, so the
                    // main loop still walks the records in between.
                    size_t at = off;
                    // Only the three listed types may come between FORMULA and STRING; any other
                    // record ends the search and the text stays empty.
                    while (recordAt(s, at, &next) && next.type != kString
                           && (next.type == 0x04BC /* shared formula */ || next.type == 0x0221
                               || next.type == 0x0236)) {
                        at += 4 + next.size;
                    }
                    if (recordAt(s, at, &next) && next.type == kString) {
                        ContinuedReader in(s, next);
                        in.string(&u);
                    }
                    add(row, col, CellType::String, 0, ownText(u), true);
                } else if (d[6] == 1) {
                    add(row, col, CellType::Boolean, d[8], INT64_MIN, true);
                } else if (d[6] == 2) {
                    add(row, col, CellType::Error, 0, INT64_MIN, true);
                } else {
                    // Any other result type is kept as an empty text.
                    add(row, col, CellType::String, 0, ownText({}), true);
                }
            }
            break;
        default:
            break;
        }
    }
    // The stable sort keeps records for the same cell in file order, so the dedup below keeps the
    // last one.
    std::stable_sort(cells_.begin(), cells_.end(), [](const RCell& a, const RCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // A later record for the same cell replaces an earlier one.
    std::vector<RCell> unique;
    unique.reserve(cells_.size());
    for (const RCell& c : cells_) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col)
            unique.back() = c;
        else
            unique.push_back(c);
    }
    cells_.swap(unique);
    // Rows come from the sorted order; columns need a scan, since the sort is by row first.
    // Example: cells at (2, 7) and (5, 3) give rows 2..6 and columns 3..8, last bounds exclusive.
    if (!cells_.empty()) {
        firstRow_ = static_cast<int>(cells_.front().row);
        lastRow_ = static_cast<int>(cells_.back().row) + 1;
        uint16_t lo = UINT16_MAX, hi = 0;
        for (const RCell& c : cells_) {
            lo = std::min(lo, c.col);
            hi = std::max(hi, c.col);
        }
        firstCol_ = lo;
        lastCol_ = hi + 1;
    } else {
        firstRow_ = lastRow_ = firstCol_ = lastCol_ = 0;
    }
    parsed_ = true;
    return true;
}

const RCell* XlsSheet::cell(int row, int col)
{
    // Parses the sheet first if needed; negative positions never match.
    if (row < 0 || col < 0 || !ensureParsed())
        return nullptr;
    // Binary search for the first cell at or after (row, col), with the order ensureParsed sorted
    // by.
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<int, int>(row, col),
                                     [](const RCell& c, const std::pair<int, int>& k) {
                                         return static_cast<int>(c.row) != k.first
                                                    ? static_cast<int>(c.row) < k.first
                                                    : c.col < k.second;
                                     });
    return it != cells_.end() && static_cast<int>(it->row) == row && it->col == col ? &*it : nullptr;
}

std::wstring XlsSheet::readStr(int row, int col)
{
    const RCell* c = cell(row, col);
    if (!c || c->type != static_cast<uint8_t>(CellType::String))
        return {};
    // A non-negative text is a shared-string index; INT64_MIN means none; any other negative value
    // is an own text.
    if (c->text >= 0) {
        const std::u16string* s = book_->sharedText(c->text);
        return s ? fromUtf16(*s) : std::wstring();
    }
    if (c->text == INT64_MIN)
        return {};
    const auto own = static_cast<size_t>(-c->text - 1);
    // An own-text index outside texts_ reads as empty.
    return own < texts_.size() ? texts_[own] : std::wstring();
}

} // namespace

// The only way out of this file: a new, empty XLS book, to load or to fill and save.
BookPtr createXlsBook()
{
    return std::make_unique<XlsBook>();
}

} // namespace tabulon::platform

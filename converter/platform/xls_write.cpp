// Writing an XLS book: each sheet's cell records go to a scratch file as they
// arrive and only the shared-string table stays in memory; save lays out the book
// (globals, sheets, compound-file tables) straight into a file beside the target.
#include "platform/xls_book_internal.h"
#include "platform/file_beside.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace tabulon::platform::xls {

// ---------------------------------------------------------------- writing

bool XlsSheet::openSpill()
{
    // std::tmpfile gives an anonymous scratch file that the system removes when it is closed or
    // the program ends, so a sheet's cell records never need a name on disk.
    spill_ = std::tmpfile();
    if (!spill_)
        return false;
    // Full buffering in 64 KiB blocks keeps each 14- or 18-byte record from costing a system call
    // of its own.
    std::setvbuf(spill_, nullptr, _IOFBF, 1 << 16);
    return true;
}

// Refuses cells on a book that was loaded rather than created, on a sheet without a scratch file,
// and outside the format's grid; an accepted cell widens the used range that sheetHead writes into
// the DIMENSIONS record.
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

// Formats that are not XlsFormat fall back to the default cell XF instead of failing the write.
int xfOf(Format* format)
{
    auto* f = dynamic_cast<XlsFormat*>(format);
    return f ? f->xf : kDefaultCellXf;
}

bool XlsSheet::writeStr(int row, int col, std::wstring_view text, Format* format)
{
    if (!note(row, col))
        return false;
    // The text is cut to 32767 UTF-16 units before it is shared, so the length written in the SST
    // always fits.
    std::u16string u = toUtf16(text);
    if (u.size() > 32767)
        u.resize(32767);
    // The index returned here is what the cell record stores; the text itself stays in the book's
    // table until globals writes it out at save.
    const uint32_t isst = book_->sharedString(std::move(u));
    scratch_.clear();
    // LABELSST record: type, data length 10, then row, column, XF and the 32-bit shared-string
    // index, 14 bytes in all.
    put16(scratch_, kLabelSst);
    put16(scratch_, 10);
    put16(scratch_, static_cast<uint16_t>(row));
    put16(scratch_, static_cast<uint16_t>(col));
    put16(scratch_, static_cast<uint16_t>(xfOf(format)));
    put32(scratch_, isst);
    // Only the errno of the first failed write is kept, and spillFailed stays set, so save reports
    // that first cause and every later write on this sheet returns false.
    if (std::fwrite(scratch_.data(), 1, scratch_.size(), spill_) != scratch_.size()) {
        if (!spillFailed)
            spillErrno = errno;
        spillFailed = true;
    }
    // spillBytes must equal the bytes in the scratch file, since save copies exactly that many and
    // uses the count for the sheet offsets.
    spillBytes += scratch_.size();
    return !spillFailed;
}

bool XlsSheet::writeNum(int row, int col, double value, Format* format)
{
    if (!note(row, col))
        return false;
    if (!std::isfinite(value)) // the format has no such number: the text the CSV shows
        return writeStr(row, col, detail::nonFiniteText(value), format);
    // NUMBER record: the 4-byte header (type, length 14), then row, column and XF as 16-bit values
    // and the 8-byte IEEE double, all little-endian.
    unsigned char rec[18];
    rec[0] = kNumber & 0xFF;
    rec[1] = kNumber >> 8;
    rec[2] = 14;
    rec[3] = 0;
    rec[4] = static_cast<unsigned char>(row);
    rec[5] = static_cast<unsigned char>(row >> 8);
    rec[6] = static_cast<unsigned char>(col);
    rec[7] = static_cast<unsigned char>(col >> 8);
    const int xf = xfOf(format);
    rec[8] = static_cast<unsigned char>(xf);
    rec[9] = static_cast<unsigned char>(xf >> 8);
    uint64_t bits = 0;
    // The double's bits are taken through memcpy and written low byte first, so the record is
    // little-endian whatever the host's byte order.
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

// At most 4096 sheets; each new sheet gets a name made unique within the book and its own scratch
// file, and on failure nullptr comes back with error_ set.
Sheet* XlsBook::addSheet(std::wstring_view name)
{
    if (!writable())
        return nullptr;
    if (sheets_.size() >= 4096) {
        error_ = "too many sheets";
        return nullptr;
    }
    auto sheet = std::make_unique<XlsSheet>(this, uniqueSheetName(name));
    if (!sheet->openSpill()) {
        error_ = std::string("cannot create a scratch file: ") + std::strerror(errno);
        return nullptr;
    }
    sheets_.push_back(std::move(sheet));
    return sheets_.back().get();
}

// Body of a FONT record: height in twentieths of a point, flags, palette colour, weight,
// escapement, underline, family, character set, a reserved byte, then the name as a length byte,
// an 8-bit flag and its characters.
std::string fontRecord(int color, bool bold)
{
    std::string d;
    put16(d, 200);                               // 10 points
    put16(d, bold ? 0x0001 : 0);                 // bold flag (readers look at it), no italic
    put16(d, static_cast<uint16_t>(color));
    // Weight 700 is bold and 400 normal; the flag word above carries the same choice.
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

// Body of an XF record; the used bits mark which attributes of a cell XF override its parent
// style, so a cell XF with font 0, number format 0 and general alignment marks none.
std::string xfRecord(int font, int numFormat, bool style, AlignH align)
{
    std::string d;
    put16(d, static_cast<uint16_t>(font));
    put16(d, static_cast<uint16_t>(numFormat));
    put16(d, style ? 0xFFF5 : 0x0001);           // locked; style XFs have no parent
    d.push_back(static_cast<char>(static_cast<int>(align) | 0x20)); // bottom-aligned
    d.push_back(0);
    d.push_back(0);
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

// Builds the workbook globals substream; the sheet offsets change only values, never sizes, which
// lets save call it once with zeros to learn its size and again with the real offsets.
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
    put16(d, 0);
    record(g, kDateMode, d);
    for (int i = 0; i < 4; ++i)
        record(g, kFont, fontRecord(0x7FFF, false));
    for (const auto& f : fonts_)
        record(g, kFont, fontRecord(f->color, f->bold));
    // Fifteen style XFs come first, then the default cell XF, so the book's own formats are
    // written from index 16 on, in the order of formats_.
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
    // One BOUNDSHEET per sheet, holding the stream offset of that sheet's BOF, its visibility and
    // its name as a length byte, a flag (0 for 8-bit, 1 for UTF-16) and the characters.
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
    // EXTSST buckets hold at least 8 strings and number at most 128: 1000 strings give
    // (1000+127)/128 = 8 per bucket, 5000 strings give 40 per bucket and 125 buckets.
    const size_t perBucket = std::max<size_t>(8, (count + 127) / 128);
    std::vector<std::pair<uint32_t, uint16_t>> buckets;
    // recStart is where the current SST or CONTINUE header begins, so closeRecord can patch its
    // length once the data is in.
    size_t recStart = g.size();
    put16(g, kSst);
    put16(g, 0);
    // sstTotal_ goes in as the first count and the number of distinct strings as the second.
    put32(g, sstTotal_);
    put32(g, static_cast<uint32_t>(count));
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
        // A string's 3-byte header and at least its first character must fit in the current
        // record, else a CONTINUE begins before it; an empty string needs only the 3 bytes.
        if (kMaxRecordData - dataLen() < 3 + (s.empty() ? 0 : charSize))
            newContinue();
        // The globals are written at the start of the stream, so a position in g is also the
        // bucket string's stream offset; the second value is its offset inside the current record.
        if (i % perBucket == 0)
            buckets.emplace_back(static_cast<uint32_t>(g.size()),
                                 static_cast<uint16_t>(g.size() - recStart));
        put16(g, static_cast<uint16_t>(s.size()));
        g.push_back(small ? 0 : 1);
        size_t done = 0;
        while (done < s.size()) {
            // When no whole character fits (for example 1 byte left with UTF-16 text) a CONTINUE
            // is opened, and its first byte repeats the compression flag before the characters go
            // on.
            size_t fit = (kMaxRecordData - dataLen()) / charSize;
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
    // Closes the last SST or CONTINUE record, whose length has not been patched yet.
    closeRecord();
    d.clear();
    // EXTSST: strings per bucket, then 8 bytes per bucket (offset, in-record offset, reserved).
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

// A worksheet's BOF and DIMENSIONS; the last row and column are stored one past the used range,
// and a sheet with no cells (maxRow below zero) gets all zeros.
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

// WINDOW2 with grid, headers and zeros shown; only the first sheet also has the selected and
// active bits.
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

bool XlsBook::save(const std::filesystem::path& path)
{
    error_.clear();  // the text of this save, not of an earlier call
    if (!writable())
        return false;
    if (sheets_.empty()) {
        error_ = "the book has no sheet";
        return false;
    }
    for (const auto& s : sheets_) {
        // Each scratch file is flushed before its bytes are counted on and read back; the cause
        // reported is the first failed write's errno, or else the flush's.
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
    // A probe with zero offsets gives the globals' size, which is where the first sheet begins.
    const std::string probe = globals(offsets);
    uint64_t pos = probe.size();
    std::vector<std::string> heads, tails;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        // Each sheet's start must fit in the 32-bit offset field of its BOUNDSHEET record.
        if (pos > UINT32_MAX) {
            error_ = "the book is too large for the XLS format";
            return false;
        }
        offsets[i] = static_cast<uint32_t>(pos);
        heads.push_back(sheetHead(*sheets_[i]));
        tails.push_back(sheetTail(i == 0));
        // A sheet occupies its head, its spilled cell records and its tail, in that order, which
        // is also the order they are written below.
        pos += heads.back().size() + sheets_[i]->spillBytes + tails.back().size();
    }
    // The whole stream, with 64 KiB to spare, must stay within the 32-bit range as well.
    if (pos > UINT32_MAX - 65536) {
        error_ = "the book is too large for the XLS format";
        return false;
    }
    const std::string g = globals(offsets);
    // A stream shorter than kMinStream is padded with zeros up to it further down, and the
    // compound-file layout is planned for the padded size.
    const uint64_t streamSize = std::max<uint64_t>(pos, kMinStream);
    const cfb::Layout layout = cfb::planSingleStream(streamSize);

    // The book is written to a file beside the target and only renamed over it after every write
    // and the close succeed, so a failed save discards that file instead.
    FileBeside out;
    FILE* f = out.open(path) ? out.stream() : nullptr;
    if (!f) {
        const int cause = errno;
        const std::filesystem::path dir = path.parent_path();
        error_ = "cannot create a file in " + (dir.empty() ? std::string(".") : dir.string()) + ": "
                 + std::strerror(cause);
        errno = cause;
        return false;
    }
    bool good = cfb::writeHeader(f, layout) && std::fwrite(g.data(), 1, g.size(), f) == g.size();
    std::vector<char> buffer(1 << 20);
    for (size_t i = 0; good && i < sheets_.size(); ++i) {
        XlsSheet& s = *sheets_[i];
        good = std::fwrite(heads[i].data(), 1, heads[i].size(), f) == heads[i].size();
        // The scratch file is rewound for the copy and put back at its end afterwards, so later
        // appends still land after the existing records.
        good = good && std::fseek(s.spill(), 0, SEEK_SET) == 0;
        uint64_t left = s.spillBytes;
        while (good && left > 0) {
            const size_t n = std::fread(buffer.data(), 1, std::min<uint64_t>(buffer.size(), left), s.spill());
            // A read of zero bytes before spillBytes are copied ends the copy as a failure instead
            // of looping.
            good = n > 0 && std::fwrite(buffer.data(), 1, n, f) == n;
            left -= n;
        }
        good = good && std::fseek(s.spill(), 0, SEEK_END) == 0;
        good = good && std::fwrite(tails[i].data(), 1, tails[i].size(), f) == tails[i].size();
    }
    // pos < streamSize only when the book is smaller than kMinStream; the zeros make the written
    // stream as long as the planned layout says.
    if (good && pos < streamSize) {
        const std::string pad(streamSize - pos, '\0');
        good = std::fwrite(pad.data(), 1, pad.size(), f) == pad.size();
    }
    good = good && cfb::writeTail(f, layout, u"Workbook");
    // A failed close counts like a failed write: the file beside the target is discarded and errno
    // keeps the cause for the caller.
    if (!good || !out.close(true)) {
        const int cause = errno;
        error_ = "cannot write " + out.tempPath().string() + ": " + std::strerror(cause);
        out.discard();
        errno = cause;
        return false;
    }
    if (!out.rename()) {
        const int cause = errno;
        error_ = "cannot replace " + path.string() + ": " + std::strerror(cause);
        out.discard();
        errno = cause;
        return false;
    }
    return true;
}

} // namespace tabulon::platform::xls

namespace tabulon::platform {

// The factory hands out a new, empty XLS book as the generic Book interface.
BookPtr createXlsBook()
{
    return std::make_unique<xls::XlsBook>();
}

} // namespace tabulon::platform

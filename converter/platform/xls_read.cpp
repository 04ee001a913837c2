// Reading an XLS book: the compound file's "Workbook" stream is walked record by
// record; one sheet at a time keeps its cells in memory.
#include "platform/xls_book_internal.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace tabulon::platform::xls {

// ---------------------------------------------------------------- reading

// Record walker over a BIFF stream.
struct Rec {
    uint16_t type = 0;
    // Points into the stream vector and stays valid only while that vector is unchanged.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0; // of the header
};

// Reads the 4-byte header (type, data length) at offset. Returns false when the header or its data
// would run past the stream end, so walks stop at the first truncated record.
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
    // Gathers the record's data and that of every CONTINUE record directly after it as segments
    // pointing into s, which must outlive the reader.
    ContinuedReader(const std::vector<uint8_t>& s, const Rec& first)
    {
        segments_.push_back({first.data, first.size});
        size_t next = first.offset + 4 + first.size;
        Rec r;
        while (recordAt(s, next, &r) && r.type == kContinue) {
            segments_.push_back({r.data, r.size});
            next += 4 + r.size;
        }
    }
    // Takes n bytes, crossing segment boundaries as if the segments were adjacent; a null out
    // skips them. Returns false when the segments run out, after taking whatever was there.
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
        uint16_t cch = 0;
        uint8_t flags = 0;
        if (!u16(&cch) || !bytes(1, &flags))
            return false;
        // Flag bit 0 marks 16-bit characters, 0x08 a run count and 0x04 an extension size that
        // follow the header; the runs and extension are skipped after the characters.
        uint16_t runs = 0;
        uint32_t ext = 0;
        if ((flags & 0x08) && !u16(&runs))
            return false;
        if ((flags & 0x04) && !u32(&ext))
            return false;
        bool wide = flags & 1;
        out->clear();
        out->reserve(cch);
        while (out->size() < cch) {
            // Only the character loop checks for a boundary; the header fields are read straight
            // across it. For example, with 5 compressed characters and 2 left in the first record,
            // those 2 are read as bytes, then the next record's flag byte 0x01 makes the other 3
            // 16-bit.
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
        // Formatting runs take 4 bytes each; both they and the extension bytes are skipped.
        return bytes(size_t{runs} * 4, nullptr) && bytes(ext, nullptr);
    }

private:
    std::vector<std::pair<const uint8_t*, size_t>> segments_;
    // Current segment and the read position within it.
    size_t seg_ = 0;
    size_t pos_ = 0;
};

bool XlsBook::parseGlobals()
{
    Rec r;
    if (!recordAt(stream_, 0, &r) || r.type != kBof || r.size < 4) {
        error_ = "the workbook stream does not begin with a BOF record";
        return false;
    }
    if (get16(r.data) != 0x0600) {
        error_ = "only XLS books of Excel 97 and later (BIFF8) are supported";
        return false;
    }
    // Walk the globals from just after the BOF up to their EOF; CONTINUE records that
    // ContinuedReader already consumed fall to default and are ignored here.
    size_t off = 4 + r.size;
    bool sawEof = false;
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
            // Only worksheets become sheets. The name's length is byte 6, its width flag is byte
            // 7, and its characters start at byte 8, stopping early if they would pass the record
            // end.
            if (r.size >= 8 && r.data[5] == 0 /* worksheet */) {
                const uint8_t cch = r.data[6];
                const bool wide = r.data[7] & 1;
                std::u16string name;
                for (size_t i = 0; i < cch && 8 + (i + 1) * (wide ? 2 : 1) <= r.size; ++i)
                    name.push_back(wide ? get16(r.data + 8 + 2 * i) : r.data[8 + i]);
                auto sheet = std::make_unique<XlsSheet>(this, fromUtf16(name));
                // The first four bytes give the sheet's BOF position in the stream, where
                // ensureParsed starts.
                sheet->offset = get32(r.data);
                sheets_.push_back(std::move(sheet));
            }
            break;
        case kSst: {
            // The table may run on into CONTINUE records, and a single string may be split between
            // them.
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
            sst_.reserve(unique);
            std::u16string s;
            // Any string that cannot be read fails the whole load.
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
        // Records past the globals' EOF belong to the sheets.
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
    // Earlier contents are released first, so a failed load leaves the book empty.
    release();
    error_.clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error_ = "cannot open " + path.string();
        return false;
    }
    const std::streamoff size = in.tellg();
    // Files over 2 << 30 bytes (2 GiB) are refused; with ios::ate the open position already gives
    // the size.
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
    if (!cfb::readStream(file, u"Workbook", &stream_, &why)) {
        error_ = why + " (" + path.string() + ")";
        stream_.clear();
        return false;
    }
    // Only the extracted stream is kept; the file bytes are freed before parsing.
    file.clear();
    file.shrink_to_fit();
    loaded_ = true;
    // A book with no worksheet also fails, with its own message when parseGlobals set none.
    if (!parseGlobals() || sheets_.empty()) {
        if (error_.empty())
            error_ = "no worksheet in " + path.string();
        // error_ is saved and restored around release(), so the message survives whatever
        // release() resets.
        const std::string keep = error_;
        release();
        error_ = keep;
        return false;
    }
    return true;
}

bool XlsSheet::ensureParsed()
{
    // Parsing happens once per sheet until dropCells resets parsed_.
    if (parsed_)
        return true;
    if (!book_->loaded())
        return false;
    // Tell the book first: it drops the cells of any other parsed sheet before these are built.
    book_->parsing(this);
    const std::vector<uint8_t>& s = book_->stream();
    Rec r;
    size_t off = offset;
    // A missing or wrong BOF at offset records an error on the book but still yields an empty,
    // parsed sheet rather than failing reads.
    if (!recordAt(s, off, &r) || r.type != kBof) {
        book_->setError("damaged sheet");
        parsed_ = true; // an empty sheet
        return true;
    }
    off += 4 + r.size;
    cells_.clear();
    texts_.clear();
    // Nesting depth of BOF/EOF pairs inside the sheet; records inside them are skipped.
    int depth = 0;
    // The format's grid is 65536 x 256: more cell records than that is a damaged file.
    constexpr size_t kMaxCells = size_t{kMaxRows} * kMaxCols;
    // Cells past the grid's columns, or beyond 65536 * 256 = 16777216 records, are dropped without
    // notice.
    auto add = [&](uint32_t row, uint16_t col, CellType type, double number, int64_t text, bool formula) {
        if (col >= kMaxCols || cells_.size() >= kMaxCells)
            return;
        cells_.push_back(RCell{col, static_cast<uint8_t>(type), static_cast<uint8_t>(formula), row, number, text});
    };
    // Stores text in the sheet's own list and returns its code: the first text gives -1, which
    // readStr maps back to index 0.
    auto ownText = [&](std::u16string u) {
        texts_.push_back(fromUtf16(u));
        return -static_cast<int64_t>(texts_.size());
    };
    // Every cell record starts with 16-bit row and column; the size checks below keep each field
    // read within the record.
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
        case kNumber:
            if (r.size >= 14)
                add(get16(d), get16(d + 2), CellType::Number, getDouble(d + 6), INT64_MIN, false);
            break;
        case kRk:
            if (r.size >= 10)
                add(get16(d), get16(d + 2), CellType::Number, rkValue(get32(d + 6)), INT64_MIN, false);
            break;
        case kMulRk:
            // After 4 bytes of row and first column come 6-byte entries (2 bytes, then the RK
            // value) and 2 trailing bytes. A 24-byte record therefore holds (24 - 6) / 6 = 3
            // cells, in columns first to first + 2.
            if (r.size >= 6) {
                const uint16_t row = get16(d);
                const uint16_t first = get16(d + 2);
                const size_t n = (r.size - 6) / 6;
                for (size_t i = 0; i < n; ++i)
                    add(row, static_cast<uint16_t>(first + i), CellType::Number,
                        rkValue(get32(d + 4 + 6 * i + 2)), INT64_MIN, false);
            }
            break;
        case kLabelSst:
            // The 32-bit index at byte 6 is stored as is, so it names a shared string; readStr
            // returns empty if it falls outside the table.
            if (r.size >= 10)
                add(get16(d), get16(d + 2), CellType::String, 0, get32(d + 6), false);
            break;
        case kLabel:
        case kRString:
            if (r.size >= 8) {
                ContinuedReader in(s, r);
                std::u16string u;
                // Skip row, column and the 2 bytes after them to reach the string.
                in.bytes(6, nullptr);
                in.string(&u); // a cut-short text keeps what was read
                add(get16(d), get16(d + 2), CellType::String, 0, ownText(u), false);
            }
            break;
        case kBoolErr:
            // Byte 7 chooses error over boolean, and byte 6 is the value kept in number; readNum
            // still gives 0 for errors.
            if (r.size >= 8)
                add(get16(d), get16(d + 2), d[7] ? CellType::Error : CellType::Boolean, d[6], INT64_MIN,
                    false);
            break;
        case kBlank:
            if (r.size >= 6)
                add(get16(d), get16(d + 2), CellType::Blank, 0, INT64_MIN, false);
            break;
        case kMulBlank:
            // Like MULRK but with 2-byte entries: a 12-byte record gives 3 blanks.
            if (r.size >= 6) {
                const uint16_t row = get16(d);
                const uint16_t first = get16(d + 2);
                const size_t n = (r.size - 6) / 2;
                for (size_t i = 0; i < n; ++i)
                    add(row, static_cast<uint16_t>(first + i), CellType::Blank, 0, INT64_MIN, false);
            }
            break;
        case kFormula:
            if (r.size >= 20) {
                const uint32_t row = get16(d);
                const uint16_t col = get16(d + 2);
                // The 8-byte result at byte 6 is a double unless its last two bytes are 0xFFFF.
                // Otherwise byte 6 names the kind: 0 is text, 1 is a boolean with its value at
                // byte 8, 2 is an error, and any other kind becomes empty text.
                if (get16(d + 12) != 0xFFFF) {
                    add(row, col, CellType::Number, getDouble(d + 6), INT64_MIN, true);
                } else if (d[6] == 0) {
                    // The text result follows in a STRING record.
                    std::u16string u;
                    Rec next;
                    // Search ahead without moving off. Only the listed record types are skipped,
                    // so any other record before the STRING leaves the text empty. The main loop
                    // later meets the STRING record itself and ignores it.
                    size_t at = off;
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
                    add(row, col, CellType::String, 0, ownText({}), true);
                }
            }
            break;
        default:
            break;
        }
    }
    // Stable sorting keeps file order among records for the same cell, which the pass below relies
    // on to keep the last one.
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
    // Rows come out in order, so the row bounds are the ends of the vector, but columns need a
    // scan. Cells at (0, 5) and (3, 1) give rows 0 to 4 and columns 1 to 6, the ends being
    // exclusive.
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
    if (row < 0 || col < 0 || !ensureParsed())
        return nullptr;
    // lower_bound needs cells_ sorted by row then column, as ensureParsed leaves it.
    const auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<int, int>(row, col),
                                     [](const RCell& c, const std::pair<int, int>& k) {
                                         return static_cast<int>(c.row) != k.first
                                                    ? static_cast<int>(c.row) < k.first
                                                    : c.col < k.second;
                                     });
    // The pointer refers into cells_ and stays valid only until this sheet's cells are dropped.
    return it != cells_.end() && static_cast<int>(it->row) == row && it->col == col ? &*it : nullptr;
}

std::wstring XlsSheet::readStr(int row, int col)
{
    const RCell* c = cell(row, col);
    if (!c || c->type != static_cast<uint8_t>(CellType::String))
        return {};
    // There are three encodings: a non-negative value is a shared-string index, INT64_MIN means no
    // text, and any other negative value is -(index + 1) in texts_.
    if (c->text >= 0) {
        const std::u16string* s = book_->sharedText(c->text);
        return s ? fromUtf16(*s) : std::wstring();
    }
    if (c->text == INT64_MIN)
        return {};
    const auto own = static_cast<size_t>(-c->text - 1);
    return own < texts_.size() ? texts_[own] : std::wstring();
}

} // namespace tabulon::platform::xls

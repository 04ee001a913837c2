// Reading an XLSX book: the sheet XML is streamed out of the zip one row at a time
// (minizip + pugixml), so memory does not grow with the sheet.
#include "platform/xlsx_book_internal.h"
#include "platform/c_numbers.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon::platform::xlsx {

// Drops a namespace prefix: "x:row" gives "row", a name without a colon comes back whole.
std::string_view localName(const char* name)
{
    std::string_view n(name);
    const size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns the first element child with that local name, or pugixml's empty node, whose attributes
// and text read as empty strings.
pugi::xml_node childByLocal(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && localName(c.name()) == name)
            return c;
    }
    return {};
}

// Text of every <t> under the node, leaving out phonetic runs.
void collectText(pugi::xml_node node, std::string& out)
{
    // Only direct <t> children and the <t> inside <r> runs are taken, so <rPh> phonetic runs and
    // other children add nothing.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const std::string_view n = localName(c.name());
        if (n == "t")
            out += c.text().get();
        else if (n == "r")
            collectText(c, out);
    }
}

// "B12" -> column 1, row 11.
bool parseCellRef(const char* ref, int* row, int* col)
{
    // Letters are read as a base-26 number where A is 1: "AA" gives 27, column 26; letter case is
    // ignored, and a value past 2^20 is rejected before it can overflow.
    int c = 0;
    const char* p = ref;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        c = c * 26 + ((*p | 0x20) - 'a' + 1);
        if (c > 1 << 20)
            return false;
        ++p;
    }
    if (c == 0)
        return false;
    *col = c - 1;
    // With row null only the letters are read and whatever follows them is not checked.
    if (row) {
        long r = 0;
        if (*p < '0' || *p > '9')
            return false;
        while (*p >= '0' && *p <= '9') {
            r = r * 10 + (*p - '0');
            // Numbers past INT_MAX/2 are refused so the row cannot overflow an int.
            if (r > INT_MAX / 2)
                return false;
            ++p;
        }
        // References count rows from 1, so a row of 0 is no reference.
        if (r == 0)
            return false;
        *row = static_cast<int>(r - 1);
    }
    return true;
}

namespace {

// A cell's number text, read with a point whatever the locale: true only when the
// whole text, blanks around it left aside, is one finite number ("45360abc", "4,5E4",
// "nan", "inf" and "1e999" are none).
bool parseWholeNumber(std::string_view text, double* value)
{
    // Trailing blanks are trimmed here; the parser must then consume every remaining byte, which
    // is how "45360abc" is refused.
    const size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos)
        return false;
    text = text.substr(0, end + 1);
    size_t used = 0;
    double v = 0;
    if (!parse_decimal(text, &v, &used) || used != text.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Blank characters only (or nothing).
bool isBlankText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A run of 1 to maxDigits decimal digits at p: its value, p moved past it.
bool readDigits(std::string_view text, size_t* p, size_t maxDigits, int* value)
{
    const size_t start = *p;
    int v = 0;
    // Reading stops after maxDigits; a digit still following then makes the field too long, so
    // "12345" with four digits allowed is false.
    while (*p < text.size() && *p - start < maxDigits && text[*p] >= '0' && text[*p] <= '9')
        v = v * 10 + (text[(*p)++] - '0');
    if (*p == start || (*p < text.size() && text[*p] >= '0' && text[*p] <= '9'))
        return false;
    *value = v;
    return true;
}

int daysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap years: 2000 is leap, 1900 is not, so "1900-02-29" is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "hh[:mm[:ss[.fff]]]" from p to the end of text, every field within its range.
// A time alone (withDate false) needs all three fields.
bool parseIsoTime(std::string_view text, size_t p, bool withDate, int* h, int* mi, double* s)
{
    if (!readDigits(text, &p, 2, h) || *h > 23)
        return false;
    int fields = 1;
    if (p < text.size() && text[p] == ':') {
        ++p;
        if (!readDigits(text, &p, 2, mi) || *mi > 59)
            return false;
        ++fields;
        if (p < text.size() && text[p] == ':') {
            ++p;
            int whole = 0;
            if (!readDigits(text, &p, 2, &whole) || whole > 59)
                return false;
            double fraction = 0;
            if (p < text.size() && text[p] == '.') {
                const size_t start = ++p;
                // Any number of fraction digits is accepted; "30.5" gives 30 whole and 0.5
                // fraction.
                for (double scale = 0.1; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, scale /= 10)
                    fraction += (text[p] - '0') * scale;
                if (p == start)
                    return false;
            }
            *s = whole + fraction;
            ++fields;
        }
    }
    // A zone is allowed only after a date; a time alone must end right after its last field.
    if (withDate && p < text.size()) {
        // A zone designator ("Z", "+01:00") is passed over: the cell's wall clock is kept.
        if (text[p] == 'Z') {
            ++p;
        } else if (text[p] == '+' || text[p] == '-') {
            int zh = 0, zm = 0;
            ++p;
            if (!readDigits(text, &p, 2, &zh) || zh > 23)
                return false;
            if (p < text.size() && text[p] == ':')
                ++p;
            // The zone's minutes are optional: "+01" and "+01:00" both pass, while "+01:7x" fails.
            if (p < text.size() && !(readDigits(text, &p, 2, &zm) && zm <= 59))
                return false;
        }
    }
    // A time alone needs all three fields, so "13:45" alone is no time, while "2024-03-05T13" is a
    // date with an hour.
    return p == text.size() && (withDate || fields == 3);
}

// An ISO 8601 date ("2024-03-05", "2024-03-05T13:45:30.5") or time of the day
// ("13:45:30.5"), blanks around it allowed. False for any other text and for fields
// that name no date or time ("2024-13-45", "T25:61"): such a text is no date, never
// carried over into another one.
bool parseIsoDateTime(std::string_view text, int* y, int* mo, int* d, int* h, int* mi, double* s)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return false;
    // Blanks are trimmed at both ends before the fields are read.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
    *y = *mo = *d = *h = *mi = 0;
    *s = 0;
    size_t p = 0;
    // A '-' at index 4 marks the date form, so the year has exactly four digits.
    if (text.size() > 4 && text[4] == '-') {
        if (!readDigits(text, &p, 4, y) || p != 4 || *y < 1)
            return false;
        ++p;
        // The month must be 1 to 12 and be followed by a '-'.
        if (!readDigits(text, &p, 2, mo) || *mo < 1 || *mo > 12 || p >= text.size() || text[p] != '-')
            return false;
        ++p;
        // The day is checked against its month: "2023-02-29" and "2024-04-31" are refused.
        if (!readDigits(text, &p, 2, d) || *d < 1 || *d > daysInMonth(*y, *mo))
            return false;
        if (p == text.size())
            return true;
        if (text[p] != 'T')
            return false;
        return parseIsoTime(text, p + 1, true, h, mi, s);
    }
    return parseIsoTime(text, 0, false, h, mi, s);
}

} // namespace

// Pulls one named element after the other out of a zip entry without holding the
// whole entry: the bytes are read in blocks and each element is parsed on its own.
class ElementStream {
public:
    // root: the local name of the entry's root element, whose closing tag must end
    // the entry (a cut-short part is damaged).
    ElementStream(unzFile zip, std::string entry, std::string element, std::string root)
        : zip_(zip), entry_(std::move(entry)), element_(std::move(element)), root_(std::move(root))
    {
    }
    ~ElementStream() { close(); }

    // Reopening resets the buffer and the scan state, so the stream starts again from the entry's
    // first byte.
    bool open()
    {
        close();
        buffer_.clear();
        start_ = 0;
        eof_ = false;
        pending_ = false;
        // The entry is located case-sensitively and becomes the zip handle's current file, which
        // is why only one stream can read a zip at a time.
        if (unzLocateFile(zip_, entry_.c_str(), 1) != UNZ_OK)
            return false;
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            return false;
        open_ = true;
        return true;
    }

    void close()
    {
        if (open_) {
            unzCloseCurrentFile(zip_);
            open_ = false;
        }
    }

    // Next element as its own XML text; false at the end; error() tells damage.
    bool next(std::string_view* xml)
    {
        // The view returned points into buffer_ and stays valid only until the next call, which
        // may compact or grow the buffer.
        for (;;) {
            const size_t begin = findStart(start_);
            if (begin != std::string::npos) {
                const size_t end = findEnd(begin);
                if (end != std::string::npos) {
                    *xml = std::string_view(buffer_).substr(begin, end - begin);
                    start_ = end;
                    return true;
                }
                // The incomplete element is moved to the start of the buffer, which is where
                // findEnd expects to resume its saved search.
                compact(begin);
            } else {
                // Keep a tail that may hold the start of a tag.
                compact(std::max(start_, buffer_.size() > 64 ? buffer_.size() - 64 : size_t{0}));
            }
            // At the end of the entry its root's closing tag must be the last thing in it, else
            // the entry counts as damaged.
            if (eof_) {
                checkEnd();
                return false;
            }
            if (!fill())
                return false;
        }
    }

    bool damaged() const { return damaged_; }

private:
    // For root "worksheet" the last non-blank bytes must be "</worksheet>" or
    // "</prefix:worksheet>".
    void checkEnd()
    {
        size_t end = buffer_.size();
        while (end > 0 && std::isspace(static_cast<unsigned char>(buffer_[end - 1])))
            --end;
        const std::string tag = root_ + ">";
        const size_t open = end >= tag.size() ? buffer_.rfind('<', end - 1) : std::string::npos;
        bool closed = end >= tag.size() && buffer_.compare(end - tag.size(), tag.size(), tag) == 0
                      && open != std::string::npos && open + 1 < end && buffer_[open + 1] == '/';
        if (closed) {
            // "</root>" or "</prefix:root>".
            const std::string_view name(buffer_.data() + open + 2, end - open - 3);
            const size_t colon = name.find(':');
            closed = (colon == std::string_view::npos ? name : name.substr(colon + 1)) == root_;
        }
        if (!closed)
            damaged_ = true;
    }

    void compact(size_t from)
    {
        if (from > 0) {
            buffer_.erase(0, from);
        }
        start_ = 0;
    }

    bool fill()
    {
        // The buffer holds at most one element plus a block; past kMaxElement the element is taken
        // as damage instead of growing memory further.
        if (buffer_.size() > kMaxElement) {
            damaged_ = true; // one element larger than any sane row
            return false;
        }
        char block[1 << 16];
        const int n = unzReadCurrentFile(zip_, block, sizeof block);
        if (n < 0) {
            damaged_ = true;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return true;
        }
        buffer_.append(block, static_cast<size_t>(n));
        return true;
    }

    bool isNameEnd(char c) const { return c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\r' || c == '\n'; }

    // Position of "<name" or "<prefix:name" at or after pos.
    size_t findStart(size_t pos) const
    {
        // Tags of other names are skipped; a closing tag never matches because its name begins
        // with '/', and "<rowBreaks" is not "<row".
        for (;;) {
            pos = buffer_.find('<', pos);
            if (pos == std::string::npos)
                return pos;
            size_t p = pos + 1;
            size_t q = p;
            while (q < buffer_.size() && !isNameEnd(buffer_[q]))
                ++q;
            // A name still running at the buffer's end may be the element's, so the search waits
            // for more bytes.
            if (q >= buffer_.size())
                return std::string::npos; // tag name not complete yet
            std::string_view name(buffer_.data() + p, q - p);
            const size_t colon = name.find(':');
            if (colon != std::string_view::npos)
                name = name.substr(colon + 1);
            if (name == element_)
                return pos;
            pos = q;
        }
    }

    // Position after the element that starts at begin, or npos when incomplete.
    // An element that arrives over many blocks is scanned once: the search goes on
    // where the last look at it stopped (it then lies at the start of the buffer).
    size_t findEnd(size_t begin)
    {
        // The first '>' after the start ends the start tag; a '/' before it makes the element
        // self-closing, as in <row r="3"/>, else the matching closing tag is searched for.
        constexpr size_t npos = std::string::npos;
        size_t close = npos;
        size_t pos = begin;
        if (pending_ && begin == 0) {
            close = pendingClose_;
            pos = pendingScan_;
        }
        pending_ = false;
        auto incomplete = [&](size_t closeAt, size_t scanFrom) {
            pending_ = true;
            // Positions are saved relative to the element's start, which compact moves to 0, so
            // they apply again only when begin is 0.
            pendingClose_ = closeAt == npos ? npos : closeAt - begin;
            pendingScan_ = scanFrom - begin;
            return npos;
        };
        if (close == npos) {
            close = buffer_.find('>', pos);
            if (close == npos)
                return incomplete(npos, buffer_.size());
            if (buffer_[close - 1] == '/')
                return close + 1;
            pos = close;
        }
        for (;;) {
            pos = buffer_.find("</", pos);
            // The last byte is searched again next time, since a '<' there may be the first half
            // of "</".
            if (pos == npos) // a "<" at the very end may begin the closing tag
                return incomplete(close, std::max(close, buffer_.size() - 1));
            size_t q = pos + 2;
            while (q < buffer_.size() && !isNameEnd(buffer_[q]))
                ++q;
            if (q >= buffer_.size())
                return incomplete(close, pos);
            std::string_view name(buffer_.data() + pos + 2, q - pos - 2);
            const size_t colon = name.find(':');
            if (colon != std::string_view::npos)
                name = name.substr(colon + 1);
            if (name == element_) {
                const size_t gt = buffer_.find('>', q);
                return gt == npos ? incomplete(close, pos) : gt + 1;
            }
            pos = q;
        }
    }

    static constexpr size_t kMaxElement = 256u << 20;

    unzFile zip_;
    std::string entry_;
    std::string element_;
    std::string root_;
    std::string buffer_;
    size_t start_ = 0;
    bool open_ = false;
    bool eof_ = false;
    bool damaged_ = false;
    // Where the search for the end of an incomplete element goes on (from its start).
    bool pending_ = false;
    size_t pendingClose_ = 0;
    size_t pendingScan_ = 0;
};

XlsxSheet::XlsxSheet(XlsxBook* book, std::wstring name) : book_(book), name_(std::move(name)) {}

// The stream is closed first, then the book forgets this sheet so it never drops a stream of a
// destroyed sheet.
XlsxSheet::~XlsxSheet()
{
    stream_.reset();
    book_->forgetReader(this);
}

// Called by the book when another sheet takes the zip; this sheet's next lookup starts again from
// the sheet's first row.
void XlsxSheet::dropStream()
{
    stream_.reset();
}

// Takes the zip from whichever sheet held it and streams the sheet's <row> elements afresh, with
// the row window emptied.
bool XlsxSheet::restart()
{
    book_->takeZip(this);
    stream_ = std::make_unique<ElementStream>(book_->zip(), entry, "row", "worksheet");
    havePending_ = false;
    atEnd_ = false;
    lastConsumed_ = -1;
    previousRowNumber_ = -1;
    return stream_->open();
}

bool XlsxSheet::readNextRow(XRow* row)
{
    std::string_view xml;
    if (!stream_ || !stream_->next(&xml))
        return false;
    const pugi::xml_parse_result parsed =
        doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        book_->setError("damaged sheet XML in " + entry + ": " + parsed.description());
        return false;
    }
    const pugi::xml_node r = doc_.first_child();
    const char* rAttr = r.attribute("r").value();
    // A row without an r attribute follows the previous one, so the first such row is row 0.
    int number = previousRowNumber_ + 1;
    if (*rAttr) {
        char* end = nullptr;
        const long v = std::strtol(rAttr, &end, 10);
        // Non-numeric text converts to 0 and is refused like any number outside 1 to kMaxXlsxRows.
        if (v < 1 || v > kMaxXlsxRows) {
            book_->setError("row number out of range in " + entry);
            return false;
        }
        number = static_cast<int>(v - 1);
    }
    previousRowNumber_ = number;
    row->row = number;
    row->cells.clear();
    int col = -1;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || localName(c.name()) != "c")
            continue;
        const char* ref = c.attribute("r").value();
        // A cell without a reference follows the previous cell; a bad reference or a column past
        // the grid skips the cell and leaves the running column where it was.
        int cc = col + 1;
        if ((*ref && !parseCellRef(ref, nullptr, &cc)) || cc >= kMaxXlsxCols)
            continue;
        col = cc;
        XCell cell;
        cell.col = cc;
        const std::string_view t = c.attribute("t").value();
        const pugi::xml_node v = childByLocal(c, "v");
        cell.formula = static_cast<bool>(childByLocal(c, "f"));
        if (t == "s") {
            cell.type = CellType::String;
            // A shared index that is negative or past the table leaves a string cell with empty
            // text.
            const long idx = std::strtol(v.text().get(), nullptr, 10);
            const std::wstring* s = idx >= 0 ? book_->sharedString(static_cast<size_t>(idx)) : nullptr;
            if (s)
                cell.text = *s;
        } else if (t == "inlineStr") {
            cell.type = CellType::String;
            std::string text;
            collectText(childByLocal(c, "is"), text);
            cell.text = fromUtf8(text);
        } else if (t == "str") {
            cell.type = CellType::String;
            cell.text = fromUtf8(v.text().get());
        } else if (t == "b") {
            cell.type = CellType::Boolean;
            if (!parseWholeNumber(v.text().get(), &cell.number))
                cell.number = 0;
        } else if (t == "e") {
            cell.type = CellType::Error;
        } else if (t == "d") {
            // ISO 8601 date text: already a calendar date, so it becomes the serial of
            // that day in the book's own date system.
            int y = 0, mo = 0, d = 0, h = 0, mi = 0;
            double s = 0;
            const char* text = v.text().get();
            if (parseIsoDateTime(text, &y, &mo, &d, &h, &mi, &s)) {
                cell.type = CellType::Number;
                const double whole = std::floor(s);
                // The seconds split into whole and milliseconds: 30.5 gives 30 and 500.
                cell.number = book_->datePack(y, mo, d, h, mi, static_cast<int>(whole),
                                              static_cast<int>(std::lround((s - whole) * 1000)));
            } else {
                cell.type = CellType::String;
                cell.text = fromUtf8(text);
            }
        } else if (v) {
            // A number cell whose text is not wholly a number keeps that text as text.
            const char* text = v.text().get();
            // Number text that does not parse wholly is kept as a string ("45360abc"), and blank
            // text makes a blank cell.
            if (parseWholeNumber(text, &cell.number)) {
                cell.type = CellType::Number;
            } else if (isBlankText(text)) {
                cell.type = CellType::Blank;
            } else {
                cell.type = CellType::String;
                cell.text = fromUtf8(text);
            }
        } else {
            cell.type = CellType::Blank;
        }
        row->cells.push_back(std::move(cell));
    }
    // cell() looks columns up by binary search, so cells written out of order are sorted first.
    std::sort(row->cells.begin(), row->cells.end(),
              [](const XCell& a, const XCell& b) { return a.col < b.col; });
    return true;
}

// One full pass over the sheet; rows with no cells do not count towards the used range.
bool XlsxSheet::scanRange()
{
    if (!restart()) {
        book_->setError("missing sheet " + entry);
        return false;
    }
    int fr = INT_MAX, lr = -1, fc = INT_MAX, lc = -1;
    XRow row;
    while (readNextRow(&row)) {
        if (row.cells.empty())
            continue;
        fr = std::min(fr, row.row);
        lr = std::max(lr, row.row);
        fc = std::min(fc, row.cells.front().col);
        lc = std::max(lc, row.cells.back().col);
    }
    // readNextRow reports parse failures through setError, so a message other than "ok" after the
    // loop means a row was damaged.
    const bool damaged = stream_->damaged() || book_->errorMessage() != "ok";
    stream_.reset();
    if (damaged) {
        if (book_->errorMessage() == "ok")
            book_->setError("damaged sheet " + entry);
        return false;
    }
    // The last row and column are stored one past the range; a sheet without cells keeps its
    // fields at zero.
    if (lr >= 0) {
        rangeFirstRow = fr;
        rangeLastRow = lr + 1;
        rangeFirstCol = fc;
        rangeLastCol = lc + 1;
    }
    return true;
}

// pending_ holds the last row read, and all rows up to lastConsumed_ are passed; asking rows in
// ascending order streams the sheet once, while asking row 5 after row 7 restarts it from the top.
const XCell* XlsxSheet::cell(int row, int col)
{
    if (entry.empty() || row < 0 || col < 0)
        return nullptr;
    // Rows after lastConsumed_ up to the pending row, or any later row once the stream is at its
    // end, are answered without reading.
    const bool inWindow = stream_ && row > lastConsumed_ && (atEnd_ || (havePending_ && row <= pending_.row));
    if (!inWindow) {
        if (!stream_ || row <= lastConsumed_ || (havePending_ && row < pending_.row)) {
            if (!restart())
                return nullptr;
        }
        // Rows are read until one at or past the asked row turns up; rows skipped on the way
        // become consumed.
        while (!atEnd_ && (!havePending_ || pending_.row < row)) {
            if (havePending_)
                lastConsumed_ = pending_.row;
            if (!readNextRow(&pending_)) {
                havePending_ = false;
                atEnd_ = true;
                break;
            }
            havePending_ = true;
        }
    }
    // A row absent from the XML, or one skipped on the way, yields no cell, which callers see as
    // Empty.
    if (!havePending_ || pending_.row != row)
        return nullptr;
    const auto it = std::lower_bound(pending_.cells.begin(), pending_.cells.end(), col,
                                     [](const XCell& c, int v) { return c.col < v; });
    return it != pending_.cells.end() && it->col == col ? &*it : nullptr;
}

// The whole entry is read in one call, and the read must return every byte; an empty entry counts
// as read.
bool XlsxBook::readWholeEntry(const std::string& entry, std::string* out)
{
    out->clear();
    if (unzLocateFile(zip_, entry.c_str(), 1) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (info.uncompressed_size > (64u << 20))
        return false; // the book's own index parts are small
    if (unzOpenCurrentFile(zip_) != UNZ_OK)
        return false;
    out->resize(static_cast<size_t>(info.uncompressed_size));
    int n = out->empty() ? 0 : unzReadCurrentFile(zip_, out->data(), static_cast<unsigned>(out->size()));
    const bool good = unzCloseCurrentFile(zip_) == UNZ_OK && n == static_cast<int>(out->size());
    return good;
}

// Strings are stored in the order of their <si> elements, which is the index that cells of type
// "s" use.
bool XlsxBook::loadSharedStrings(const std::string& entry)
{
    ElementStream stream(zip_, entry, "si", "sst");
    if (!stream.open())
        return true; // a book without text cells has no shared strings
    pugi::xml_document doc;
    std::string_view xml;
    std::string text;
    while (stream.next(&xml)) {
        if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
            error_ = "damaged shared strings";
            return false;
        }
        text.clear();
        collectText(doc.first_child(), text);
        sst_.push_back(fromUtf8(text));
    }
    if (stream.damaged()) {
        error_ = "damaged shared strings";
        return false;
    }
    return true;
}

// Targets are relative to "xl/" unless they begin with '/'; "worksheets/../worksheets/sheet1.xml"
// gives "xl/worksheets/sheet1.xml", and ".." past the top is dropped.
std::string resolveTarget(const std::string& target)
{
    std::string path = target;
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    else
        path = "xl/" + path;
    // Fold "dir/../".
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

bool XlsxBook::load(const std::filesystem::path& path)
{
    release();
    error_.clear();
    zip_ = unzOpen64(path.c_str());
    if (!zip_) {
        error_ = "cannot open " + path.string() + " as an XLSX book";
        return false;
    }
    // loaded_ is set before the parts are read, and fail releases everything and clears it again.
    loaded_ = true;
    auto fail = [&](const std::string& why) {
        error_ = why;
        release();
        loaded_ = false;
        return false;
    };
    std::string workbookXml, relsXml;
    if (!readWholeEntry("xl/workbook.xml", &workbookXml))
        return fail("no workbook part in " + path.string());
    // The relationships are optional; without them sheets fall back to "xl/worksheets/sheetN.xml"
    // by position.
    readWholeEntry("xl/_rels/workbook.xml.rels", &relsXml);

    std::map<std::string, std::string> targets;
    std::string sharedStrings = "xl/sharedStrings.xml";
    pugi::xml_document rels;
    if (!relsXml.empty() && rels.load_buffer(relsXml.data(), relsXml.size())) {
        for (pugi::xml_node r = rels.first_child().first_child(); r; r = r.next_sibling()) {
            if (localName(r.name()) != "Relationship")
                continue;
            const std::string target = resolveTarget(r.attribute("Target").value());
            const std::string_view type = r.attribute("Type").value();
            // Chart sheets and other kinds hold no cells: only worksheets are read.
            const bool cells = type.empty() || type.ends_with("/worksheet");
            // Non-worksheet targets are stored empty so their sheets are skipped below, while they
            // still count in the index for the fallback names.
            targets[r.attribute("Id").value()] = cells ? target : std::string();
            if (type.size() >= 14 && type.substr(type.size() - 14) == "/sharedStrings")
                sharedStrings = target;
        }
    }

    pugi::xml_document wbDoc;
    if (!wbDoc.load_buffer(workbookXml.data(), workbookXml.size()))
        return fail("damaged workbook part in " + path.string());
    const pugi::xml_node root = wbDoc.first_child();
    const pugi::xml_node pr = childByLocal(root, "workbookPr");
    const std::string_view d1904 = pr.attribute("date1904").value();
    // The date system chosen here is the one datePack uses for cells of type "d".
    date1904_ = d1904 == "1" || d1904 == "true";

    // Shared strings are loaded before any sheet is scanned, since readNextRow looks them up.
    if (!loadSharedStrings(sharedStrings))
        return fail(error_);

    int index = 0;
    for (pugi::xml_node s = childByLocal(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (s.type() != pugi::node_element || localName(s.name()) != "sheet")
            continue;
        ++index;
        std::string rid;
        // The relationship id is found by local name, whatever prefix its namespace has.
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
            if (localName(a.name()) == "id")
                rid = a.value();
        }
        const auto it = targets.find(rid);
        if (it != targets.end() && it->second.empty())
            continue;
        auto sheet = std::make_unique<XlsxSheet>(this, fromUtf8(s.attribute("name").value()));
        sheet->entry = it != targets.end() ? it->second
                                           : "xl/worksheets/sheet" + std::to_string(index) + ".xml";
        sheets_.push_back(std::move(sheet));
        if (sheets_.size() > 65535)
            return fail("too many sheets in " + path.string());
    }
    if (sheets_.empty())
        return fail("no sheet in " + path.string());
    // Each sheet is scanned once up front for its used range; damage found there fails the whole
    // load.
    for (auto& s : sheets_) {
        if (!s->scanRange())
            return fail(error_ + " (" + path.string() + ")");
    }
    // A successful load clears error_, so scanRange's "ok" check and callers see no leftover
    // message.
    error_.clear();
    return true;
}

} // namespace tabulon::platform::xlsx

// Writing an XLSX book with libxlsxwriter in constant-memory mode: rows arrive in
// order and are flushed as they come; save zips the book beside the target and
// renames it onto it. The library prints numbers with the C library (a row's cells
// when the next row starts, the last row and the book's parts at save): every call
// into it runs under the "C" numeric locale, so a number is "0.5" under any locale.
#include "platform/xlsx_book_internal.h"
#include "platform/c_numbers.h"
#include "platform/file_beside.h"
#include "platform/xlsxwriter_api.h"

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
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon::platform::xlsx {

// ---------------------------------------------------------------- writing

bool XlsxSheet::writeStr(int row, int col, std::wstring_view text, Format* format)
{
    if (!ws || book_->finished() || row < 0 || col < 0)
        return false;
    std::wstring clean(text);
    for (auto& c : clean) {
        // XML 1.0 cannot carry most control characters.
        if (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r')
            c = 0xFFFD;
    }
    if (clean.size() > 32767)
        clean.resize(32767);
    const std::string utf8 = toUtf8(clean);
    lxw_format* f = book_->libraryFormat(format);
    const c_numeric_scope points;
    lxw_error e;
    errno = 0;
    if (utf8.empty())
        e = book_->api()->writeBlank(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), f);
    else
        e = book_->api()->writeString(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                   utf8.c_str(), f);
    book_->noteWriteErrno();
    return e == LXW_NO_ERROR;
}

bool XlsxSheet::writeNum(int row, int col, double value, Format* format)
{
    if (!ws || book_->finished() || row < 0 || col < 0)
        return false;
    if (!std::isfinite(value)) // the format has no such number: the text the CSV shows
        return writeStr(row, col, detail::nonFiniteText(value), format);
    const c_numeric_scope points;
    errno = 0;
    const lxw_error e = book_->api()->writeNumber(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                               value, book_->libraryFormat(format));
    book_->noteWriteErrno();
    return e == LXW_NO_ERROR;
}

lxw_format* XlsxBook::libraryFormat(Format* format)
{
    auto* f = dynamic_cast<XlsxFormat*>(format);
    if (!f || !wb_)
        return nullptr;
    if (!f->made) {
        lxw_format* m = api_->workbookAddFormat(wb_);
        if (!m)
            return nullptr;
        if (f->numFormat > 0)
            api_->setNumFormatIndex(m, static_cast<uint8_t>(f->numFormat));
        switch (f->align) {
        case AlignH::Left: api_->setAlign(m, LXW_ALIGN_LEFT); break;
        case AlignH::Center: api_->setAlign(m, LXW_ALIGN_CENTER); break;
        case AlignH::Right: api_->setAlign(m, LXW_ALIGN_RIGHT); break;
        case AlignH::General: break;
        }
        if (f->font) {
            if (f->font->bold)
                api_->setBold(m);
            if (f->font->color >= 0)
                api_->setFontColor(m, detail::paletteRgb(f->font->color));
        }
        f->made = m;
    }
    return f->made;
}

bool XlsxBook::ensureWorkbook()
{
    if (wb_)
        return true;
    if (finished_) {
        error_ = "the book was already saved";
        return false;
    }
    // The library writes nothing under this name: the rows go to its scratch files
    // (unnamed, in the temporary folder) until save, which names the real output.
    if (!api_ && !(api_ = LoadXlsxWriter(&error_)))
        return false;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_TRUE;
    wb_ = api_->workbookNewOpt("unsaved.xlsx", &options);
    if (!wb_) {
        error_ = "cannot create the workbook";
        return false;
    }
    return true;
}

// In constant-memory mode every sheet keeps an open scratch file that the
// library's free does not close; closing it gives its disk space back.
void closeScratchFile(lxw_worksheet* ws)
{
    if (ws && ws->optimize_tmpfile) {
        std::fclose(ws->optimize_tmpfile);
        ws->optimize_tmpfile = nullptr;
    }
}

Sheet* XlsxBook::addSheet(std::wstring_view name)
{
    if (!writable() || !ensureWorkbook())
        return nullptr;
    const std::wstring valid = uniqueSheetName(name);
    const std::string utf8 = toUtf8(valid);
    const c_numeric_scope points;
    lxw_worksheet* ws = api_->workbookAddWorksheet(wb_, utf8.c_str());
    if (!ws) {
        error_ = "cannot add the sheet " + utf8;
        return nullptr;
    }
    auto sheet = std::make_unique<XlsxSheet>(this, valid);
    sheet->ws = ws;
    sheets_.push_back(std::move(sheet));
    return sheets_.back().get();
}

bool XlsxBook::save(const std::filesystem::path& path)
{
    error_.clear();  // the text of this save, not of an earlier call
    if (!writable())
        return false;
    if (finished_) {
        error_ = "the book was already saved";
        return false;
    }
    if (!wb_ || sheets_.empty()) {
        error_ = "the book has no sheet";
        return false;
    }
    // The zip is written under a hidden name in the target's folder, then renamed.
    FileBeside out;
    if (!out.open(path) || !out.close()) {
        const int cause = errno;
        error_ = "cannot create a file beside " + path.string() + ": " + std::strerror(cause);
        errno = cause;
        return false;
    }
    char* name = ::strdup(out.tempPath().c_str());
    if (!name) {
        error_ = "out of memory";
        return false;
    }
    std::free(wb_->filename);
    wb_->filename = name;

    // Every sheet's rows so far must be in its scratch file: the sheet's part will
    // hold at least those bytes.
    std::vector<SheetPart> parts;
    for (size_t i = 0; i < sheets_.size(); ++i) {
        FILE* rows = sheets_[i]->ws ? sheets_[i]->ws->optimize_tmpfile : nullptr;
        errno = 0;
        if (rows && (std::fflush(rows) != 0 || std::ferror(rows)))
            noteWriteErrno();
        const off_t written = rows ? ::ftello(rows) : 0;
        parts.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                         written > 0 ? static_cast<uint64_t>(written) : 0});
    }

    errno = 0;
    lxw_error e;
    {
        const c_numeric_scope points;
        e = api_->workbookClose(wb_);
    }
    // The first failed write tells why: of the rows before, else of the close.
    int cause = writeErrno_ ? writeErrno_ : errno;
    wb_ = nullptr;
    finished_ = true;
    for (auto& s : sheets_)
        s->ws = nullptr;
    auto fail = [&](std::string why) {
        error_ = std::move(why);
        out.discard();
        errno = cause;
        return false;
    };
    if (e != LXW_NO_ERROR)
        return fail(std::string("cannot write the workbook: ") + api_->strError(e));
    // A write of the rows, or of a part the library assembled, that failed.
    noteWriteErrno();
    if (writeErrno_) {
        cause = writeErrno_;
        return fail(std::string("cannot write the workbook: ") + std::strerror(cause));
    }
    std::string unsound;
    if (!verifyWrittenZip(out.tempPath(), parts, &unsound))
        return fail("cannot write the workbook: " + unsound);
    if (!out.rename()) {
        cause = errno;
        return fail("cannot replace " + path.string() + ": " + std::strerror(cause));
    }
    return true;
}

void XlsxBook::release()
{
    if (wb_) {
        for (auto& s : sheets_)
            closeScratchFile(s->ws);
        api_->workbookFree(wb_);
        wb_ = nullptr;
    }
    releaseShared();
    if (zip_) {
        unzClose(zip_);
        zip_ = nullptr;
    }
    zipOwner_ = nullptr;
    sst_.clear();
    finished_ = false;
    writeErrno_ = 0;
}

} // namespace tabulon::platform::xlsx

namespace tabulon::platform {

BookPtr createXlsxBook()
{
    return std::make_unique<xlsx::XlsxBook>();
}

} // namespace tabulon::platform

/*
 * Loads the libxlsxwriter shared library at run time and fills a table of function pointers with
 * each entry point the writer calls. LoadXlsxWriter does the load once through a function-local
 * static, so every later call gets the same table or the same failure text, with no retry. A
 * missing symbol ends the resolution, and its name becomes the error.
 */
#include "platform/xlsxwriter_api.h"

#include <dlfcn.h>
#include <mutex>

namespace tabulon::platform::xlsx {

namespace {

struct Loaded {
    XlsxWriterApi api{};
    bool ok = false;
    std::string error;
};

template <typename F>
bool resolve(void* library, const char* name, F& function, std::string& error)
{
    // On a null address the symbol is missing, and the error names it.
    function = reinterpret_cast<F>(::dlsym(library, name));
    if (!function)
        error = std::string("libxlsxwriter has no ") + name;
    return function != nullptr;
}

Loaded load()
{
    Loaded l;
    // Kept loaded for the rest of the run.
    void* library = ::dlopen(TABULON_XLSXWRITER_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, so a fixed text stands in for the reason.
        const char* why = ::dlerror();
        l.error = std::string("cannot load " TABULON_XLSXWRITER_SONAME ": ") + (why ? why : "unknown error");
        return l;
    }
    XlsxWriterApi& a = l.api;
    // The && chain stops at the first missing symbol, so ok stays false and the error names only
    // that one.
    l.ok = resolve(library, "workbook_new_opt", a.workbookNewOpt, l.error)
           && resolve(library, "workbook_add_worksheet", a.workbookAddWorksheet, l.error)
           && resolve(library, "workbook_add_format", a.workbookAddFormat, l.error)
           && resolve(library, "workbook_close", a.workbookClose, l.error)
           && resolve(library, "lxw_workbook_free", a.workbookFree, l.error)
           && resolve(library, "worksheet_write_string", a.writeString, l.error)
           && resolve(library, "worksheet_write_number", a.writeNumber, l.error)
           && resolve(library, "worksheet_write_blank", a.writeBlank, l.error)
           && resolve(library, "format_set_num_format_index", a.setNumFormatIndex, l.error)
           && resolve(library, "format_set_align", a.setAlign, l.error)
           && resolve(library, "format_set_bold", a.setBold, l.error)
           && resolve(library, "format_set_font_color", a.setFontColor, l.error)
           && resolve(library, "lxw_strerror", a.strError, l.error);
    return l;
}

} // namespace

const XlsxWriterApi* LoadXlsxWriter(std::string* error)
{
    // The language makes this initialization run once, even under threads; a failed load is kept
    // and reported again on each call.
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace tabulon::platform::xlsx

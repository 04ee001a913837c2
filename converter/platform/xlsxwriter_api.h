#pragma once
// The functions of libxlsxwriter this layer calls, loaded when the first XLSX book is
// written: a conversion that writes CSV or XLS does not load the library, nor the
// cryptography library it depends on (most of a short command line's start-up).
#include <xlsxwriter.h>

#include <string>

namespace tabulon::platform::xlsx {

struct XlsxWriterApi {
    decltype(&::workbook_new_opt) workbookNewOpt;
    decltype(&::workbook_add_worksheet) workbookAddWorksheet;
    decltype(&::workbook_add_format) workbookAddFormat;
    decltype(&::workbook_close) workbookClose;
    decltype(&::lxw_workbook_free) workbookFree;
    decltype(&::worksheet_write_string) writeString;
    decltype(&::worksheet_write_number) writeNumber;
    decltype(&::worksheet_write_blank) writeBlank;
    decltype(&::format_set_num_format_index) setNumFormatIndex;
    decltype(&::format_set_align) setAlign;
    decltype(&::format_set_bold) setBold;
    decltype(&::format_set_font_color) setFontColor;
    decltype(&::lxw_strerror) strError;
};

// The library's functions, loaded once; none when it cannot be loaded (error then
// says why).
const XlsxWriterApi* LoadXlsxWriter(std::string* error);

} // namespace tabulon::platform::xlsx

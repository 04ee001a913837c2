#pragma once
// Numbers in workbook files have one form whatever the process's locale: a point
// for the decimal mark and no grouping. The text of a number is read without the C
// library's locale, and the workbook library, which prints its numbers with the C
// library, runs under the "C" numeric locale on the calling thread.
#include <string_view>

#include <locale.h>

namespace tabulon::platform {

// Sets the "C" locale on this thread for the scope's life (uselocale), then puts back
// the thread's previous one. Other threads keep theirs.
class c_numeric_scope {
public:
    c_numeric_scope();
    ~c_numeric_scope();
    c_numeric_scope(const c_numeric_scope&) = delete;
    c_numeric_scope& operator=(const c_numeric_scope&) = delete;

private:
    locale_t m_previous = nullptr;
};

// The decimal number at the start of text ("-12.5", "1.5E-05", "+3", ".5"), after
// leading white space: true with value and the count of characters used (white
// space included); false when text holds no number there.
bool parse_decimal(std::string_view text, double* value, std::size_t* used = nullptr);

} // namespace tabulon::platform

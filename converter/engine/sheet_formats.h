#pragma once
// The cell formats that the log converters' sheet writers share.
#include "platform/book.h"

#include <string>

namespace tabulon {

struct SheetFormats {
    platform::Format* header = nullptr;  // bold dark-red font, centred
    platform::Format* date = nullptr;    // built-in short date (14)
    platform::Format* time = nullptr;    // built-in elapsed time [h]:mm:ss (46)
};

// Adds the font and the three formats of one conversion to the book.
SheetFormats MakeSheetFormats(platform::Book& book);

// The counter formatted with a printf format holding one "%02d" (sheet-name suffixes).
std::wstring SheetSuffix(const char* format, int counter);

} // namespace tabulon

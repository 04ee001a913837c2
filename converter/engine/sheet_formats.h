#pragma once
// What the log converters' sheet writers share: the cell formats and the sheets that
// continue a full one.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "platform/book.h"

#include <cstdint>
#include <string>

namespace tabulon {

struct SheetFormats {
    platform::Format* header = nullptr;  // bold dark-red font, centred
    platform::Format* date = nullptr;    // built-in short date (14)
    platform::Format* time = nullptr;    // built-in elapsed time [h]:mm:ss (46)
};

// Adds the font and the three formats of one conversion to the book.
SheetFormats MakeSheetFormats(platform::Book& book);

// Adds the sheet that continues a full one. In a merged conversion (shared set) it is
// "All_NN" of the conversion's counter and becomes the shared sheet; otherwise it is
// the title with "-NN" of the file's own counter. Null, after message 61215, when the
// sheet cannot be made.
platform::Sheet* AddContinuationSheet(platform::Book& book, platform::Sheet*& shared, std::uint16_t& allCounter,
                                      int& ownCounter, const std::wstring& title, ConversionContext& ctx);

} // namespace tabulon

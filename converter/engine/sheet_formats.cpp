/*
 * Builds the cell formats a sheet writer uses and adds the sheets that continue a full one.
 * MakeSheetFormats adds one font and three formats to the book on each call. AddContinuationSheet
 * names the next sheet from one of two caller-owned counters and, in a merged conversion, points
 * the caller's shared sheet at the new sheet.
 */
#include "engine/sheet_formats.h"

#include "engine/conversion_context.h"
#include "engine/engine_texts.h"

#include <cstdio>

namespace tabulon {

namespace {

// The counter formatted with a printf format holding one "%02d".
std::wstring SheetSuffix(const char* format, int counter)
{
    // %02d sets only a minimum width: counter 7 gives "07" and 123 gives "123". Each char is
    // widened to one wchar_t, which suits the ASCII formats passed here.
    char buf[32];
    std::snprintf(buf, sizeof buf, format, counter);
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

} // namespace

SheetFormats MakeSheetFormats(platform::Book& book)
{
    SheetFormats f;
    platform::Font* font = book.addFont();
    if (font) {
        font->setColor(platform::kColorDarkRed);
        font->setBold(true);
    }
    f.header = book.addFormat();
    if (f.header) {
        f.header->setFont(font);
        f.header->setAlignH(platform::AlignH::Center);
    }
    f.date = book.addFormat();
    if (f.date)
        f.date->setNumFormat(platform::kNumFormatShortDate);
    f.time = book.addFormat();
    if (f.time)
        f.time->setNumFormat(platform::kNumFormatElapsedTime);
    return f;
}

platform::Sheet* AddContinuationSheet(platform::Book& book, platform::Sheet*& shared, std::uint16_t& allCounter,
                                      int& ownCounter, const std::wstring& title, ConversionContext& ctx)
{
    // The counter is incremented before addSheet, so a sheet that fails to be added still uses up
    // its number.
    const std::wstring name = shared ? SheetSuffix("All_%02d", ++allCounter)
                                     : platform::ValidSheetName(title, SheetSuffix("-%02d", ++ownCounter));
    platform::Sheet* next = book.addSheet(name);
    if (!next) {
        ctx.Message(text::kFailedNewWorksheet);
        return nullptr;
    }
    if (shared)
        shared = next;
    return next;
}

} // namespace tabulon

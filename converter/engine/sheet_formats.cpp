#include "sheet_formats.h"

#include <cstdio>

namespace tabulon {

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

std::wstring SheetSuffix(const char* format, int counter)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, counter);
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

} // namespace tabulon

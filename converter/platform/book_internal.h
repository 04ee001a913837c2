#pragma once
// Helpers shared by the XLS and XLSX books.
#include "platform/book.h"
#include "platform/little_endian.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon::platform::detail {

// Little-endian fields of the XLS and compound-file layouts.
inline constexpr auto get16 = &ReadLe16;
inline constexpr auto get32 = &ReadLe32;

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);
// UTF-16 code units of the text (characters above U+FFFF become surrogate pairs).
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view text);

// Text of an infinity or a NaN as std::to_chars writes it ("inf", "-inf", "nan",
// "-nan"): what the CSV shows for such a value. Neither format holds these numbers.
std::wstring nonFiniteText(double value);

// RGB (0xRRGGBB) of a colour index of the standard palette; black when unknown.
uint32_t paletteRgb(int index);

// True when the names differ only in letter case: both formats refuse such a pair.
bool sameSheetName(std::wstring_view a, std::wstring_view b);

// What both book kinds share: the sheets, formats and fonts, the read-only state of a
// loaded book, its date system and the last error. Each kind passes its own caps on
// formats and fonts.
template <class SheetT, class FormatT, class FontT>
class BookBase : public Book {
public:
    Sheet* getSheet(int index) override
    {
        return index >= 0 && index < static_cast<int>(sheets_.size()) ? sheets_[index].get() : nullptr;
    }
    int sheetCount() override { return static_cast<int>(sheets_.size()); }
    Format* addFormat() override { return makeFormat(); }
    Font* addFont() override { return makeFont(); }
    double datePack(int y, int mo, int d, int h, int mi, int s, int ms) override
    {
        const double v = DatePack(y, mo, d, h, mi, s, ms);
        return date1904_ && !(y == 0 && mo == 0 && d == 0) ? v - 1462 : v;
    }
    bool dateUnpack(double v, int* y, int* mo, int* d, int* h, int* mi, int* s, int* ms) override
    {
        return DateUnpack(date1904_ && v >= 1 ? v + 1462 : v, y, mo, d, h, mi, s, ms);
    }
    std::string errorMessage() override { return error_.empty() ? "ok" : error_; }

    bool loaded() const { return loaded_; }
    void setError(std::string e) { error_ = std::move(e); }

protected:
    explicit BookBase(size_t maxFormats = std::numeric_limits<size_t>::max(),
                      size_t maxFonts = std::numeric_limits<size_t>::max())
        : maxFormats_(maxFormats), maxFonts_(maxFonts)
    {
    }

    // False, with the error set, when the book was loaded and so cannot change.
    bool writable()
    {
        if (loaded_)
            error_ = "the book was loaded from a file and is read-only";
        return !loaded_;
    }
    FormatT* makeFormat()
    {
        if (!writable())
            return nullptr;
        if (formats_.size() >= maxFormats_) {
            error_ = "too many formats";
            return nullptr;
        }
        return formats_.emplace_back(std::make_unique<FormatT>()).get();
    }
    FontT* makeFont()
    {
        if (!writable())
            return nullptr;
        if (fonts_.size() >= maxFonts_) {
            error_ = "too many fonts";
            return nullptr;
        }
        return fonts_.emplace_back(std::make_unique<FontT>()).get();
    }
    // The valid form of the name, with "~2", "~3", ... when a sheet already has it.
    std::wstring uniqueSheetName(std::wstring_view name) const
    {
        std::wstring valid = ValidSheetName(name);
        for (int n = 2; std::any_of(sheets_.begin(), sheets_.end(),
                                    [&](const auto& s) { return sameSheetName(s->name(), valid); });
             ++n) {
            valid = ValidSheetName(name, L"~" + std::to_wstring(n));
        }
        return valid;
    }
    void releaseShared()
    {
        sheets_.clear();
        formats_.clear();
        fonts_.clear();
        loaded_ = false;
        date1904_ = false;
    }

    std::vector<std::unique_ptr<SheetT>> sheets_;
    std::vector<std::unique_ptr<FormatT>> formats_;
    std::vector<std::unique_ptr<FontT>> fonts_;
    std::string error_;
    bool loaded_ = false;
    bool date1904_ = false;

private:
    size_t maxFormats_;
    size_t maxFonts_;
};

} // namespace tabulon::platform::detail

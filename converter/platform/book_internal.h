#pragma once
// Helpers shared by the XLS and XLSX books.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tabulon::platform::detail {

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);
// UTF-16 code units of the text (characters above U+FFFF become surrogate pairs).
std::u16string toUtf16(std::wstring_view text);
std::wstring fromUtf16(std::u16string_view text);

// RGB (0xRRGGBB) of a colour index of the standard palette; black when unknown.
uint32_t paletteRgb(int index);

// Number of UTF-16 units of the name, as the formats count sheet-name length.
bool sameSheetName(std::wstring_view a, std::wstring_view b);

// A file written beside its target and renamed onto it on commit. The destructor
// removes the temporary file when commit did not happen.
class TempFileBeside {
public:
    explicit TempFileBeside(const std::filesystem::path& target);
    ~TempFileBeside();
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    bool ok() const { return file_ != nullptr; }
    FILE* file() const { return file_; }
    const std::filesystem::path& tempPath() const { return temp_; }
    const std::string& error() const { return error_; }
    // Closes the file and renames it onto the target; false (see error) on failure.
    bool commit();
    // Closes the file without renaming; the temporary file is removed.
    void discard();

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    FILE* file_ = nullptr;
    std::string error_;
    bool committed_ = false;
};

// Moves a finished file onto the target: a rename when both lie on one file
// system, else a copy into a temporary file beside the target and a rename.
bool moveFileOnto(const std::filesystem::path& from, const std::filesystem::path& target,
                  std::string* error);

} // namespace tabulon::platform::detail

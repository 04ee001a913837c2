#pragma once
// Workbooks for the conversion program: XLS (BIFF8 in a compound file) and XLSX.
// The converters write sheets into a book and the caller saves it; the spreadsheet
// import loads a book and reads its sheets. Rows, columns and sheet indexes start at 0.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tabulon::platform {

enum class CellType { Empty = 0, Number = 1, String = 2, Boolean = 3, Blank = 4, Error = 5 };

enum class AlignH { General = 0, Left = 1, Center = 2, Right = 3 };

// Colour indexes of the standard 56-colour palette (8 to 63).
inline constexpr int kColorDarkRed = 16;

// Built-in number formats: the short date and the elapsed time [h]:mm:ss.
inline constexpr int kNumFormatShortDate = 14;
inline constexpr int kNumFormatElapsedTime = 46;

class Font {
public:
    virtual ~Font() = default;
    virtual void setColor(int paletteIndex) = 0;
    virtual void setBold(bool bold) = 0;
};

class Format {
public:
    virtual ~Format() = default;
    virtual void setFont(Font* font) = 0;
    // A built-in number format (e.g. 14 or 46).
    virtual void setNumFormat(int builtInFormat) = 0;
    virtual void setAlignH(AlignH align) = 0;
};

class Sheet {
public:
    virtual ~Sheet() = default;

    // Reading (loaded books). Reading a cell of a sheet being written gives Empty.
    // An ISO date cell of an XLSX book reads as the serial number of its day in the
    // book's date system; one that names no date or time (month 13, 25 o'clock) and
    // a number cell whose text is not wholly a finite number read as text cells.
    virtual CellType cellType(int row, int col) = 0;
    virtual bool isFormula(int row, int col) = 0;
    virtual std::wstring readStr(int row, int col) = 0;
    virtual double readNum(int row, int col) = 0;
    // The used range: first row and column, and one past the last ones.
    virtual int firstRow() = 0;
    virtual int lastRow() = 0;
    virtual int firstCol() = 0;
    virtual int lastCol() = 0;

    // Writing (new books). Rows arrive in ascending order; false when the cell lies
    // outside the format's grid or before a row already finished.
    virtual bool writeStr(int row, int col, std::wstring_view text, Format* format = nullptr) = 0;
    virtual bool writeNum(int row, int col, double value, Format* format = nullptr) = 0;
};

class Book {
public:
    virtual ~Book() = default;

    // Reads a whole file into an empty book; false (see errorMessage) when it cannot.
    virtual bool load(const std::filesystem::path& path) = 0;
    // Writes the book to a temporary file beside the target, then renames it onto
    // the target: a failed save leaves the target as it was.
    virtual bool save(const std::filesystem::path& path) = 0;

    // Adds a sheet. The name is made valid for the format first (see ValidSheetName)
    // and unique within the book. Null when the sheet cannot be made.
    virtual Sheet* addSheet(std::wstring_view name) = 0;
    virtual Sheet* getSheet(int index) = 0;
    virtual int sheetCount() = 0;
    // Columns a sheet of the book holds: 16384 in XLSX, 256 in XLS.
    virtual int maxColumns() const { return 16384; }
    virtual Format* addFormat() = 0;
    virtual Font* addFont() = 0;

    // Date-time serial numbers (days since 30 December 1899, 1900 date system; the
    // 1904 system when a loaded book says so). Year, month and day 0 give a time only.
    virtual double datePack(int year, int month, int day, int hour = 0, int min = 0,
                            int sec = 0, int msec = 0) = 0;
    virtual bool dateUnpack(double value, int* year, int* month, int* day, int* hour = nullptr,
                            int* min = nullptr, int* sec = nullptr, int* msec = nullptr) = 0;

    virtual std::string errorMessage() = 0;
    // Frees the book's sheets and temporary files; the book is empty afterwards.
    virtual void release() = 0;
};

using BookPtr = std::unique_ptr<Book>;

BookPtr createXlsBook();
BookPtr createXlsxBook();

// True when the file name (after the last "\" or "/"), lower-cased, holds ".xls"
// after its first character and does not hold ".xlsx".
bool IsXlsFileName(const std::filesystem::path& path);

// An XLS book for an ".xls" file name (rule of IsXlsFileName), else an XLSX book.
BookPtr CreateBookForFile(const std::filesystem::path& path);

// Both formats refuse sheet names that are empty, longer than 31 characters, hold
// one of []:*?/\ or begin or end with an apostrophe. Replaces each such character
// with "_", drops the outer apostrophes, shortens to 31 characters; "unnamed" for
// an empty result.
std::wstring ValidSheetName(std::wstring_view name);

// ValidSheetName of base + suffix, shortening the base so that the suffix is kept
// (continuation sheets "title-01" of a long title stay distinct from "title").
std::wstring ValidSheetName(std::wstring_view base, std::wstring_view suffix);

// Serial day numbers, shared by both book kinds.
double DatePack(int year, int month, int day, int hour, int min, int sec, int msec);
bool DateUnpack(double value, int* year, int* month, int* day, int* hour, int* min, int* sec,
                int* msec);

} // namespace tabulon::platform

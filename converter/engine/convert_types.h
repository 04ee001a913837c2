#pragma once
// Types shared by the conversion engine and the conversion program's shell.
#include <QString>
#include <cstdint>
#include <vector>

namespace tabulon {

// The mode the shell passes into every conversion. 1 and unknown values behave like 2.
using ConvertMode = std::uint16_t;
inline constexpr ConvertMode kModeMultiFile = 1;      // multi-file conversion into workbooks
inline constexpr ConvertMode kModeOpen = 2;           // open in the view
inline constexpr ConvertMode kModeSaveAs = 3;
inline constexpr ConvertMode kModeExport = 4;         // Export to Excel
inline constexpr ConvertMode kModeReloadLanguage = 5; // reload after the toolbar language choice
inline constexpr ConvertMode kModeReloadPrefs = 6;    // reload after Preferences
inline constexpr ConvertMode kModeCommandLine = 7;    // no dialogs, messages on the console

// Channel type codes of data logs. 0 to 6 are numbers; 7 and above are shown as text.
enum DataType : std::int32_t {
    kBcd16 = 0, kBcd32 = 1, kUint16 = 2, kInt16 = 3, kUint32 = 4, kInt32 = 5, kReal32 = 6,
    kString = 7,        // ASCII (UTF-8) text
    kUnicode = 8,       // UTF-16LE text
    kReverseString = 9, // text with the two bytes of each word swapped
    kBcd64 = 10, kUint8 = 11, kInt8 = 12, kUint64 = 13, kInt64 = 14, kReal64 = 15, kBool = 16,
};

// One channel's output format, as the converters and the data-series dialog share it.
struct ChannelSetting {
    QString Name;
    std::int32_t Type = 0;
    std::int32_t WordSize = 0;   // 16-bit words per value
    std::int32_t Digits = 0;     // digits after the decimal point
    std::int32_t ScalingOn = 0;  // 0 off; scaled value = ((value + A) * B) + C
    double A = 0.0;
    double B = 1.0;
    double C = 0.0;
};
using ChannelSettings = std::vector<ChannelSetting>;

// True when both lists have the same length and, entry by entry, the same word
// size and either the same type or two text types (7 or more).
bool SameChannelLayout(const ChannelSettings& a, const ChannelSettings& b);

// CSV text of a conversion: chunk 0 is the header line, every further chunk the
// rows converted since the chunk before.
using TextChunks = std::vector<QString>;

// A calendar date (only year, month and day are used).
struct DateYmd {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const DateYmd&, const DateYmd&) = default;
};

// A range of days, both ends included.
struct DateSpan {
    DateYmd start;
    DateYmd end;
    friend bool operator==(const DateSpan&, const DateSpan&) = default;
};

// The dates present in a log and the chosen range.
struct LogDateRange {
    std::vector<std::int32_t> years;   // each sorted ascending
    std::vector<std::int32_t> months;
    std::vector<std::int32_t> days;
    DateYmd start;
    DateYmd end;
};

} // namespace tabulon

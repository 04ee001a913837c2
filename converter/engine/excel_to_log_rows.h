#pragma once
// Excel to Log, the row side: CSV text parsed into fields, row dates and times turned
// into stored log times, channel values and event rows encoded as the records of a
// ".dtl" or ".evt" log. Pure functions over texts and bytes; the command, the template
// and the output file are in excel_to_log.h.
#include "engine/convert_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace tabulon::platform {
class Book;
}

namespace tabulon {

// One line of a CSV text with its fields, quotes removed and doubled quotes undone.
struct CsvLine {
    qsizetype line = 0;  // 1-based line number of its first character in the text
    QStringList fields;
};

struct CsvText {
    std::vector<CsvLine> lines;  // blank lines left out
    std::vector<qsizetype> blankLines;  // numbers of the lines holding nothing but separators or blanks
};

// Parses CSV text as the converter writes it (RFC 4180): fields separated by ",",
// a field in double quotes may hold commas, line breaks and doubled double quotes;
// lines end with CR LF, LF or CR; no length limit. A quote left open runs to the end.
CsvText ParseCsvText(QStringView text);

// True for the export-time line ("yyyy/MM/dd HH:mm:ss", quoted or not) that a CSV
// made from an event log may begin with.
bool IsExportTimeLine(const CsvLine& line);

// Stored log time (local wall-clock seconds since 1970-01-01 00:00 counted as if they
// were universal time) of calendar fields; false outside 1970 to 2106 or for fields
// that name no time (month 13, 31 April, 25 o'clock...).
[[nodiscard]] bool StoredLogTime(int year, int month, int day, int hour, int minute, int second, std::uint32_t& stored);

// Reads "year/month/day[ hour[:minute[:second]]]" (blanks around it allowed).
[[nodiscard]] bool ParseLogTimeText(QStringView text, std::uint32_t& stored);

// Why a row could not become a record (text numbers of the reasons).
enum class RowFault {
    None = 0,
    BadTime,        // the date or time is not valid
    OutOfRange,     // a value does not fit its channel (negative for an unsigned type...)
    NotANumber,     // a value is not a number
    FieldCount,     // the number of fields does not match the template's channels
    BadEventField,  // the event number or category is not a number from 0 to 255
};
int RowFaultText(RowFault fault);

// BCD bytes, lowest digit pair first; false for a value with too many digits.
[[nodiscard]] bool EncodeBcd16(std::uint32_t value, std::uint8_t out[2]);
[[nodiscard]] bool EncodeBcd32(std::uint32_t value, std::uint8_t out[4]);

// One channel of the record layout: its DataType code and its size in 16-bit words.
struct ChannelFormat {
    std::int32_t type = 0;
    std::int32_t words = 0;
};
using ChannelFormats = std::vector<ChannelFormat>;

// Bytes a channel takes in a record: 2 x its word count.
inline int ChannelBytes(const ChannelFormat& c) { return 2 * c.words; }

// Appends the channel's value read from the text, 2 x words bytes:
//   0 BCD16, 1 BCD32 (digit pairs lowest first), 2 UINT16, 3 INT16, 4 UINT32, 5 INT32:
//     a whole number (the integer part of a decimal text; empty text 0); a value
//     outside the type's range, a negative one for the unsigned types included, is
//     refused;
//   6 REAL32: the text as a real number rounded to single precision;
//   8: UTF-16LE code units; 9: UTF-8 with the bytes of each pair swapped;
//   7 and every other code (the ".dtl" reader shows them as text): UTF-8.
// Texts are cut at a character boundary to fit and padded with zero bytes. On a
// fault nothing is appended.
RowFault AppendChannelValue(const ChannelFormat& channel, QStringView text, QByteArray& out);

// Appends a data record: time, the hundredths byte when withHundredths (version
// 0x12000), then one value per channel. values holds exactly one text per channel.
RowFault AppendDataRecord(const ChannelFormats& channels, bool withHundredths, std::uint32_t time,
                          int hundredths, const QStringList& values, qsizetype firstValue, QByteArray& out);

// Appends an event record of layout A: time, event number, category, byte count n
// (at most 255) and n bytes of the message in UTF-8, cut at a character boundary.
RowFault AppendEventRecord(std::uint32_t time, QStringView eventNo, QStringView category, QStringView message,
                           QByteArray& out);

// Rows of a CSV data log: date, time, an optional millisecond field, one field per
// channel. Rows of a CSV event log: event number, category, date, time, message.
RowFault CsvDataRow(const ChannelFormats& channels, bool withHundredths, const QStringList& fields, QByteArray& out);
RowFault CsvEventRow(const QStringList& fields, QByteArray& out);

// Rows of a sheet (texts of ReadSheet: dates and times as serial day numbers of the
// book's own date system, 1900 or 1904, or date texts). leading is 2 or 3 (with the
// millisecond column).
RowFault SheetDataRow(platform::Book& book, const ChannelFormats& channels, bool withHundredths, int leading,
                      const std::vector<QString>& cells, QByteArray& out);
RowFault SheetEventRow(platform::Book& book, const std::vector<QString>& cells, QByteArray& out);

// True when every text of the row is empty or blank.
bool IsBlankRow(const std::vector<QString>& cells);

} // namespace tabulon

#pragma once
// Small helpers shared by the log readers: record times, progress steps, text chunks,
// the date-range question, paths and text encodings. They keep no state: every
// counter lives in the caller.
#include "engine/conversion_context.h"
#include "engine/conversion_ui.h"
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "platform/little_endian.h"
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace tabulon {

using platform::ReadLe16;
using platform::ReadLe32;

// A stored log time counts local wall-clock seconds since 1970-01-01 00:00 as if it
// were universal time. Returns the real time (seconds since the epoch) whose local
// fields are the stored ones, and stores its low 32 bits back into the argument.
std::int64_t LogTimeToTimeT(std::uint32_t& recordTime);

// Calendar fields of a signed count of seconds since 1970-01-01 00:00:00 UTC
// (negative counts go before 1970): tm_year, tm_mon, tm_mday, tm_hour, tm_min,
// tm_sec, tm_wday, tm_yday; tm_isdst 0.
void GmTimeSigned(std::tm& out, std::int64_t time);

// Wall-clock fields of a stored log time (what the local-time conversion of
// LogTimeToTimeT's result gives, without depending on the machine's time zone).
struct WallClock {
    int year = 1970, month = 1, day = 1;  // month 1 to 12
    int hour = 0, minute = 0, second = 0;
};
WallClock LogTimeFields(std::uint32_t recordTime);

// The date "YYYY/MM/DD" (10 characters) and the time "HH:MM:SS" (8 characters) of
// the CSV rows, written at p; both return the end.
char* PutCsvDate(char* p, const WallClock& t);
char* PutCsvTime(char* p, const WallClock& t);

// A decimal integer at p; returns the end.
char* PutInteger(char* p, int value);
// Appends ,"<value with digits decimals>" as "%.*f" writes it (a negative digit count
// as 6, at most 100 digits; a value too long to write gives 0).
void AppendCsvNumber(std::string& row, double value, int digits);
// The same field at p, which has room for kCsvNumberRoom bytes; returns the end.
inline constexpr std::size_t kCsvNumberRoom = 512;
char* PutCsvNumber(char* p, double value, int digits);

// Bytes of a mapped source read between two releases of its pages.
inline constexpr std::size_t kReleaseEvery = std::size_t{8} << 20;

// Milliseconds of the minute (second * 1000 + millisecond) of the local clock now.
std::uint16_t MillisecondsOfMinute();

// Progress stages of the progress dialog.
inline constexpr int kStageReading = 0, kStageSettingUp = 1, kStageRefreshing = 2;

// One progress step. Percent = itemsDone / itemsPerPercent (100 when itemsPerPercent
// is 0). With a dialog: on a new percent or 100 posts percent + 1, sets the status text,
// at 95 or more disables Cancel, at exactly 100 holds the dialog until 700 ms have passed
// since startTime. False when the dialog's user has cancelled.
[[nodiscard]] bool ReportProgress(std::uint64_t itemsPerPercent, std::uint64_t& itemsDone,
                    std::uint16_t& lastShownPercent, std::uint16_t& startTime, int stage,
                    ProgressDialog* dialog);

// Pushes the current text as one chunk (and empties it) when the percent is a new
// non-zero multiple of 5. Always true.
bool FlushEvery5Percent(std::uint64_t itemsPerPercent, std::uint64_t& itemsDone,
                        std::uint16_t& lastFlushedPercent, TextChunks& chunks, QString& current);

// The same step for a CSV output: cuts it (CsvOutput::Cut) at a new non-zero multiple of 5.
void CutEvery5Percent(std::uint64_t itemsPerPercent, std::uint64_t itemsDone, std::uint16_t& lastCutPercent,
                      CsvOutput& out);

// Fills the view from the chunks (nothing reaches the view in mode 7); with the
// partial flag only chunk 0, the first chunk of rows and text 174 are shown.
void ShowTextInView(const TextChunks& chunks, ConvertMode mode, std::uint8_t partial,
                    EditView* view, ProgressDialog* dialog);

// Sets range.start and range.end without asking: the range the context carries
// (ConversionOptions::dateRange), else the whole range of the lists.
void KeepDateRange(const ConversionContext& ctx, LogDateRange& range);

// Sets range.start and range.end. A range the context carries, and modes 3 to 7:
// as KeepDateRange (none of the lists empty). Other modes: asks with the date-range
// dialog until a valid range is confirmed; false when the user cancels.
[[nodiscard]] bool AskDateRange(ConversionContext& ctx, const QString& sourcePath, LogDateRange& range);

// Stable ascending sort of n (key, index) pairs by key.
void SortByKey(double* keys, int* indexes, std::size_t n);

// File name without folders (after the last "\" or "/") and without its last extension.
QString FileTitleFromPath(const QString& path);

// True when every byte is 0: zero padding after a log's last record is no record cut short.
bool AllZero(const std::uint8_t* bytes, std::size_t size);
// Says that the log ends inside a record and how many whole records were converted
// (text 61243): on the console in mode 7, in a message box otherwise. The conversion
// goes on: the whole records are kept.
void ReportCutRecord(ConversionContext& ctx, std::uint64_t wholeRecords);

// True when the path, after removing every character of removeChars, has the form of
// an absolute file path with a name and an extension: Windows ("C:\dir\name.ext",
// "\dir\name.ext") or POSIX ("/dir/name.ext").
bool SplitPath(const QString& path, const QString& removeChars = {});

// Replaces every occurrence of needle, searching on after each inserted replacement.
// An empty needle changes nothing.
void ReplaceAll(QString& text, const QString& needle, const QString& replacement);

// A CSV field: the text in double quotes, a double quote inside doubled, so that every
// CSV reader takes the field back whole.
QString CsvField(QStringView text);
// Appends "," and the quoted field.
void AppendCsvField(QString& line, QStringView text);

// Text encodings. The ANSI code page is Windows-1252; characters it cannot hold become
// "?". The OEM code page is 850.
QByteArray EncodeAnsi(QStringView text);
QString DecodeAnsi(const char* bytes, std::size_t count);
QString AnsiOrUtf8ToWide(const char* bytes, bool utf8);  // up to the first NUL
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
// UTF-8 form with its NUL in a malloc'd buffer; null when the text cannot be converted.
std::unique_ptr<char, FreeDeleter> WideToUtf8Alloc(const QString& text);
std::string WideToOemA(const QString& text);
std::string WideToOemString(const QString& text);
std::string WideToUtf8String(const QString& text);
QString Utf8ToWideString(const char* bytes);
QString AnsiToWideString(const char* bytes);

} // namespace tabulon

#pragma once
#include "core/data_set.h"
#include "core/records.h"

#include <QIODevice>
#include <QString>
#include <cstdint>

namespace tessaly {

// Reads the next line of a recorder file: bytes up to and including a CR, or
// to the end of the file, then the first LF and the first CR are removed (so
// with CR LF ends the LF is dropped at the start of the next line). Bytes are
// Windows-1252; NUL stays NUL. False, with an empty line, when the file is
// already at its end.
bool ReadLineToCR(QIODevice& file, QString& line);

// Whole arrays back to zero (every entry, not only the counted ones); their
// memory is released.
void ClearMeasureArray(data_set& set);
void ClearEventArray(data_set& set);
void ClearLogArray(data_set& set);

// Sorts each channel's measurements (1..NbMesuresVoie) and the alarm log
// (1..NbAlarmes) by date; equal dates keep their order of arrival.
void SortLoadedData(LoggerRecord& record, data_set& set);
// Drops each alarm-log entry equal (date, channel, code) to the one kept
// before it, and lowers NbAlarmes.
void RemoveDuplicateEvents(LoggerRecord& record, data_set& set);
// Drops each measurement of a channel equal (date, value, alarm flag) to the
// one kept before it, lowers NbMesuresVoie, clears the freed entries and
// raises NbMesures to the largest channel count.
void RemoveDuplicateMeasures(LoggerRecord& record, data_set& set);

// Boolean words of the French files.
bool ParseBoolText(const QString& text);
QString BoolToText(bool value);

// Packed date: eight hexadecimal digits, FAT layout (year-1980, month, day,
// hour, minute; seconds 0). Field values outside the calendar carry over.
// ok is false (and the result 0) when the text is not 1 to 8 hexadecimal digits.
double DecodePackedDate(const QString& text, bool* ok = nullptr);
// The eight upper-case digits of a date from 1980 to 2107 (seconds dropped);
// an empty text for any other date.
QString EncodePackedDate(double date);

// Two's complement of the sum of the Windows-1252 codes of the text.
std::uint8_t LineChecksum(const QString& text);
// True when the codes of the text less its last two characters plus the value
// of those two hexadecimal digits (non-hexadecimal counts 0) are 0 modulo 256.
bool IsLineChecksumOk(const QString& text);

} // namespace tessaly

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Reading the CSV text that the conversion program writes: the encoding comes
// from the byte-order mark (FF FE: UTF-16LE, EF BB BF: UTF-8, none: the
// Windows ANSI code page) and fields follow RFC 4180 (fields in double quotes
// may hold commas, line breaks and doubled double quotes).
namespace tessaly {

// The text of CSV bytes, decoded by their byte-order mark.
QString DecodeConverterCsv(const QByteArray& bytes);

// Calls row(fields, lineNumber) for every record of the text, in order; the
// line number (from 1) is the record's first line. A record that stops inside
// an open quote at the end of the text ends there.
void ForEachCsvRecord(const QString& text, const std::function<void(const QStringList&, int)>& row);

} // namespace tessaly

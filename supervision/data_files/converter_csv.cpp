/*
 * Turns the conversion program's CSV bytes into text and walks it record by record.
 * DecodeConverterCsv chooses the decoding from a leading byte-order mark and drops the mark.
 * ForEachCsvRecord then scans the text once, gathering fields and passing each finished record,
 * with its first line, to the callback.
 */
#include "data_files/converter_csv.h"

#include "platform/text_codec.h"

#include <QStringDecoder>

namespace tessaly {

QString DecodeConverterCsv(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(bytes.mid(3));
    }
    return platform::fromWindows1252(bytes);
}

void ForEachCsvRecord(const QString& text, const std::function<void(const QStringList&, int)>& row)
{
    QStringList fields;
    QString field;
    bool quoted = false;     // inside a quoted part of the field
    bool recordOpen = false; // something of the current record was read
    int line = 1;
    int recordLine = 1;
    const qsizetype n = text.size();
    auto endField = [&] {
        fields.append(field);
        field.clear();
    };
    auto endRecord = [&] {
        if (recordOpen) {
            endField();
            row(fields, recordLine);
        }
        fields.clear();
        field.clear();
        recordOpen = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!recordOpen) {
            // A record's line is fixed at its first character, so line breaks inside its quotes
            // move later records' numbers but not its own.
            recordLine = line;
        }
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field.append(QLatin1Char('"'));
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // A quoted line break stays in the field, and is still counted as a line.
                if (c == QLatin1Char('\n'))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            recordOpen = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            recordOpen = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            // A blank line leaves recordOpen false, so no empty record is reported for it.
            endRecord();
        } else {
            field.append(c);
            recordOpen = true;
        }
    }
    // Text without a final line end still reports its last record.
    endRecord();
}

} // namespace tessaly

// Excel to Log's CSV side: the parser and the rows-to-records encoding over any text.
// The first byte chooses the log (event log, or a data log with or without the
// hundredths byte); the rest is the CSV text in UTF-8.
#include "engine/dtl_format.h"
#include "engine/evt_format.h"
#include "engine/excel_to_log.h"

#include <cstdint>

extern "C" int ExcelCsvFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    if (size == 0)
        return 0;
    const std::uint8_t kind = data[0] % 3;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    const CsvText csv = ParseCsvText(text);
    for (const CsvLine& line : csv.lines) {
        if (line.fields.isEmpty() || line.line < 1)
            __builtin_trap();
    }

    LogTemplate tmpl;
    std::size_t recordLength = 0;
    if (kind == 0) {
        tmpl.eventLog = true;
        tmpl.header = QByteArray("_evt\x20\x00\x01\x00\0\0\0\0\0\0\0\0", 16);
    } else {
        tmpl.withHundredths = kind == 1;
        tmpl.channels = {{kBcd16, 1}, {kBcd32, 2}, {kUint16, 1}, {kInt16, 1}, {kUint32, 2}, {kInt32, 2},
                         {kReal32, 2}, {kString, 2}, {kUnicode, 2}, {kReverseString, 3}, {kReal64, 1}};
        recordLength = tmpl.withHundredths ? 5 : 4;
        for (const ChannelFormat& c : tmpl.channels)
            recordLength += static_cast<std::size_t>(ChannelBytes(c));
    }
    QByteArray out;
    ImportNotes notes;
    CsvToRecords(text, tmpl, out, notes);
    if (kind == 0) {
        // Our event reader walks exactly the records written.
        const QByteArray log = tmpl.header + out;
        const auto parsed = EvtLog::Parse(reinterpret_cast<const std::uint8_t*>(log.constData()), static_cast<std::size_t>(log.size()));
        if (!out.isEmpty() && !parsed)
            __builtin_trap();
        std::size_t pos = kEvtHeaderLength, count = 0;
        EvtRecord record;
        while (parsed && pos < static_cast<std::size_t>(log.size()) && parsed->RecordAt(pos, record)) {
            pos += record.stride;
            ++count;
        }
        if (count != notes.records || (parsed && pos != static_cast<std::size_t>(log.size())))
            __builtin_trap();
    } else if (static_cast<std::size_t>(out.size()) != notes.records * recordLength) {
        __builtin_trap();  // every record has the template's length
    }
    return 0;
}

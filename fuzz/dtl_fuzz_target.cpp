// Fuzzing entry over the ".dtl" reader: header check, record walk, value decoding,
// both CSV conversions and the sheet writer (XLSX and XLS column limits). Any crash,
// overrun or undefined behaviour is a finding.
#include "engine/dtl_format.h"
#include "engine/dtl_to_csv.h"
#include "engine/dtl_to_sheet.h"
#include "null_book.h"
#include "scripted_ui.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int DtlFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    ScriptedConversionUi ui;  // confirms every dialog with its defaults
    ConversionContext ctx = MakeContext(ui);

    // An exact-size copy, so that a read past the end is an overrun the sanitizer sees.
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t header = 0, record = 0;
    std::optional<std::size_t> names;
    const bool valid = DtlCheckHeader(bytes.data(), bytes.size(), header, record, names);
    const std::optional<DtlLog> log = DtlLog::Parse(bytes.data(), bytes.size());
    if (log) {
        if (!valid || log->HeaderLength() > size || log->HeaderLength() + log->RecordCount() * log->RecordLength() > size)
            __builtin_trap();
        const std::size_t records = std::min<std::size_t>(log->RecordCount(), 64);
        for (std::size_t r = 0; r < records; ++r) {
            (void)log->RecordTime(r);
            for (int c = 0; c < log->ChannelCount(); ++c) {
                (void)log->NumericValue(r, c);
                for (std::int32_t t : {7, 8, 9})
                    (void)log->StringValue(r, c, t);
            }
        }
    }
    // Any result will do: the target looks for crashes and undefined behaviour.
    TextChunks chunks;
    (void)DtlToCsvText(ctx, bytes.data(), bytes.size(), chunks, {}, 1);
    TextChunks viewChunks;
    ChannelSettings settings;
    LogSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    (void)DtlRowsToCsv(ctx, source, viewChunks, settings);
    if (!settings.empty()) {
        TextChunks again;
        (void)DtlToCsvText(ctx, bytes.data(), bytes.size(), again, settings, 0);
    }
    // Sheets, for logs of a sane size (the writer's cost grows with the records).
    if (log && log->RecordCount() * static_cast<std::size_t>(log->ChannelCount() + 3) <= 1u << 16) {
        for (int columns : {16384, 256}) {
            fuzz::NullBook book(columns, kSheetMaxDataRows);
            DtlConverter converter;
            int row = 0;
            std::uint16_t counter = 0;
            const bool written = DtlToSheet(ctx, converter, bytes.data(), bytes.size(), &book, row,
                                            QStringLiteral("f"), settings, counter, 1);
            if (written && log->ChannelCount() + 3 > columns)
                __builtin_trap();  // a log wider than the sheet is refused, never cut
        }
    }
    return 0;
}

// Fuzzing entry over the SQLite log readers: the bytes are written to a file and
// opened as a panel log by the kind detection and every reader, whatever the kind
// says. Any crash, overrun or undefined behaviour is a finding; a reader that
// refuses the file must have said why.
#include "engine/csv_output.h"
#include "engine/sqlite_convert.h"
#include "scratch_file.h"
#include "scripted_ui.h"

#include <cstddef>
#include <cstdint>

extern "C" int SqliteFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    const QString path = QString::fromStdString(fuzz::WriteScratchFile("fuzz.db", data, size));
    ScriptedConversionUi ui;
    ConversionContext ctx(ui);
    const auto refusedWithMessage = [&](bool ok) {
        if (!ok && ui.consoleIds.empty())
            __builtin_trap();
        ui.consoleIds.clear();
    };
    DbKindResult kind;
    refusedWithMessage(DetectDbKind(path, ctx, kind));

    CsvChunkOutput sink;
    LogDateRange range;
    refusedWithMessage(DtlDbToCsvText(path, {}, 1, ctx, range, sink));
    EventDbConverter events;
    EventLanguageChoice language;
    refusedWithMessage(events.EventDbToCsv(path, ctx, {}, language, range, sink));
    for (std::int32_t table : {0, 1}) {
        OpLogDbConverter ops;
        const DbKindResult form{kDbOpLog, table};
        const bool opened = ops.OpLogDbOpen(path, ctx, form, range);
        refusedWithMessage(opened);
        if (opened && !ops.OpLogRowsToCsv(form, ctx, sink))
            __builtin_trap();
    }
    return 0;
}

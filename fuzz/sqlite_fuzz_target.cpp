// Fuzzing entry over the SQLite log readers: the bytes are written to a file and
// opened as a panel log by the kind detection and every reader, whatever the kind
// says. Any crash, overrun or undefined behaviour is a finding; a reader that
// refuses the file must have said why.
#include "scratch_file.h"
#include "scripted_ui.h"
#include "sqlite_convert.h"

#include <cstddef>
#include <cstdint>

namespace {

bool Collect(tabulon::TextChunks& chunks, QString&& chunk)
{
    chunks.push_back(std::move(chunk));
    return true;
}

} // namespace

extern "C" int SqliteFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    const QString path = QString::fromStdString(fuzz::WriteScratchFile("fuzz.db", data, size));
    ScriptedConversionUi ui;
    const DbReadContext ctx{ui, kModeCommandLine, {}};
    const auto refusedWithMessage = [&](bool ok) {
        if (!ok && ui.consoleIds.empty())
            __builtin_trap();
        ui.consoleIds.clear();
    };
    DbKindResult kind;
    refusedWithMessage(DetectDbKind(path, ctx, kind));

    TextChunks chunks;
    DbChunkOutput sink([&](QString&& c) { return Collect(chunks, std::move(c)); });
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

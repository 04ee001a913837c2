#include "shell/progress_workers.h"

#include "engine/conversion_helpers.h"
#include "engine/dtl_to_csv.h"
#include "engine/evt_to_csv.h"
#include "engine/sqlite_datalog.h"

#include <memory>

namespace tabulon {

ConversionWorker::ConversionWorker(QWidget* parent) : CDlgProgress(QStringLiteral("Loading"), true, parent) {}

int ConversionWorker::Run()
{
    result = 0;
    // Every question, message and view update of the converter goes to the
    // user-interface thread and is waited for.
    GuiThreadUi guiUi(*ui);
    std::unique_ptr<GuiThreadEditView> guiView = view ? std::make_unique<GuiThreadEditView>(*view) : nullptr;
    ConversionContext ctx(guiUi, options, this, guiView.get());
    result = Convert(ctx) ? 1 : 0;
    options = ctx.Options();
    return 0;
}

bool CProgressThreadEVT::Convert(ConversionContext& ctx)
{
    return EvtDispatch(ctx, source.bytes, source.size, chunks, newLayout);
}

bool CProgressThreadDTL::Convert(ConversionContext& ctx)
{
    return DtlRowsToCsv(ctx, source, chunks, channels);
}

namespace {

// Text kept as chunks, then shown in the view (in part above kViewCellLimit cells).
bool showChunks(ConversionContext& ctx, CsvChunkOutput& out, bool converted, TextChunks& chunks)
{
    const std::uint8_t partial = out.Partial() ? 1 : 0;
    TextChunks text = out.Take();
    if (!converted)
        return false;
    ShowTextInView(text, ctx.Mode(), partial, ctx.View(), ctx.Progress());
    chunks = std::move(text);
    return true;
}

} // namespace

bool CProgressThreadEvtDB::Convert(ConversionContext& ctx)
{
    language.ask = OnGuiThreadQuestion(language.ask);
    CsvChunkOutput out;
    const bool ok = converter->EventDbToCsv(path, ctx, options.eventColumns, language, range, out);
    return showChunks(ctx, out, ok, chunks);
}

bool CProgressThreadDtlDB::Convert(ConversionContext& ctx)
{
    return DtlDbRowsToCsv(chunks, path, channels, ctx, range, ctx.View(), this);
}

bool CProgressThreadOpLogDB::Convert(ConversionContext& ctx)
{
    if (!converter->OpLogDbOpen(path, ctx, kind, range))
        return false;
    CsvChunkOutput out;
    // A text that was cancelled or could not be written is a failure too: the view
    // keeps what it showed.
    return showChunks(ctx, out, converter->OpLogRowsToCsv(kind, ctx, out), chunks);
}

} // namespace tabulon

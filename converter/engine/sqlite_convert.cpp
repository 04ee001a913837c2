#include "sqlite_convert.h"

#include "engine_texts.h"

namespace tabulon {

namespace {

bool Detect(const QString& path, const DbReadContext& ctx, DbKindResult& kind)
{
    if (!DetectDbKind(path, ctx, kind))
        return false;
    if (kind.kind == kDbUnknown) {
        ShowMessageVia(ctx, text::kNotConvertible);
        return false;
    }
    return true;
}

} // namespace

bool DbConverters::ToCsv(const QString& path, const DbConversionOptions& options, const DbReadContext& ctx,
                         DbCsvOutput& out)
{
    if (!Detect(path, ctx, lastKind))
        return false;
    switch (lastKind.kind) {
    case kDbEventLog:
        return events.EventDbToCsv(path, ctx, options.columns, language, eventRange, out);
    case kDbDataLog:
        return DtlDbToCsvText(path, options.channels ? *options.channels : ChannelSettings{}, options.millisecond,
                              ctx, dataRange, out);
    default:
        return operations.OpLogDbOpen(path, ctx, lastKind, operationRange)
               && operations.OpLogRowsToCsv(lastKind, ctx, out);
    }
}

bool DbConverters::ToBook(const QString& path, platform::Book* book, const QString& sheetName,
                          const DbConversionOptions& options, const DbReadContext& ctx)
{
    if (!Detect(path, ctx, lastKind))
        return false;
    switch (lastKind.kind) {
    case kDbEventLog:
        return events.EventDbToSheet(book, sheetName, path, ctx, options.columns, language, eventRange);
    case kDbDataLog:
        return DtlDbToSheet(book, sheetName, options.channels ? *options.channels : ChannelSettings{}, path,
                            options.millisecond, ctx, dataRange);
    default:
        return operations.OpLogDbOpen(path, ctx, lastKind, operationRange)
               && operations.OpLogRowsToSheet(book, sheetName, ctx, lastKind);
    }
}

} // namespace tabulon

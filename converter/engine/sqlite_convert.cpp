/*
 * Converts a SQLite log by first telling its kind and then handing it to the event, data or
 * operation converter, for CSV or for a workbook. DbConverters keeps the detected kind in
 * lastKind: ToCsv and ToBook detect and then call the KnownKind methods. SqliteReader is built by
 * MakeSqliteReader after one detection and calls only the KnownKind methods. The per-kind date
 * ranges and the event-log language live in DbConverters and are passed by reference to each
 * converter.
 */
#include "engine/sqlite_convert.h"

#include "engine/engine_texts.h"

namespace tabulon {

namespace {

bool Detect(const QString& path, ConversionContext& ctx, DbKindResult& kind)
{
    if (!DetectDbKind(path, ctx, kind))
        return false;
    if (kind.kind == kDbUnknown) {
        ctx.Message(text::kNotConvertible);
        return false;
    }
    return true;
}

const ChannelSettings& Channels(const ConversionContext& ctx)
{
    // The fallback is a static empty list, so the returned reference stays valid when the options
    // hold no channel list.
    static const ChannelSettings none;
    return ctx.Options().channels ? *ctx.Options().channels : none;
}

class SqliteReader final : public LogReader {
public:
    // The kind found by MakeSqliteReader is stored in the reader's own converters, so no later
    // conversion detects it again.
    SqliteReader(const QString& path, const DbKindResult& kind) : m_path(path) { m_converters.lastKind = kind; }

    bool ToCsv(ConversionContext& ctx, CsvOutput& out) override
    {
        return m_converters.KnownKindToCsv(m_path, ctx, out);
    }

    // A SQLite log always writes sheets of its own (it is not merged into a shared sheet).
    bool ToSheet(ConversionContext& ctx, platform::Book& book, SheetCursor&, const QString& title) override
    {
        return m_converters.KnownKindToBook(m_path, &book, title, ctx);
    }

private:
    QString m_path;
    DbConverters m_converters;
};

} // namespace

bool DbConverters::ToCsv(const QString& path, ConversionContext& ctx, CsvOutput& out)
{
    return Detect(path, ctx, lastKind) && KnownKindToCsv(path, ctx, out);
}

bool DbConverters::ToBook(const QString& path, platform::Book* book, const QString& sheetName, ConversionContext& ctx)
{
    return Detect(path, ctx, lastKind) && KnownKindToBook(path, book, sheetName, ctx);
}

bool DbConverters::KnownKindToCsv(const QString& path, ConversionContext& ctx, CsvOutput& out)
{
    language.language = ctx.Options().eventLanguage;
    language.askDialog = ctx.Options().eventAskDialog;
    switch (lastKind.kind) {
    case kDbEventLog:
        return events.EventDbToCsv(path, ctx, ctx.Options().eventColumns, language, eventRange, out);
    case kDbDataLog:
        return DtlDbToCsvText(path, Channels(ctx), ctx.Options().milliseconds, ctx, dataRange, out);
    default:
        // Every kind other than event log and data log goes to the operation-log converter, which
        // must open the database before it writes rows; && skips the writing when opening fails.
        return operations.OpLogDbOpen(path, ctx, lastKind, operationRange)
               && operations.OpLogRowsToCsv(lastKind, ctx, out);
    }
}

bool DbConverters::KnownKindToBook(const QString& path, platform::Book* book, const QString& sheetName,
                                   ConversionContext& ctx)
{
    language.language = ctx.Options().eventLanguage;
    language.askDialog = ctx.Options().eventAskDialog;
    switch (lastKind.kind) {
    case kDbEventLog:
        return events.EventDbToSheet(book, sheetName, path, ctx, ctx.Options().eventColumns, language, eventRange);
    case kDbDataLog:
        return DtlDbToSheet(book, sheetName, Channels(ctx), path, ctx.Options().milliseconds, ctx, dataRange);
    default:
        return operations.OpLogDbOpen(path, ctx, lastKind, operationRange)
               && operations.OpLogRowsToSheet(book, sheetName, ctx, lastKind);
    }
}

std::unique_ptr<LogReader> MakeSqliteReader(ConversionContext& ctx, const LogSource& source)
{
    DbKindResult kind;
    if (!Detect(source.path, ctx, kind))
        return nullptr;
    return std::make_unique<SqliteReader>(source.path, kind);
}

} // namespace tabulon

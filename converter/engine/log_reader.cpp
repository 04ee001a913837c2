/*
 * Picks the reader for a mapped log by its leading bytes and wraps the parsed data log or event
 * log in a LogReader that hands ToCsv and ToSheet on to that format's converters. OpenLogReader
 * walks kReaderKinds in order, and the first prefix that matches wins. That kind's open function
 * then parses the header. An unmatched prefix or a failed parse raises a message in the context
 * and yields null. A reader holds copies of the LogSource and of the parsed log, so the mapped
 * bytes must outlive it. SQLite sources end with the not-convertible message.
 */
#include "engine/log_reader.h"

#include "engine/dtl_format.h"
#include "engine/dtl_to_csv.h"
#include "engine/dtl_to_sheet.h"
#include "engine/engine_texts.h"
#include "engine/evt_format.h"
#include "engine/evt_to_csv.h"
#include "engine/evt_to_sheet.h"

#include <cstring>

namespace tabulon {

namespace {

// Whether the millisecond column is written for a log that stores hundredths.
bool MillisecondColumn(const ConversionOptions& options)
{
    // A value of 1 forces the column whatever the setting says; kMillisecondFollowSetting defers
    // to millisecondSetting; any other value leaves the column out.
    return options.milliseconds == 1
           || (options.milliseconds == kMillisecondFollowSetting && options.millisecondSetting);
}

class DtlReader final : public LogReader {
public:
    DtlReader(const LogSource& source, const DtlLog& log) : m_source(source), m_log(log) {}

    bool ToCsv(ConversionContext& ctx, CsvOutput& out) override
    {
        const ChannelSettings& settings = Settings(ctx);
        // When the channel formats do not fit the log, nothing reaches out, not even the header.
        if (!DtlCsvSettingsFit(ctx, m_log, settings))
            return false;
        // The column needs both the option and a log that stores hundredths; for a log without
        // them the option has no effect.
        const bool withMs = MillisecondColumn(ctx.Options()) && m_log.HasMilliseconds();
        out.Header(DtlHeaderLine(m_log, withMs));
        return DtlWriteCsv(ctx, m_source, m_log, settings, withMs, out);
    }

    bool ToSheet(ConversionContext& ctx, platform::Book& book, SheetCursor& cursor, const QString& title) override
    {
        DtlConverter converter{cursor.sheet};
        // The converter starts on the cursor's shared sheet, which may be null for a sheet of its
        // own.
        const bool ok = DtlToSheet(ctx, converter, m_source.bytes, m_source.size, &book, cursor.row, title,
                                   Settings(ctx), cursor.allCounter, ctx.Options().milliseconds);
        // The sheet the converter ended on goes back into the cursor, so the next file of a merged
        // conversion continues there.
        cursor.sheet = converter.SharedSheet;
        return ok;
    }

private:
    static const ChannelSettings& Settings(const ConversionContext& ctx)
    {
        // A function-local static, so the returned reference stays valid when no channel formats
        // were given.
        static const ChannelSettings none;
        return ctx.Options().channels ? *ctx.Options().channels : none;
    }

    LogSource m_source;
    DtlLog m_log;
};

class EvtReader final : public LogReader {
public:
    EvtReader(const LogSource& source, const EvtLog& log) : m_source(source), m_log(log) {}

    bool ToCsv(ConversionContext& ctx, CsvOutput& out) override
    {
        // The row count is asked for by EvtWriteCsv but not used here.
        std::uint64_t rows = 0;
        return EvtWriteCsv(ctx, m_source, m_log, out, rows);
    }

    bool ToSheet(ConversionContext& ctx, platform::Book& book, SheetCursor& cursor, const QString& title) override
    {
        EvtConverter converter{cursor.sheet};
        const bool ok = EvtToSheet(ctx, converter, m_source.bytes, m_source.size, &book, cursor.row, title,
                                   cursor.allCounter);
        cursor.sheet = converter.SharedSheet;
        return ok;
    }

private:
    LogSource m_source;
    EvtLog m_log;
};

// SQLite logs (event, data and operation logs) are recognised but not read yet.
std::unique_ptr<LogReader> OpenSqliteLog(ConversionContext& ctx, const LogSource&)
{
    // No reader is made for this kind; the caller only sees the message.
    ctx.Message(text::kNotConvertible);
    return nullptr;
}

std::unique_ptr<LogReader> OpenEvtLog(ConversionContext& ctx, const LogSource& source)
{
    std::unique_ptr<LogReader> reader = MakeEvtReader(source);
    if (!reader)
        ctx.Message(text::kNotALog);
    return reader;
}

std::unique_ptr<LogReader> OpenDtlLog(ConversionContext& ctx, const LogSource& source)
{
    std::unique_ptr<LogReader> reader = MakeDtlReader(source);
    if (!reader)
        ctx.Message(text::kNotALog);
    return reader;
}

// The source kinds by their first bytes, in the order they are tried.
struct ReaderKind {
    const char* magic;
    std::unique_ptr<LogReader> (*open)(ConversionContext&, const LogSource&);
};
// The order is the order of the checks; the first prefix that matches decides the kind.
constexpr ReaderKind kReaderKinds[] = {
    {"SQLite format 3", &OpenSqliteLog},
    {"_evt", &OpenEvtLog},
    {"_dtl", &OpenDtlLog},
};

} // namespace

std::unique_ptr<LogReader> MakeDtlReader(const LogSource& source)
{
    // A source without bytes skips the parse and gives no reader.
    const std::optional<DtlLog> log = source.bytes ? DtlLog::Parse(source.bytes, source.size) : std::nullopt;
    if (!log)
        return nullptr;
    return std::make_unique<DtlReader>(source, *log);
}

std::unique_ptr<LogReader> MakeEvtReader(const LogSource& source)
{
    const std::optional<EvtLog> log = EvtLog::Parse(source.bytes, source.size);
    if (!log)
        return nullptr;
    return std::make_unique<EvtReader>(source, *log);
}

std::unique_ptr<LogReader> OpenLogReader(ConversionContext& ctx, const LogSource& source)
{
    for (const ReaderKind& kind : kReaderKinds) {
        // strlen leaves out the terminating zero, so only the visible prefix is compared.
        const std::size_t n = std::strlen(kind.magic);
        // The size check keeps memcmp inside the source; a 3-byte file never matches "_evt".
        if (source.bytes && source.size >= n && std::memcmp(source.bytes, kind.magic, n) == 0)
            return kind.open(ctx, source);
    }
    // No prefix matched any kind.
    ctx.Message(text::kNotALog);
    return nullptr;
}

} // namespace tabulon

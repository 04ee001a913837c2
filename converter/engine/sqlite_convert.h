#pragma once
// A SQLite log to CSV text or to a workbook: tells the kind and runs its reader.
// What the readers keep between conversions (the rows of the last event and
// operation logs, each kind's date range, the event-log language) lives here.
#include "evt_format.h"
#include "platform/book.h"
#include "sqlite_datalog.h"
#include "sqlite_eventlog.h"
#include "sqlite_kind.h"
#include "sqlite_oplog.h"

namespace tabulon {

struct DbConversionOptions {
    const ChannelSettings* channels = nullptr;  // data logs: none = the file's own formats
    int millisecond = 0;                        // 1 on; sheets also 255: follow g_bMillisecond
    EvtColumnSwitches columns;                  // event logs
};

class DbConverters {
public:
    // CSV text into the output. False when the file is not a log of a known kind
    // (61221) or its reader failed (reported by the reader).
    bool ToCsv(const QString& path, const DbConversionOptions& options, const DbReadContext& ctx, DbCsvOutput& out);
    // Sheets into the book, named after sheetName.
    bool ToBook(const QString& path, platform::Book* book, const QString& sheetName,
                const DbConversionOptions& options, const DbReadContext& ctx);

    EventDbConverter events;
    OpLogDbConverter operations;
    LogDateRange dataRange;
    LogDateRange eventRange;
    LogDateRange operationRange;
    EventLanguageChoice language;
    DbKindResult lastKind;
};

} // namespace tabulon

#pragma once
// A SQLite log to CSV text or to a workbook: tells the kind and runs its reader.
// What the readers keep between conversions (the rows of the last event and
// operation logs, each kind's date range, the event-log language) lives here.
#include "engine/evt_format.h"
#include "engine/log_reader.h"
#include "engine/sqlite_datalog.h"
#include "engine/sqlite_eventlog.h"
#include "engine/sqlite_kind.h"
#include "engine/sqlite_oplog.h"
#include "platform/book.h"

#include <memory>

namespace tabulon {

class DbConverters {
public:
    // CSV text into the output. False when the file is not a log of a known kind
    // (61221) or its reader failed (reported by the reader).
    // The context's options apply: channel formats and millisecond switch (data logs),
    // event columns and language (event logs).
    [[nodiscard]] bool ToCsv(const QString& path, ConversionContext& ctx, CsvOutput& out);
    // Sheets into the book, named after sheetName.
    [[nodiscard]] bool ToBook(const QString& path, platform::Book* book, const QString& sheetName, ConversionContext& ctx);
    // The same for a log whose kind is already told (lastKind).
    [[nodiscard]] bool KnownKindToCsv(const QString& path, ConversionContext& ctx, CsvOutput& out);
    [[nodiscard]] bool KnownKindToBook(const QString& path, platform::Book* book, const QString& sheetName, ConversionContext& ctx);

    EventDbConverter events;
    OpLogDbConverter operations;
    LogDateRange dataRange;
    LogDateRange eventRange;
    LogDateRange operationRange;
    EventLanguageChoice language;
    DbKindResult lastKind;
};

// The reader of the log-reader interface for SQLite logs: tells the kind of the
// database at source.path (opened read-only) and returns its reader, or raises the
// message (cannot be opened, 61221 no log of a known kind) and returns none.
std::unique_ptr<LogReader> MakeSqliteReader(ConversionContext& ctx, const LogSource& source);

} // namespace tabulon

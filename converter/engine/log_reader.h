#pragma once
// One interface for the readers of every source kind (".dtl" data logs and ".evt"
// event logs; the SQLite logs plug in the same way). The driver opens the source,
// asks OpenLogReader for the reader of its kind and calls ToCsv or ToSheet: it never
// switches on the kind itself.
//
// A reader:
//   - reads only its source and the options of the context (mode, millisecond switch,
//     channel formats, event columns, export time);
//   - writes CSV text into the CsvOutput it is given (a file writer streams it into
//     the CSV files, a chunk output keeps it for the view) and sheets into the book;
//   - raises its messages through ConversionContext::Message (kept in the context and
//     shown by the shell's interface); asks its questions through ctx.Ui();
//   - reports progress and sees Cancel through ctx.Progress() (none: no progress).
//
// To add a kind: a class derived from LogReader, a function that recognises the source
// and makes the reader, and one entry in the table of log_reader.cpp. SQLite logs: the
// entry "SQLite format 3" calls OpenSqliteLog, which tells the kind of database (event,
// data or operation log), opens it read-only by source.path and returns the reader of
// that kind, or raises the message and returns none. Questions (the date range:
// AskDateRange(ctx, ...)) go through ctx.
#include "engine/conversion_context.h"
#include "engine/convert_types.h"
#include "engine/csv_output.h"
#include "platform/book.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tabulon {

// A source as the driver opened it: its path and its bytes mapped whole. A reader
// that opens the file by itself (a SQLite log) uses only the path.
struct LogSource {
    QString path;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // Tells the mapping that the bytes before this offset are no longer needed, so that
    // a long log does not stay resident as it is read (no effect when unset).
    void (*release)(void* owner, std::size_t upTo) = nullptr;
    void* releaseOwner = nullptr;
    void Release(std::size_t upTo) const
    {
        if (release)
            release(releaseOwner, upTo);
    }
};

// Where a workbook conversion goes on: the shared sheet of a merged conversion (none:
// the reader starts sheets of its own named after the title), its next row, and the
// counter of its "All_%02d" continuation sheets. A single conversion starts a fresh
// cursor; the multi-file conversion carries it from file to file.
struct SheetCursor {
    platform::Sheet* sheet = nullptr;
    int row = 0;
    std::uint16_t allCounter = 0;
};

class LogReader {
public:
    virtual ~LogReader() = default;

    // The CSV text of the whole log: out.Header once, then every row. False when the
    // log cannot be converted (messages raised in ctx), cancelled, or out failed.
    [[nodiscard]] virtual bool ToCsv(ConversionContext& ctx, CsvOutput& out) = 0;

    // Every record into sheets of the book at the cursor (header rows, date and time
    // cells, continuation sheets). False when nothing could be written (messages
    // raised in ctx); true also when a continuation sheet could not be made.
    [[nodiscard]] virtual bool ToSheet(ConversionContext& ctx, platform::Book& book, SheetCursor& cursor,
                         const QString& title) = 0;
};

// The reader of the source's kind, by its first bytes ("SQLite format 3", "_evt",
// "_dtl", in this order) and the check of its header. None, after the message that
// says why (300 not a log, 61221 a kind this program cannot convert), otherwise.
// The reader keeps the source (its bytes must outlive it).
std::unique_ptr<LogReader> OpenLogReader(ConversionContext& ctx, const LogSource& source);

// The readers of this program. None when the bytes are not a log of the kind (no
// message).
std::unique_ptr<LogReader> MakeDtlReader(const LogSource& source);
std::unique_ptr<LogReader> MakeEvtReader(const LogSource& source);

} // namespace tabulon

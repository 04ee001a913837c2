#pragma once
// The panel's event log kept as a SQLite database: tables "event" (three moment
// times, watched values at the trigger and at the recovery) and "event_log"
// (category and the message in eight languages), linked by event_log_index. Every
// moment with a time becomes one row; rows go out in time order.
#include "engine/csv_output.h"
#include "engine/evt_format.h"
#include "platform/book.h"
#include "engine/sqlite_db.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace tabulon {

// One row of the last CSV conversion, kept for a later workbook export.
struct EventDbRow {
    std::int32_t kind = 0;      // 0 trigger, 1 confirm, 2 recover
    std::int32_t category = 0;
    std::int64_t time = 0;      // seconds since 1970 UTC
    QString message;
};

// Columns each table must have for the positions the reader uses.
inline constexpr int kEventMinColumns = 21;
inline constexpr int kEventLogMinColumns = 11;

// Puts the watched values into a message: each well-formed "%(WATCHn)t" (n 1 to 8,
// t one of X d f s x, after d or f an optional ".p") becomes the stored value text
// of watch n (trigger-time values for kinds 0 and 1, recovery-time values for 2).
// A malformed placeholder is left as it is.
std::string ExpandWatchPlaceholders(std::string message, int kind, const std::string (&trigger)[8],
                                    const std::string (&recover)[8]);
bool IsWatchPlaceholder(const std::string& message, std::size_t start);
std::size_t WatchPlaceholderLength(const std::string& message, std::size_t watchPos);

// The language of a conversion: asked (caller kind 1, outside modes 5 to 7, while
// "don't ask again" is off) or the stored one. 0 when the question was cancelled.
int AskEventLogLanguage(int callerKind, const QString& path, ConvertMode mode, EventLanguageChoice& choice);

class EventDbConverter {
public:
    // The CSV conversion: header line (switched-on columns and the message), then one
    // row per moment dated in the range, in time order, cut at every 5 % of the
    // moments. Replaces the kept rows once the range is settled. False when the file
    // cannot be read (61207 / 300), the date question or the progress was cancelled,
    // or the output failed.
    [[nodiscard]] bool EventDbToCsv(const QString& path, ConversionContext& ctx, const EvtColumnSwitches& columns,
                      EventLanguageChoice& language, LogDateRange& range, CsvOutput& out);

    // Reads the file and writes the rows into sheets of the book (title row, data
    // from row 1, "<name>-NN" after 60000 rows). The language is never asked.
    [[nodiscard]] bool EventDbToSheet(platform::Book* book, const QString& sheetName, const QString& path,
                        ConversionContext& ctx, const EvtColumnSwitches& columns,
                        EventLanguageChoice& language, LogDateRange& range);

    // Writes the kept rows the same way.
    bool EventDbRowsToCsv(ConversionContext& ctx, const EvtColumnSwitches& columns, CsvOutput& out) const;
    [[nodiscard]] bool EventDbRowsToSheet(platform::Book* book, const QString& sheetName, ConversionContext& ctx,
                            const EvtColumnSwitches& columns) const;

    const std::vector<EventDbRow>& Rows() const { return m_rows; }

private:
    std::vector<EventDbRow> m_rows;
};

} // namespace tabulon

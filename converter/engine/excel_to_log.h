#pragma once
// Excel to Log: makes a panel log (".dtl" or ".evt") from a workbook or a CSV file.
// The header comes from a template log, made consistent with the records written;
// the records come from the rows (excel_to_log_rows.h). The whole log is built in
// memory and written beside its target, then renamed: a failure leaves no file.
#include "engine/convert_types.h"
#include "engine/excel_to_log_rows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tabulon {

inline constexpr std::int32_t kExcelToLogDataLog = 0, kExcelToLogEventLog = 1;
inline constexpr std::int32_t kImportWorkbook = 5, kImportCsv = 6;

// What the Excel-to-log dialog passes.
struct ExcelToLogParams {
    std::int32_t LogType = kExcelToLogDataLog;  // 0 data log (".dtl"), 1 event log (".evt")
    std::int32_t LogTypeCode = 2;               // 2 data log, 3 event log; not used here
    std::int32_t ImportKind = 0;                // 5 workbook, 6 CSV text
    QString TemplatePath;
    QString ImportPath;
    QString ExportName;                         // no folder, no extension
    ChannelFormats Channels;                    // from "Format ..."; empty: the template's
};

// A message for the user: a text number and, for some, lines of detail.
struct ExcelToLogMessage {
    int textId = 0;
    QStringList details;
};

struct ExcelToLogResult {
    bool written = false;     // the new log is in place
    QString outputPath;
    std::size_t records = 0;  // records written
    std::vector<ExcelToLogMessage> messages;  // failures, and rows passed over
};

// The template checked and the header the output begins with.
struct LogTemplate {
    QByteArray header;        // the template's header, made consistent with the records
    bool eventLog = false;
    bool withHundredths = false;  // data log records carry the hundredths byte (0x12000)
    ChannelFormats channels;  // the layout the records are encoded with
};

// Checks the template's bytes for the log type and the chosen channel formats and
// builds the output header: a layout B event template gets version 0x10020 (the
// records are written in layout A); the text kinds chosen with "Format ..." replace
// those of the channel table. 0 (none) on success, else the text number of the refusal
// (300 not a log; 61259 another log type; 61260 formats of another layout).
[[nodiscard]] int CheckTemplate(const QByteArray& bytes, std::int32_t logType, const ChannelFormats& chosen, LogTemplate& out);

// The output: the import file's folder, the export name, ".dtl" or ".evt". Empty when
// the export name is not a plain file name (empty, a separator, "." or "..").
QString ExcelToLogOutputPath(const ExcelToLogParams& params);

// Records of a CSV text or a workbook's sheets, appended to out. Rows that cannot be
// converted are passed over and described in notes; blank rows are counted.
struct ImportNotes {
    QStringList refused;  // "Line n: why" / "Sheet s: why"
    int blankLines = 0;
    std::size_t records = 0;
};
void CsvToRecords(QStringView text, const LogTemplate& tmpl, QByteArray& out, ImportNotes& notes);
// False when the book cannot be loaded.
[[nodiscard]] bool WorkbookToRecords(const QString& path, const LogTemplate& tmpl, QByteArray& out, ImportNotes& notes);

// The whole command. Messages: 61206 (template or output cannot be opened), the
// refusals of CheckTemplate, 61263 (export name), 61264 (import kind), 61261 (import
// unreadable), 61262 (no rows), 61252 with the rows passed over, 61253 with the blank
// lines skipped.
ExcelToLogResult ExcelToLogCommand(const ExcelToLogParams& params);

// Writes the bytes beside the target and renames them onto it; false when the file
// cannot be written (the target is then as it was).
[[nodiscard]] bool WriteFileReplacing(const QString& path, const QByteArray& bytes);

} // namespace tabulon

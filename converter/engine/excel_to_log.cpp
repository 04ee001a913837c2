/*
 * Builds an event or data log from a CSV file or a workbook, using an existing log as the
 * template. ExcelToLogCommand first reads the template and checks it with CheckTemplate, which
 * keeps its header and channel table. It then derives the output path beside the import file and
 * converts each row through CsvToRecords or WorkbookToRecords, appending records after the header
 * while ImportNotes counts records, blank lines and refused rows. The log is written through
 * WriteFileReplacing only when at least one record was made, and each refusal is returned as a
 * text number in the result's messages.
 */
#include "engine/excel_to_log.h"

#include "engine/XLSSheetGenerator.h"
#include "engine/csv_writer.h"
#include "engine/dtl_format.h"
#include "engine/engine_texts.h"
#include "engine/evt_format.h"
#include "platform/file_beside.h"
#include "platform/book.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace tabulon {

namespace {

// Details shown for the rows passed over; the rest are counted.
constexpr int kMaxRefusedDetails = 50;

// Writes v little-endian over four bytes that bytes already holds, starting at pos.
void putLe32(QByteArray& bytes, qsizetype pos, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        bytes[pos + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void refuse(ImportNotes& notes, const QString& where, RowFault fault, bool sheet, const QString& sheetName = {})
{
    // The refusal line is built from where and the fault's text; rows from a workbook are then
    // wrapped in the sheet line carrying the sheet name.
    QString line = FormatText(text::kRowLine, where, LoadText(RowFaultText(fault)));
    if (sheet)
        line = FormatText(text::kSheetLine, sheetName, line);
    notes.refused.push_back(line);
}

} // namespace

// Returns 0 and fills out when the template fits; otherwise it returns the text number of the
// refusal and leaves out untouched.
int CheckTemplate(const QByteArray& bytes, std::int32_t logType, const ChannelFormats& chosen, LogTemplate& out)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    // The four magic bytes and at least one more byte must be present before anything is compared.
    if (size <= 4)
        return text::kNotALog;
    LogTemplate t;
    if (std::memcmp(data, "_evt", 4) == 0) {
        if (size <= kEvtHeaderLength)
            return text::kNotALog;
        const std::uint32_t version = ReadLe32(data + 4);
        if (version != kEvtVersionA && version != kEvtVersionB)
            return text::kNotALog;
        // A recognised log of the other kind than the one asked for is refused as a mismatch, not
        // as not a log.
        if (logType != kExcelToLogEventLog)
            return text::kTemplateKindMismatch;
        t.eventLog = true;
        t.header = bytes.left(static_cast<qsizetype>(kEvtHeaderLength));
        putLe32(t.header, 4, kEvtVersionA);  // the records are written in layout A
        out = std::move(t);
        return 0;
    }
    if (std::memcmp(data, "_dtl", 4) != 0)
        return text::kNotALog;
    std::size_t headerLength = 0, recordLength = 0;
    std::optional<std::size_t> names;
    if (size <= 20 || !DtlCheckHeader(data, size, headerLength, recordLength, names))
        return text::kNotALog;
    if (logType != kExcelToLogDataLog)
        return text::kTemplateKindMismatch;
    // The channel count is at offset 12. Each channel has an 8-byte entry from offset 20, whose
    // first four bytes hold the type, as the rewrite below shows.
    const std::uint32_t count = ReadLe32(data + 12);
    t.header = bytes.left(static_cast<qsizetype>(headerLength));
    // Records made later follow the template's version, which decides whether times carry
    // hundredths.
    t.withHundredths = ReadLe32(data + 4) == kDtlVersion12000;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + 20 + 8 * i;
        t.channels.push_back({static_cast<std::int32_t>(ReadLe32(e)), static_cast<std::int32_t>(ReadLe32(e + 4))});
    }
    if (!chosen.empty()) {
        // "Format ..." chooses among the text kinds only: the layout must stay the
        // template's, and the kinds chosen go into the header so the log reads back
        // as it was written.
        if (chosen.size() != t.channels.size())
            return text::kChannelFormatsMismatch;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const ChannelFormat& a = t.channels[i];
            const ChannelFormat& b = chosen[i];
            // Word counts must match, and types may differ only when both are text kinds, kString
            // or above; e.g. kString against a numeric type is refused.
            if (a.words != b.words || (a.type != b.type && (a.type < kString || b.type < kString)))
                return text::kChannelFormatsMismatch;
        }
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            // Only entries whose type changed are rewritten in the header.
            if (chosen[i].type != t.channels[i].type) {
                t.channels[i].type = chosen[i].type;
                putLe32(t.header, static_cast<qsizetype>(20 + 8 * i), static_cast<std::uint32_t>(chosen[i].type));
            }
        }
    }
    out = std::move(t);
    return 0;
}

QString ExcelToLogOutputPath(const ExcelToLogParams& params)
{
    const QString& name = params.ExportName;
    // Names that are empty, dot or dot-dot, or that carry a separator or NUL are refused, so the
    // output stays a plain file in the import folder.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)))
        return {};
    const qsizetype slash = std::max(params.ImportPath.lastIndexOf(u'/'), params.ImportPath.lastIndexOf(u'\\'));
    // The folder is the import path up to and including its last slash or backslash, and empty
    // when there is none; e.g. "D:/in/a.csv" with name "out" for an event log gives
    // "D:/in/out.evt".
    const QString folder = slash >= 0 ? params.ImportPath.left(slash + 1) : QString();
    return folder + name + (params.LogType == kExcelToLogEventLog ? u".evt"_qs : u".dtl"_qs);
}

void CsvToRecords(QStringView text, const LogTemplate& tmpl, QByteArray& out, ImportNotes& notes)
{
    const CsvText csv = ParseCsvText(text);
    std::size_t first = 0;
    if (!csv.lines.empty() && IsExportTimeLine(csv.lines[0]))
        first = 1;  // the export time an event-log CSV may begin with
    if (first >= csv.lines.size())
        return;
    const qsizetype titles = csv.lines[first].line;
    ++first;  // the titles
    // Blank lines are counted only after the titles line, because those before it are not data.
    for (qsizetype blank : csv.blankLines)
        if (blank > titles)
            ++notes.blankLines;
    for (std::size_t i = first; i < csv.lines.size(); ++i) {
        const CsvLine& line = csv.lines[i];
        const RowFault fault = tmpl.eventLog ? CsvEventRow(line.fields, out)
                                             : CsvDataRow(tmpl.channels, tmpl.withHundredths, line.fields, out);
        if (fault == RowFault::None)
            ++notes.records;
        else
            refuse(notes, QString::number(line.line), fault, false);
    }
}

bool WorkbookToRecords(const QString& path, const LogTemplate& tmpl, QByteArray& out, ImportNotes& notes)
{
    const std::filesystem::path file = QFile::encodeName(path).toStdString();  // the bytes, never a wide conversion
    platform::BookPtr book = platform::CreateBookForFile(file);
    if (!book || !book->load(file))
        return false;
    XLSSheetGenerator reader;
    for (int s = 0; s < book->sheetCount(); ++s) {
        platform::Sheet* sheet = book->getSheet(s);
        if (!sheet)
            continue;
        const QString sheetName = QString::number(s + 1);
        TextTable table;
        // A sheet that ReadSheet refuses is noted with the formula text and skipped, and the other
        // sheets are still read.
        if (!reader.ReadSheet(sheet, table)) {
            notes.refused.push_back(FormatText(text::kSheetLine, sheetName, LoadText(text::kSheetHasFormula)));
            continue;
        }
        // The titles: the first row that is not blank, after the export time an
        // event-log sheet may begin with.
        std::size_t titles = 0;
        while (titles < table.size() && IsBlankRow(table[titles]))
            ++titles;
        // An export-time line counts only when its first cell matches and every other cell is
        // blank; the blank rows after it are skipped as well.
        if (titles < table.size() && IsExportTimeLine({0, {table[titles].empty() ? QString() : table[titles][0]}})
            && std::all_of(table[titles].begin() + 1, table[titles].end(), [](const QString& c) { return c.trimmed().isEmpty(); })) {
            ++titles;
            while (titles < table.size() && IsBlankRow(table[titles]))
                ++titles;
        }
        // E.g. a table holding only titles gives titles+1 == size, so the sheet is passed over
        // without a note.
        if (titles + 1 >= table.size())
            continue;  // titles alone, or nothing
        // The width comes from the table's first row. An event sheet must be five columns wide,
        // and a data sheet must have two or three columns before the channels.
        const int width = static_cast<int>(table[0].size());
        const int leading = tmpl.eventLog ? 0 : width - static_cast<int>(tmpl.channels.size());
        if (tmpl.eventLog ? width != 5 : (leading != 2 && leading != 3)) {
            notes.refused.push_back(FormatText(text::kSheetLine, sheetName, LoadText(text::kSheetColumnsMismatch)));
            continue;
        }
        const int firstRow = sheet->firstRow();
        for (std::size_t r = titles + 1; r < table.size(); ++r) {
            const std::vector<QString>& cells = table[r];
            if (IsBlankRow(cells)) {
                ++notes.blankLines;
                continue;
            }
            const RowFault fault = tmpl.eventLog ? SheetEventRow(*book, cells, out)
                                                 : SheetDataRow(*book, tmpl.channels, tmpl.withHundredths, leading,
                                                                cells, out);
            if (fault == RowFault::None)
                ++notes.records;
            else
                refuse(notes, QString::number(firstRow + static_cast<int>(r) + 1), fault, true, sheetName);
        }
    }
    book->release();
    return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes)
{
    platform::FileBeside file;
    // Each step runs only if the previous one succeeded, and the first failure makes the result
    // false.
    return file.open(QFile::encodeName(path).toStdString())
           && file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())) && file.close() && file.rename();
}

ExcelToLogResult ExcelToLogCommand(const ExcelToLogParams& params)
{
    ExcelToLogResult result;
    // Each failure appends its text number and returns the result so far, so messages added
    // earlier stay ahead of it.
    auto fail = [&result](int textId) {
        result.messages.push_back({textId, {}});
        return result;
    };

    QFile templateFile(params.TemplatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        return fail(text::kFailedToOpen);
    const QByteArray templateBytes = templateFile.readAll();
    templateFile.close();
    LogTemplate tmpl;
    // A non-zero result is itself the text number to report.
    if (const int refusal = CheckTemplate(templateBytes, params.LogType, params.Channels, tmpl))
        return fail(refusal);

    result.outputPath = ExcelToLogOutputPath(params);
    if (result.outputPath.isEmpty())
        return fail(text::kExportNameInvalid);

    QByteArray log = tmpl.header;
    ImportNotes notes;
    if (params.ImportKind == kImportWorkbook) {
        if (!WorkbookToRecords(params.ImportPath, tmpl, log, notes))
            return fail(text::kImportUnreadable);
    } else if (params.ImportKind == kImportCsv) {
        TextFile text;
        if (!TextFileRead(text, params.ImportPath))
            return fail(text::kImportUnreadable);
        CsvToRecords(text.Text(), tmpl, log, notes);
    } else {
        return fail(text::kImportKindUnknown);
    }

    if (!notes.refused.isEmpty()) {
        // Up to 50 details are kept; e.g. 73 refused rows give 50 lines and a last one reporting
        // 23 more.
        ExcelToLogMessage m{text::kRowsNotConverted, notes.refused.mid(0, kMaxRefusedDetails)};
        if (notes.refused.size() > kMaxRefusedDetails)
            m.details.push_back(FormatText(text::kMoreRowsNotConverted,
                                           QString::number(notes.refused.size() - kMaxRefusedDetails), u"-"_qs));
        result.messages.push_back(std::move(m));
    }
    if (notes.blankLines > 0)
        result.messages.push_back(
            {text::kBlankLinesSkipped, {FormatText(text::kBlankLinesSkipped, QString::number(notes.blankLines), u"-"_qs)}});
    // This is checked after the notes are added, so a file with only refused rows still returns
    // their details ahead of kNoRowsToConvert.
    if (notes.records == 0)
        return fail(text::kNoRowsToConvert);
    // Nothing is written unless a record was made; the log is the template header followed by the
    // records.
    if (!WriteFileReplacing(result.outputPath, log))
        return fail(text::kFailedToOpen);
    result.written = true;
    result.records = notes.records;
    return result;
}

} // namespace tabulon

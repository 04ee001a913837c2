/*
 * Drives a single conversion of a panel log into CSV files or a workbook. ConvertFiles builds
 * ConversionOptions from the stored settings, and ConvertWith clears the previous results and
 * creates a ConversionContext. ConvertWith then dispatches on the output kind and copies the
 * context's messages into m_messages. Both paths map the source, open the reader through
 * openReader, resolve the destination and create folders only when needed. Both treat a source
 * changed during reading as a failure. m_written is set only after a successful write.
 */
#include "shell/conversion_driver.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/log_reader.h"
#include "engine/mapped_log.h"
#include "platform/book.h"
#include "shell/path_helpers.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace tabulon {

QString ExportTimeText(const QDateTime& now)
{
    // For example, 5 March 2024 at 14:07:09 gives "2024/03/05 14:07:09".
    return now.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString ExportTimeFirstLine(const QString& source, const RegistrySettings& settings, const QDateTime& now)
{
    // The extension comparison is upper case, so "log.evt" and "LOG.EVT" both qualify; other
    // sources get no first line.
    if (!settings.bExportTime || UpperExtension(source) != QLatin1String("EVT"))
        return QString();
    return ExportTimeText(now) + QStringLiteral("\r\r");
}

bool HoldsRowsShown(ConversionContext& ctx, std::uint64_t rowsWritten)
{
    // Passes when the view shows no row filter (rowsShown off) or when at least one row was
    // written.
    if (!ctx.Options().rowsShown || rowsWritten > 0)
        return true;
    ctx.Message(text::kNoRowsSaved);
    return false;
}

EvtColumnSwitches EventColumnsOf(const RegistrySettings& settings)
{
    EvtColumnSwitches c;
    c.eventNo = settings.bColEventNo != 0;
    c.category = settings.bColCategory != 0;
    c.date = settings.bColDate != 0;
    c.time = settings.bColTime != 0;
    c.occurrence = settings.bColOccurrence != 0;
    c.elapsed = settings.bColElapsed != 0;
    return c;
}

namespace {

// The reader of a mapped source; none after the message that says why.
std::unique_ptr<LogReader> openReader(ConversionContext& ctx, const QString& source, const MappedLog& mapped)
{
    // Three cases: the file changed while it was being mapped, the system reported an error code,
    // or neither, which means an empty file.
    if (!mapped.Ok()) {
        if (mapped.Changed())
            ctx.Message(text::kFailedToOpen);
        else if (mapped.Error())
            ctx.FileError(FileErrorFromErrno(mapped.Error()), source);
        else
            ctx.Message(text::kNotALog);  // an empty file
        return nullptr;
    }
    return OpenLogReader(ctx, mapped.Source());
}

} // namespace

bool ConversionDriver::ConvertFiles(const QString& source, const ChannelSettings* channels, std::uint8_t outputKind,
                                    std::uint8_t encoding, const QString& destination, std::uint8_t milliseconds,
                                    ConvertMode mode)
{
    ConversionOptions options;
    options.mode = mode;
    if (channels)
        options.channels = *channels;
    options.milliseconds = milliseconds;
    options.millisecondSetting = m_millisecondSetting;
    options.eventColumns = EventColumnsOf(m_settings);
    options.eventLanguage = m_settings.nLanguage;
    options.eventAskDialog = m_settings.nAskDialog;
    return ConvertWith(source, std::move(options), outputKind, encoding, destination);
}

bool ConversionDriver::ConvertWith(const QString& source, ConversionOptions options, std::uint8_t outputKind,
                                   std::uint8_t encoding, const QString& destination)
{
    // Both are cleared first, so after a failure WrittenFiles is empty and Messages holds only
    // this call's messages.
    m_written.clear();
    m_messages.clear();
    // An export time already in the options is kept, so a caller's timestamp wins over the current
    // time.
    if (m_settings.bExportTime && options.exportTime.isEmpty())
        options.exportTime = ExportTimeText(QDateTime::currentDateTime());
    ConversionContext ctx(m_ui, std::move(options));
    bool written = false;
    // Any other output kind writes nothing and returns false.
    if (outputKind == kOutputCsv)
        written = convertToCsv(ctx, source, encoding, destination);
    else if (outputKind == kOutputWorkbook)
        written = convertToWorkbook(ctx, source, destination);
    // Messages are copied even on failure, so callers can inspect why it failed.
    m_messages = ctx.Messages();
    return written;
}

bool ConversionDriver::convertToCsv(ConversionContext& ctx, const QString& source, std::uint8_t encoding,
                                    const QString& destination)
{
    // mapped must outlive the reader, which reads from its mapping.
    const MappedLog mapped(source);
    const std::unique_ptr<LogReader> reader = openReader(ctx, source, mapped);
    if (!reader)
        return false;
    QString target = destination;
    // The reader is opened before the destination is checked, so an unreadable source is reported
    // first.
    if (!resolveDestination(ctx, source, target))
        return false;
    const QString firstLine = ExportTimeFirstLine(source, m_settings, QDateTime::currentDateTime());
    const QString outputPath = ReplaceExtension(target.isEmpty() ? source : target, QStringLiteral(".csv"));
    // The rows are encoded into the parts as the reader converts them; the folder is
    // made when the first part begins, so a log that cannot be converted leaves none.
    CsvFileOutput out(ctx, outputPath, encoding, firstLine);
    out.SetBeforeFirstPart([&] { return makeFolder(ctx, target); });
    // ToCsv streams rows into out; the folder callback runs only when the first part starts.
    const bool converted = reader->ToCsv(ctx, out);
    // This check follows the conversion because the file may change while it is being read; any
    // parts written so far are not recorded.
    if (mapped.Changed()) {
        // Cut short or rewritten by another program meanwhile: the parts are dropped.
        ctx.Message(text::kFailedToOpen);
        return false;
    }
    if (!converted || !HoldsRowsShown(ctx, out.Rows()))
        return false;
    // m_written is set only when Finish succeeds, so a failed flush leaves it empty.
    const CsvWriteResult result = out.Finish();
    if (!result.ok())
        return false;
    m_written = result.files;
    return true;
}

bool ConversionDriver::convertToWorkbook(ConversionContext& ctx, const QString& source, const QString& destination)
{
    // Paths stay the bytes the system gives (never converted to wide strings).
    platform::BookPtr book = platform::CreateBookForFile(std::filesystem::path(QFile::encodeName(destination).toStdString()));
    if (!book) {
        ctx.Message(text::kFailedNewWorksheet);
        return false;
    }
    bool converted = false;
    {
        const MappedLog mapped(source);
        const std::unique_ptr<LogReader> reader = openReader(ctx, source, mapped);
        if (!reader)
            return false;
        // A fresh sheet cursor: sheets of their own, named after the title.
        SheetCursor cursor;
        converted = reader->ToSheet(ctx, *book, cursor, FileTitleFromPath(source));
        if (mapped.Changed()) {
            ctx.Message(text::kFailedToOpen);
            return false;
        }
    } // the source is closed before anything is written
    // A conversion that produced no sheet counts as a failure even if ToSheet returned true.
    if (!converted || book->sheetCount() < 1 || !HoldsRowsShown(ctx, ctx.RowsWritten()))
        return false;

    QString target = destination;
    // The destination and folder are handled only after a successful conversion, so a failed
    // conversion leaves no new folder.
    if (!resolveDestination(ctx, source, target) || !makeFolder(ctx, target))
        return false;
    const QString upper = UpperExtension(target);
    // The destination's extension is kept in lower case, or ".xlsx" when it has none; for example,
    // "Dest.XLS" gives ".xls".
    const QString extension = upper.isEmpty() ? QStringLiteral(".xlsx") : QLatin1Char('.') + upper.toLower();
    const QString outputPath = ReplaceExtension(target.isEmpty() ? source : target, extension);
    // errno is cleared so that a code left over from earlier calls is not reported as the save
    // error.
    errno = 0;
    if (!book->save(std::filesystem::path(QFile::encodeName(outputPath).toStdString()))) {
        // The file and the cause; when the system names none, the book's own account too.
        const int code = FileErrorFromErrno(errno);
        ctx.FileError(code, outputPath);
        const QString detail = QString::fromStdString(book->errorMessage());
        // The book's own message is added only when errno maps to the unknown-error text and the
        // message is not empty.
        if (FileErrorText(code) == text::kUnknownError && !detail.isEmpty())
            ctx.Ui().DetailText(detail, ctx.Mode() == kModeCommandLine);
        return false;
    }
    m_written = QStringList{outputPath};
    return true;
}

bool ConversionDriver::resolveDestination(ConversionContext& ctx, const QString& source, QString& destination)
{
    if (destination.isEmpty())
        return true;
    // Paths use "/" here; "\" is read as a separator too.
    destination.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype sep = destination.lastIndexOf(QLatin1Char('/'));
    const QString folder = sep < 0 ? QString() : destination.left(sep + 1);
    // A destination that equals its folder part ends in a separator, such as "/out/", so the
    // source's title is appended to it.
    if (destination == folder)
        destination += FileTitleFromPath(source);
    // Checked before any folder is made, so a bad destination leaves nothing.
    if (!SplitPath(destination)) {
        ctx.Message(text::kParameterIncorrect);
        return false;
    }
    return true;
}

bool ConversionDriver::makeFolder(ConversionContext& ctx, const QString& destination)
{
    const qsizetype sep = destination.lastIndexOf(QLatin1Char('/'));
    const QString folder = sep < 0 ? QString() : destination.left(sep + 1);
    // A path without a separator has an empty folder part, so nothing is created; an existing
    // folder is left as it is.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        int error = 0;
        // The errno-style code from CreateFolderPath is converted and reported together with the
        // folder that failed.
        if (!CreateFolderPath(folder, &error)) {
            ctx.FileError(FileErrorFromErrno(error), folder);
            return false;
        }
    }
    return true;
}

} // namespace tabulon

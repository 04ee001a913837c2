/*
 * Runs a list of log files into workbooks. CheckFileListSize first gates the whole run. Each file
 * is then mapped, given to the reader of its kind and written as sheets into a book. That book is
 * either saved beside the source and replaced per file, or shared and saved once at the merge
 * path. A SheetCursor carries the sheet, row and continuation counter from file to file in
 * single-sheet mode and is reset per file otherwise. Every file adds a success or fail line to the
 * report, and Cancel marks the rest failed. An unsaved merge turns every success line to fail.
 */
#include "engine/multi_file.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/log_reader.h"
#include "engine/mapped_log.h"
#include "platform/book.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace tabulon {

namespace {

constexpr int kTextSuccess = 303, kTextFail = 304, kTextCombineTo = 307, kTextAll = 150, kTextOversize = 175;
const QString kCrLf = QStringLiteral("\r\n");

std::filesystem::path fsPath(const QString& path)
{
    // Paths stay the bytes the system gives.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The size of a file that can be opened for reading; 0 otherwise.
qint64 readableSize(const QString& path)
{
    // isFile rules out folders; a file that opens but is empty also gives 0, which the size check
    // treats as unreadable.
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    return f.size();
}

QString reportLine(const QString& path, bool success)
{
    // Path, two spaces, text, "!" and CR LF: the merge branch replaces lines by this exact shape,
    // so both must agree.
    return path + QStringLiteral("  ") + LoadText(success ? kTextSuccess : kTextFail) + QStringLiteral("!") + kCrLf;
}

// Why a save failed, as the user reads it: the system's cause, else the book's account.
QString saveFailureText(int savedErrno, platform::Book& book)
{
    // A cause that maps to a known text is shown alone; only an unknown one is followed by the
    // book's own error message, after ": ", when it has one.
    const int textId = FileErrorText(FileErrorFromErrno(savedErrno));
    if (textId != text::kUnknownError)
        return LoadText(textId);
    const QString detail = QString::fromStdString(book.errorMessage());
    return detail.isEmpty() ? LoadText(textId) : LoadText(textId) + QStringLiteral(": ") + detail;
}

// Converts one source into the book at the cursor; false when nothing usable was made.
bool convertInto(ConversionContext& ctx, const QString& path, platform::Book& book, SheetCursor& cursor)
{
    // The mapping lives to the end of this function, past the reader that holds pointers into its
    // bytes.
    const MappedLog mapped(path);
    if (!mapped.Ok()) {
        // Error 0 means the file is empty, which is reported as not a log.
        if (mapped.Error())
            ctx.FileError(FileErrorFromErrno(mapped.Error()), path);
        else
            ctx.Message(text::kNotALog);
        return false;
    }
    const std::unique_ptr<LogReader> reader = OpenLogReader(ctx, mapped.Source());
    if (!reader)
        return false;
    const bool converted = reader->ToSheet(ctx, book, cursor, FileTitleFromPath(path));
    // Checked after the conversion: a file cut short or rewritten while it was read counts as
    // failed even when ToSheet succeeded.
    if (mapped.Changed()) {
        ctx.Message(text::kFailedToOpen);
        return false;
    }
    return converted;
}

} // namespace

QString CheckFileListSize(const QStringList& files)
{
    qint64 total = 0;
    for (const QString& f : files) {
        const qint64 size = readableSize(f);
        // The first unreadable or empty file stops the check and alone is named.
        if (size == 0)
            return kCrLf + f + kCrLf + LoadText(text::kFailedToOpen);
        total += size;
    }
    // The limit is inclusive: a total of exactly kMultiFileSizeLimit passes.
    if (total <= kMultiFileSizeLimit)
        return {};
    QString report;
    for (const QString& f : files)
        report += f + kCrLf;
    return report + kCrLf + LoadText(kTextOversize);
}

QString MultiFileWorkbookPath(const QString& source)
{
    // Both separator kinds count. The dot is taken only when it lies after the separator and not
    // right after it. So "/x/a.dtl" gives "/x/a.xlsx", "/x/.dtl" gives "/x/.dtl.xlsx", and
    // "/a.b/log" gives "/a.b/log.xlsx".
    const qsizetype sep = std::max(source.lastIndexOf(u'/'), source.lastIndexOf(u'\\'));
    const qsizetype dot = source.lastIndexOf(u'.');
    const QString stem = dot > sep + 1 ? source.left(dot) : source;
    return stem + QStringLiteral(".xlsx");
}

MultiFileResult ConvertFileList(ConversionContext& ctx, const MultiFileRequest& request)
{
    MultiFileResult result;
    result.report = CheckFileListSize(request.files);
    if (!result.report.isEmpty())
        return result;

    // These options hold for every file of the run and are set before any is opened.
    ctx.Options().mode = kModeMultiFile;
    ctx.Options().channels = request.channels;
    ctx.Options().milliseconds = kMillisecondFollowSetting;

    const bool combine = request.combine;
    const bool single = combine && request.singleSheet;
    // When not combining, the book is created for an empty path and saved under each file's own
    // target later.
    platform::BookPtr book = platform::CreateBookForFile(fsPath(combine ? request.mergeFileName : QString()));
    if (!book)
        return result;
    SheetCursor cursor;
    if (single) {
        // The one shared sheet is made up front; when it cannot be made, the run returns with an
        // empty report.
        cursor.sheet = book->addSheet(LoadText(kTextAll).toStdWString());
        if (!cursor.sheet) {
            ctx.Message(text::kFailedNewWorksheet);
            return result;
        }
    }

    QString report;
    int succeeded = 0;
    bool cancelled = false;
    const qsizetype count = request.files.size();
    std::uint64_t done = 0;
    std::uint16_t lastPercent = 0, startTime = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString& file = request.files[i];
        // After Cancel, each remaining file gets a fail line without being opened.
        if (cancelled) {
            report += reportLine(file, false);
            continue;
        }
        // Outside single-sheet mode, each file starts a sheet of its own at row 0.
        if (!single) {
            cursor.row = 0;
            cursor.sheet = nullptr;
        }
        bool ok = convertInto(ctx, file, *book, cursor);
        if (ok && !combine) {
            // A conversion that produced no sheet saves nothing, yet still counts as a success.
            if (book->sheetCount() > 0) {
                const QString target = MultiFileWorkbookPath(file);
                // The question is asked only when the target exists; any answer but Ok counts the
                // file as failed.
                if (QFileInfo::exists(target)
                    && ctx.Ui().MessageBox(text::kFileExists, MessageButtons::OkCancel) != MessageAnswer::Ok) {
                    ok = false;  // the user keeps the file that stands there
                } else {
                    // Cleared so that a save failing without setting errno is not reported by an
                    // older cause.
                    errno = 0;
                    if (book->save(fsPath(target))) {
                        result.written << target;
                    } else {
                        ctx.FileError(FileErrorFromErrno(errno), target);
                        ok = false;
                    }
                }
            }
        }
        if (!combine) {
            // A fresh book for the next file, so nothing of this one reaches it.
            book->release();
            // When a fresh book cannot be made, the result returned is empty, without the report
            // built so far.
            book = platform::CreateBookForFile(fsPath(QString()));
            if (!book)
                return {};
        }
        if (ok)
            ++succeeded;
        report += reportLine(file, ok);
        // The progress grows by 100 per file against a total of count, so after 2 of 4 files done
        // is 200.
        done += 100;
        if (!ReportProgress(static_cast<std::uint64_t>(count), done, lastPercent, startTime, kStageReading,
                            ctx.Progress()))
            cancelled = true;
    }

    // The merge is saved only when the run was not cancelled, at least one file succeeded and the
    // book holds a sheet.
    if (combine && !cancelled && succeeded > 0 && book->sheetCount() > 0) {
        result.mergeAttempted = true;
        errno = 0;
        if (book->save(fsPath(request.mergeFileName))) {
            result.mergeSaved = true;
            result.written << request.mergeFileName;
            report += kCrLf + LoadText(kTextCombineTo) + QLatin1Char(' ') + request.mergeFileName;
        } else {
            // The save went to a temporary file that is gone again: what stood at the
            // merge path is untouched.
            const QString cause = FormatText(text::kFileAndReason, request.mergeFileName, saveFailureText(errno, *book));
            // A failed merge save turns every success line to fail before the cause is appended.
            ReplaceAll(report, QStringLiteral("  ") + LoadText(kTextSuccess) + QStringLiteral("!") + kCrLf,
                       QStringLiteral("  ") + LoadText(kTextFail) + QStringLiteral("!") + kCrLf);
            report += kCrLf + cause;
        }
    } else if (combine) {
        // Combining without a save (cancelled, nothing succeeded or no sheet) also turns every
        // line to fail, but adds no cause and leaves mergeAttempted false.
        ReplaceAll(report, QStringLiteral("  ") + LoadText(kTextSuccess) + QStringLiteral("!") + kCrLf,
                   QStringLiteral("  ") + LoadText(kTextFail) + QStringLiteral("!") + kCrLf);
    }
    book->release();
    result.report = report;
    return result;
}

} // namespace tabulon

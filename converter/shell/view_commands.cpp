// The view's commands that write files or change settings: Save As, Export to Excel,
// Preferences, Time Format and Help Topics.
#include "shell/CTabulonView.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/csv_writer.h"
#include "platform/book.h"
#include "shell/CDlgPropertyPage.h"
#include "shell/CDlgTimeFormat.h"
#include "shell/CTabulonDoc.h"
#include "shell/GuiRegistry.h"
#include "shell/conversion_driver.h"
#include "shell/path_helpers.h"
#include "shell/profile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <filesystem>

namespace tabulon {

namespace {

std::filesystem::path fsPath(const QString& path)
{
    // encodeName gives the path in the file system's local 8-bit encoding, which std::filesystem
    // then takes as bytes.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

ConversionOptions CTabulonView::shownOptions(ConvertMode mode) const
{
    // Starts from the options the shown text was made with, then replaces the mode, milliseconds,
    // rows shown and channels.
    ConversionOptions options = m_shownOptions;
    options.mode = mode;
    // The millisecond column as the view shows it.
    options.milliseconds = options.millisecondSetting ? 1 : 0;
    options.rowsShown = m_rowsShown;
    const bool dataLog = m_shown == Shown::Dtl || m_shown == Shown::DataDb;
    // Channels are passed on only for a data log whose channels were confirmed; otherwise they are
    // cleared so that channels stored earlier are not applied.
    if (dataLog && !m_channels.empty())
        options.channels = m_channels;
    else
        options.channels.reset();
    return options;
}

bool CTabulonView::shownLogUnchanged(const QString& source) const
{
    const QFileInfo now(source);
    ConversionOptions options;
    options.mode = kModeSaveAs;
    // This context, in Save As mode, serves only to show the two messages below.
    ConversionContext ctx(*m_state.ui, options);
    if (!now.isFile()) {
        ctx.Message(text::kFailedToOpen);
        return false;
    }
    // The text is converted again from the file, so both the size and the modification time
    // recorded at load must still match; any difference stops the run with a message.
    if (now.size() != m_shownSize || now.lastModified() != m_shownModified) {
        ctx.Message(text::kLogChanged);
        return false;
    }
    return true;
}

bool CTabulonView::writeWorkbook(const QString& source, const QString& output, ConvertMode mode)
{
    const ConversionOptions options = shownOptions(mode);
    if (m_shown == Shown::EventDb || m_shown == Shown::OpLogDb) {
        // The rows kept by the last load, without reading the database again.
        ConversionContext ctx(*m_state.ui, options);
        platform::BookPtr book = platform::CreateBookForFile(fsPath(output));
        if (!book)
            return false;
        const QString title = FileTitleFromPath(source);
        const bool ok = m_shown == Shown::EventDb
                            ? m_pEventDbConverter->EventDbRowsToSheet(book.get(), title, ctx, options.eventColumns)
                            : m_pOpLogConverter->OpLogRowsToSheet(book.get(), title, ctx, m_opLogKind);
        // A book with no sheet, or a row count that falls short of what the view shows, counts as
        // failure, and nothing is saved.
        if (!ok || book->sheetCount() < 1 || !HoldsRowsShown(ctx, ctx.RowsWritten()))
            return false;
        // errno is cleared first so that the error reported after a failed save comes from the
        // save.
        errno = 0;
        if (!book->save(fsPath(output))) {
            ctx.FileError(FileErrorFromErrno(errno), output);
            return false;
        }
        return true;
    }
    if (!shownLogUnchanged(source))
        return false;
    // For file logs the driver converts the source again with the shown options, straight into the
    // output.
    ConversionDriver driver(*m_state.ui, m_state.settings);
    return driver.ConvertWith(source, options, kOutputWorkbook, 0, output);
}

bool CTabulonView::writeCsv(const QString& source, const QString& output)
{
    // The CSV encoding is read from profile key "FILE TYPE" in section "EXPORT CSV"; it is 0 when
    // there is no profile or no such value.
    const int encoding = m_state.profile
                             ? m_state.profile->GetProfileInt(QStringLiteral("EXPORT CSV"), QStringLiteral("FILE TYPE"), 0)
                             : 0;
    const ConversionOptions options = shownOptions(kModeSaveAs);
    if (m_shown == Shown::EventDb || m_shown == Shown::OpLogDb) {
        ConversionContext ctx(*m_state.ui, options);
        CsvFileOutput out(ctx, output, static_cast<std::uint8_t>(encoding), QString());
        const bool ok = m_shown == Shown::EventDb ? m_pEventDbConverter->EventDbRowsToCsv(ctx, options.eventColumns, out)
                                                  : m_pOpLogConverter->OpLogRowsToCsv(m_opLogKind, ctx, out);
        // Short-circuiting means Finish runs only when the conversion and the row check both
        // passed, and Finish must also succeed for a true result.
        return ok && HoldsRowsShown(ctx, out.Rows()) && out.Finish().ok();
    }
    if (!shownLogUnchanged(source))
        return false;
    ConversionDriver driver(*m_state.ui, m_state.settings);
    return driver.ConvertWith(source, options, kOutputCsv, static_cast<std::uint8_t>(encoding), output);
}

void CTabulonView::OnFileSaveAs()
{
    // Nothing happens when Save As is disabled or no save-path chooser is set.
    if (!m_bSaveAsEnabled || !chooseSavePath)
        return;
    int filterIndex = 0;
    const QString path = chooseSavePath(filterIndex);
    // An empty path writes nothing.
    if (!path.isEmpty())
        SaveAsTo(path, filterIndex);
}

bool CTabulonView::SaveAsTo(QString path, int filterIndex)
{
    const QString source = m_doc.PathName();
    const QString upper = UpperExtension(path);
    // UpperExtension makes the match case-blind, so "out.Xlsx" writes a workbook.
    bool workbook = upper == QLatin1String("XLS") || upper == QLatin1String("XLSX");
    const bool csv = upper == QLatin1String("CSV");
    if (!workbook && !csv) {
        // Without a known extension the filter decides: index 0 appends ".xlsx" and any other
        // index ".csv", so "report" with filter 1 becomes "report.csv".
        workbook = filterIndex == 0;
        path += workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    }
    // The log is converted again with what its text was made from (the view keeps
    // no copy of the text).
    return workbook ? writeWorkbook(source, path, kModeSaveAs) : writeCsv(source, path);
}

void CTabulonView::OnExportToExcel()
{
    if (!m_bExportEnabled)
        return;
    const QString source = m_doc.PathName();
    // ExportToExcelWith receives a callback that writes the workbook in export mode, together with
    // the desktop opener.
    ExportToExcelWith(
        *m_state.ui, source, [&](const QString& output) { return writeWorkbook(source, output, kModeExport); },
        openWithDesktop);
}

void CTabulonView::OnPreferences()
{
    RegistrySettings& s = m_state.settings;
    CDlgPropertyPage dlg(m_state.profile, window());
    // The dialog's language index counts from 0 and the stored language from 1: language 3 is
    // index 2.
    dlg.m_nLanguageIndex = s.nLanguage - 1;
    dlg.m_nDontShow = s.nAskDialog;
    dlg.m_nExportTime = s.bExportTime;
    dlg.m_nEventNo = s.bColEventNo;
    dlg.m_nCategory = s.bColCategory;
    dlg.m_nDate = s.bColDate;
    dlg.m_nTime = s.bColTime;
    dlg.m_nOccurrence = s.bColOccurrence;
    dlg.m_nElapsed = s.bColElapsed;
    dlg.m_nShowSqliteGroup = m_bEventDbLoaded ? 1 : 0;
    dlg.m_nShowEventGroup = m_bEventLogLoaded ? 1 : 0;
    dlg.m_bOccurrence = m_bEvtNewLayout ? 1 : 0;
    dlg.OnInitDialog();
    if (execDialog(dlg) != QDialog::Accepted)
        return;
    // The don't-ask value is left out of this comparison; only the other eight fields decide
    // whether the log must be converted again.
    const bool same = dlg.GetLanguageIndex() + 1 == s.nLanguage && dlg.m_nExportTime == s.bExportTime
                      && dlg.m_nEventNo == s.bColEventNo && dlg.m_nCategory == s.bColCategory
                      && dlg.m_nDate == s.bColDate && dlg.m_nTime == s.bColTime
                      && dlg.m_nOccurrence == s.bColOccurrence && dlg.m_nElapsed == s.bColElapsed;
    if (same) {
        // Only the don't-ask choice may have changed: it is taken and stored; nothing
        // is converted again.
        if (dlg.GetDontShow() != s.nAskDialog) {
            s.nAskDialog = dlg.GetDontShow();
            StoreSetting(0);
        }
        return;
    }
    s.nLanguage = dlg.GetLanguageIndex() + 1;
    s.nAskDialog = dlg.GetDontShow();
    s.bExportTime = dlg.m_nExportTime;
    s.bColEventNo = dlg.m_nEventNo;
    s.bColCategory = dlg.m_nCategory;
    s.bColDate = dlg.m_nDate;
    s.bColTime = dlg.m_nTime;
    s.bColOccurrence = dlg.m_nOccurrence;
    s.bColElapsed = dlg.m_nElapsed;
    // In the order of the store: Language, AskDialog, then the seven switches.
    StoreSetting(1);
    StoreSetting(0);
    for (int i = 2; i <= 8; ++i)
        StoreSetting(i);
    // The language is read back from the store after writing, so s holds the value that was
    // actually stored; if the store cannot be opened or read, the chosen value stays.
    if (const auto store = qzn::GuiRegistry::Open(m_state.storePath)) {
        int language = s.nLanguage;
        if (store->GetInt("Language", language))
            s.nLanguage = language;
    }
    // Listeners receive the index counted from 0.
    emit languageIndexChanged(s.nLanguage - 1);
    // The shown log is reloaded with the new settings unless nothing is set for reloading or the
    // shown log is a SQLite data log.
    if (!m_strReloadPath.isEmpty() && m_shown != Shown::DataDb)
        OpenLogFile(m_strReloadPath, kModeReloadPrefs);
}

void CTabulonView::OnTimeFormat()
{
    // Not offered by any menu, button or shortcut (its command stays disabled); kept
    // with its profile values.
    Profile* profile = m_state.profile;
    if (!profile)
        return;
    const QString section = QStringLiteral("Settings");
    CDlgTimeFormat dlg(window());
    // Both values default to 0 when they are absent from the "Settings" section.
    dlg.m_nTimeFormat = profile->GetProfileInt(section, QStringLiteral("TimeFormat.Format"), 0);
    dlg.m_nDontAsk = profile->GetProfileInt(section, QStringLiteral("TimeFormat.DontAskAgain"), 0);
    dlg.OnInitDialog();
    if (execDialog(dlg) != QDialog::Accepted)
        return;
    profile->WriteProfileInt(section, QStringLiteral("TimeFormat.Format"), dlg.m_nTimeFormat);
    profile->WriteProfileInt(section, QStringLiteral("TimeFormat.DontAskAgain"), dlg.m_nDontAsk);
}

QString CTabulonView::ProgramFolder()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // A trailing "/" lets callers append a file name directly; the result is empty when Qt gives
    // no folder.
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/');
}

void CTabulonView::OnHelpTopics()
{
    const QString help = helpFile;
    // A missing help file is reported with a message instead of being handed to the desktop
    // opener.
    if (!QFileInfo(help).isFile()) {
        m_state.ui->MessageBox(text::kFileDoesNotExist);
        return;
    }
    // When no opener is set, nothing is opened.
    if (openWithDesktop)
        openWithDesktop(QUrl::fromLocalFile(help));
}

} // namespace tabulon

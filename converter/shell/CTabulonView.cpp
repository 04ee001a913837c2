/*
 * A read-only, non-wrapping text view that opens logs, runs the converter that fits each one and
 * shows its text. OpenLogFile maps the file, and LoadFile picks a worker from the file's leading
 * bytes and, for SQLite, from the database kind. runWorker fills the worker's options from the
 * shared settings and runs it modally, and keepShown records what was shown. The save, export and
 * event-database flags are read by the frame after each commandStateChanged. Dialogs and file
 * choosers go through replaceable function members that the constructor sets to defaults, and
 * single settings are written to the settings store by StoreSetting.
 */
#include "shell/CTabulonView.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/mapped_log.h"
#include "shell/CDlgLanguage.h"
#include "shell/CTabulonDoc.h"
#include "shell/GuiRegistry.h"
#include "shell/progress_workers.h"
#include "shell/profile.h"
#include "shell/window_texts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cstring>
#include <malloc.h>

namespace tabulon {

namespace {

// Blocks from this size on are mapped on their own (see the constructor).
constexpr int kMappedBlockBytes = 4 << 20;

} // namespace

CTabulonView::CTabulonView(ShellState& state, CTabulonDoc& doc, QWidget* parent)
    : QPlainTextEdit(parent), m_state(state), m_doc(doc), m_pOpLogConverter(std::make_unique<OpLogDbConverter>()),
      m_pEventDbConverter(std::make_unique<EventDbConverter>())
{
    setObjectName(QStringLiteral("CTabulonView"));
    // Large blocks (the document's text and block tables, the text chunks) get mappings
    // of their own: growing one moves its pages instead of copying them, so no single
    // append to a long text costs in proportion to the text already shown.
    static const bool largeBlocksMapped = mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes) != 0;
    (void)largeBlocksMapped;
    // A line of CSV text is one line on the screen, scrolled sideways when wider than
    // the window: a row of fields has no place to wrap but inside a field, and a
    // number cut in two ("19.56" over "0") reads as two numbers. The text is
    // read-only; files may be dropped.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setReadOnly(true);
    // Read-only text still answers the keys that move through it (Ctrl+Home, Ctrl+End,
    // the pages and arrows) and selects with Shift.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text is put in without undo: a long log is inserted several times faster.
    setUndoRedoEnabled(false);
    setAcceptDrops(true);
    // Drops arrive at the scroll area's viewport, so the viewport must accept them as well.
    viewport()->setAcceptDrops(true);
    // The default choosers below run their dialogs through execDialog, so replacing execDialog
    // affects all of them.
    execDialog = [](QDialog& dlg) { return dlg.exec(); };
    // The answer is true only when the language dialog is closed with OK.
    askLanguage = [this](const QString& title, int& language, int& askDialog) {
        return defaultLanguageQuestion(title, language, askDialog) != 0;
    };
    openWithDesktop = DesktopOpener();
    helpFile = ProgramFolder() + QStringLiteral("Tabulon.html");
    chooseOpenPath = [this] {
        QFileDialog dlg(this);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilter(WindowText("Log Files (*.evt *.dtl *.db)"));
        // An empty path means cancelled or nothing selected; the caller treats it as nothing to
        // do.
        return execDialog(dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front()
                                                                                       : QString();
    };
    chooseSavePath = [this](int& filterIndex) {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters{WindowText("Excel files (*.xlsx *.xls)"), WindowText("Text files (*.csv)")};
        dlg.setNameFilters(filters);
        // The current log's file title is proposed, or nothing when no log is shown.
        dlg.selectFile(m_doc.PathName().isEmpty() ? QString() : FileTitleFromPath(m_doc.PathName()));
        if (execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        // 0 means Excel and 1 means CSV; a filter not in the list gives -1. filterIndex is written
        // only on acceptance.
        filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
        return dlg.selectedFiles().front();
    };
}

CTabulonView::~CTabulonView() = default;

int CTabulonView::defaultLanguageQuestion(const QString& title, int& language, int& askDialog)
{
    CDlgLanguage dlg(window());
    // The settings are 1-based and the dialog is 0-based. Language 3 becomes index 2, and a
    // returned index 4 becomes language 5. Cancel leaves both arguments untouched.
    dlg.m_nLanguageIndex = language - 1;
    dlg.m_nDontAsk = askDialog;
    dlg.m_strCaptionSuffix = title;
    if (execDialog(dlg) != QDialog::Accepted)
        return 0;
    language = dlg.GetLanguageIndex() + 1;
    askDialog = dlg.GetDontAskAgain();
    return 1;
}

void CTabulonView::SetWholeText(const QString& text)
{
    setPlainText(text);
    // After replacing the whole text, the caret goes to the end and the end is scrolled into view.
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

void CTabulonView::AppendAtCaret(const QString& text)
{
    QTextCursor cursor = textCursor();
    // Any selection in the cursor is replaced, and the caret stays after the inserted text.
    cursor.insertText(text);
    setTextCursor(cursor);
}

void CTabulonView::ShowReport(const QString& report)
{
    SetWholeText(report);
    // The title names what the view shows: the report, no longer the log before it.
    m_doc.ShowsNoDocument(WindowText("Multi-File Management"));
    // No log is behind a report, so save, export and the language list are switched off, and the
    // frame is told to re-read the flags.
    m_bSaveAsEnabled = false;
    m_bExportEnabled = false;
    m_bEventDbLoaded = false;
    emit commandStateChanged();
}

void CTabulonView::setLanguage(int language)
{
    m_state.settings.nLanguage = language;
    // The signal carries the list's 0-based index.
    emit languageIndexChanged(language - 1);
}

bool CTabulonView::OpenLogFile(const QString& path, ConvertMode mode)
{
    // Mapped, not read into memory: a long log is let go as it is converted.
    const QFileInfo identity(path);
    const MappedLog mapped(path);
    // Only a mapping failure with a nonzero error code is reported; otherwise the source's size
    // decides what happens.
    if (!mapped.Ok() && mapped.Error() != 0) {
        m_state.ui->MessageBox(text::kFailedToOpen);
        return false;
    }
    m_strLoadPath = path;
    const LogSource source = mapped.Source();
    bool loaded = false;
    // A source of 4 bytes or fewer converts nothing and returns false without a message; only
    // m_strLoadPath has changed.
    if (source.size > 4) {
        // Reset before loading. Every branch but the event database sets m_nKeepLanguage to 0, so
        // after those the language returns to 1.
        m_bEventDbLoaded = false;
        m_bEvtNewLayout = false;
        m_nEventLog = 1;
        m_nKeepLanguage = 1;
        if (!LoadFile(source, loaded, mode)) {
            // The flags were reset above, so the frame is told even when loading fails.
            emit commandStateChanged();
            return false;
        }
        if (loaded) {
            // The size and time of the file that was loaded are kept.
            m_shownSize = identity.size();
            m_shownModified = identity.lastModified();
            m_bSaveAsEnabled = true;
            m_bExportEnabled = true;
            m_bEventLogLoaded = m_nEventLog != 0;
            if (m_nKeepLanguage == 0)
                setLanguage(1);
            // SetDocumentPath adds the path to the recent files and titles the window with the
            // file name, and the next call replaces that title with the full path.
            m_doc.SetDocumentPath(path);
            m_doc.SetTitle(path);
        } else {
            // A non-log file leaves loaded false, so a later language change reloads nothing.
            m_strReloadPath.clear();
        }
        emit commandStateChanged();
    }
    return loaded;
}

ConversionOptions CTabulonView::workerOptions(ConvertMode mode) const
{
    ConversionOptions options;
    options.mode = mode;
    // Milliseconds follow the profile setting, which defaults to on and is on when there is no
    // profile.
    options.milliseconds = kMillisecondFollowSetting;
    options.millisecondSetting =
        !m_state.profile || m_state.profile->GetProfileInt(QStringLiteral("Settings"), QStringLiteral("Output.Millisecond"), 1) != 0;
    const RegistrySettings& s = m_state.settings;
    options.eventColumns.eventNo = s.bColEventNo != 0;
    options.eventColumns.category = s.bColCategory != 0;
    options.eventColumns.date = s.bColDate != 0;
    options.eventColumns.time = s.bColTime != 0;
    options.eventColumns.occurrence = s.bColOccurrence != 0;
    options.eventColumns.elapsed = s.bColElapsed != 0;
    options.eventLanguage = s.nLanguage;
    options.eventAskDialog = s.nAskDialog;
    return options;
}

bool CTabulonView::runWorker(ConversionWorker& worker, ConvertMode mode)
{
    worker.ui = m_state.ui;
    worker.options = workerOptions(mode);
    worker.view = this;
    worker.SetFailureReporter(m_state.ui);
    // The hook runs after the options are filled, so it can change any of them before the modal
    // run.
    if (beforeWorker)
        beforeWorker(worker);
    worker.DoModal();
    // Success needs both a nonzero result and no reported failure.
    return worker.result != 0 && !worker.WorkerFailed();
}

void CTabulonView::keepShown(const ConversionWorker& worker)
{
    m_shownOptions = worker.options;
    // The date range is dropped here; the data-log database branch sets it again afterwards.
    m_shownOptions.dateRange.reset();
    // A row ends every chunk but the header line's.
    m_rowsShown = std::any_of(worker.chunks.begin() + (worker.chunks.empty() ? 0 : 1), worker.chunks.end(),
                              [](const QString& chunk) { return !chunk.isEmpty(); });
}

void CTabulonView::showTop()
{
    moveCursor(QTextCursor::Start);
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

bool CTabulonView::LoadFile(const LogSource& source, bool& loaded, ConvertMode mode)
{
    const std::uint8_t* data = source.bytes;
    const std::size_t size = source.size;
    // Null data or a source shorter than the magic never matches. strlen leaves out the
    // terminator, so "SQLite format 3" compares 15 bytes.
    auto startsWith = [&](const char* magic) {
        const std::size_t n = std::strlen(magic);
        return data && size >= n && std::memcmp(data, magic, n) == 0;
    };
    Shown shown = Shown::None;
    if (startsWith("_evt")) {
        m_nEventLog = 1;
        m_nKeepLanguage = 0;
        CProgressThreadEVT worker(window());
        worker.source = source;
        // OpenLogFile has just reset m_bEvtNewLayout, so the worker starts with 0 and its answer
        // is kept.
        worker.newLayout = m_bEvtNewLayout ? 1 : 0;
        if (!runWorker(worker, mode))
            return false;
        keepShown(worker);
        m_bEvtNewLayout = worker.newLayout != 0;
        m_strReloadPath = m_strLoadPath;
        shown = Shown::Evt;
    } else if (startsWith("_dtl")) {
        CProgressThreadDTL worker(window());
        worker.source = source;
        if (!runWorker(worker, mode))
            return false;
        keepShown(worker);
        m_channels = std::move(worker.channels);
        m_nEventLog = 0;
        m_nKeepLanguage = 0;
        // A .dtl log is not reloaded on a language change.
        m_strReloadPath.clear();
        shown = Shown::Dtl;
    } else if (startsWith("SQLite format 3")) {
        ConversionOptions options;
        options.mode = mode;
        ConversionContext ctx(*m_state.ui, options);
        DbKindResult kind;
        // A database that cannot be opened is reported (61207) and the window goes on.
        if (!DetectDbKind(m_strLoadPath, ctx, kind))
            return false;
        if (kind.kind == kDbEventLog) {
            CProgressThreadEvtDB worker(window());
            worker.converter = m_pEventDbConverter.get();
            worker.path = m_strLoadPath;
            worker.language.language = m_state.settings.nLanguage;
            worker.language.askDialog = m_state.settings.nAskDialog;
            worker.language.ask = askLanguage;
            if (!runWorker(worker, mode))
                return false;
            keepShown(worker);
            // The store is written only when the worker's answer changed the language or the ask
            // flag, and then both are written.
            if (worker.language.language != m_state.settings.nLanguage
                || worker.language.askDialog != m_state.settings.nAskDialog) {
                m_state.settings.nLanguage = worker.language.language;
                m_state.settings.nAskDialog = worker.language.askDialog;
                StoreSetting(1);
                StoreSetting(0);
            }
            // The language list is synced after every event-database load, whether or not the
            // language changed.
            emit languageIndexChanged(m_state.settings.nLanguage - 1);
            m_bEventDbLoaded = true;
            m_nEventLog = 1;
            shown = Shown::EventDb;
        } else if (kind.kind == kDbDataLog && mode != kModeReloadLanguage && mode != kModeReloadPrefs) {
            CProgressThreadDtlDB worker(window());
            worker.path = m_strLoadPath;
            if (!runWorker(worker, mode))
                return false;
            keepShown(worker);
            // Save As and Export write the rows of the range chosen here.
            m_shownOptions.dateRange = DateSpan{worker.range.start, worker.range.end};
            m_channels = std::move(worker.channels);
            m_nEventLog = 0;
            m_nKeepLanguage = 0;
            shown = Shown::DataDb;
        } else if (kind.kind == kDbOpLog) {
            CProgressThreadOpLogDB worker(window());
            worker.converter = m_pOpLogConverter.get();
            worker.path = m_strLoadPath;
            worker.kind = kind;
            if (!runWorker(worker, mode))
                return false;
            keepShown(worker);
            m_opLogKind = kind;
            m_nEventLog = 0;
            m_nKeepLanguage = 0;
            shown = Shown::OpLogDb;
        } else {
            m_state.ui->MessageBox(text::kUnsupportedFormat);
            return false;
        }
        // Every database kind that loads can be reloaded from its path.
        m_strReloadPath = m_strLoadPath;
    } else {
        m_state.ui->MessageBox(text::kNotALog);
        // This branch returns true with loaded still false, so OpenLogFile clears the reload path
        // and returns false.
        m_bEventLogLoaded = true;
        m_doc.SetModifiedFlag(false);
        return true;
    }
    // Reached only when a worker succeeded.
    m_shown = shown;
    loaded = true;
    // The text opens at its first line (the header), whatever the converter left.
    showTop();
    m_doc.SetModifiedFlag(false);
    return true;
}

void CTabulonView::OnFileOpen()
{
    // No chooser or a cancelled choice does nothing.
    const QString path = chooseOpenPath ? chooseOpenPath() : QString();
    if (!path.isEmpty())
        OpenLogFile(path, kModeOpen);
}

void CTabulonView::OnRecentFile(int index)
{
    if (!m_state.profile)
        return;
    const QStringList recent = m_state.profile->RecentFiles();
    if (index < 0 || index >= recent.size())
        return;
    // A recent file that fails to open is dropped from the list, and the signal makes the frame
    // rebuild its entries.
    if (!OpenLogFile(recent[index], kModeOpen)) {
        m_state.profile->RemoveRecentFile(index);
        emit m_doc.recentFilesChanged();
    }
}

void CTabulonView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag that carries URLs is accepted here; the drop itself decides what to open.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTabulonView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CTabulonView::dropEvent(QDropEvent* event)
{
    // Only a drop inside the view counts; the first file is opened, the others ignored.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    // The action is accepted even when the drop is ignored. A point outside the viewport
    // rectangle, or a drop with no URLs, opens nothing.
    if (!viewport()->rect().contains(event->position().toPoint()) || urls.isEmpty())
        return;
    // The local path is cut to 260 characters. A result under 3 characters, such as the empty path
    // of a non-local URL, is ignored.
    const QString name = urls.front().toLocalFile().left(260);
    if (name.size() < 3)
        return;
    OpenLogFile(name, kModeOpen);
}

void CTabulonView::OnLanguageSelChange(int index)
{
    // List index 0 becomes language 1 and is stored at once. A reload follows only when a
    // reloadable log other than a data-log database is shown.
    m_state.settings.nLanguage = index + 1;
    StoreSetting(1);
    if (!m_strReloadPath.isEmpty() && m_shown != Shown::DataDb)
        OpenLogFile(m_strReloadPath, kModeReloadLanguage);
}

bool CTabulonView::OnUpdateLanguage()
{
    // A negative value means the first call, which just records the current state.
    if (m_updateLanguageCopy < 0)
        m_updateLanguageCopy = m_bEventDbLoaded ? 1 : 0;
    // When an event database was shown at the last call and is no longer shown, the language is
    // reset to 1 once. The result enables the language list.
    if (!m_bEventDbLoaded && m_updateLanguageCopy != 0) {
        setLanguage(1);
        m_updateLanguageCopy = 0;
    } else {
        m_updateLanguageCopy = m_bEventDbLoaded ? 1 : 0;
    }
    return m_bEventDbLoaded;
}

void CTabulonView::StoreSetting(int index)
{
    // The store is opened on each call; if it cannot be opened, nothing is written.
    const std::shared_ptr<qzn::GuiRegistry> store = qzn::GuiRegistry::Open(m_state.storePath);
    if (!store)
        return;
    const RegistrySettings& s = m_state.settings;
    // Only exactly 1 counts as on; 2, for instance, is stored as off.
    auto sw = [](int on) { return on == 1 ? kSwitchOn : kSwitchOff; };
    // 0 is the ask flag, 1 the language, and 2 to 8 the export time and the six columns in order;
    // any other index writes nothing.
    switch (index) {
    case 0: store->SetInt("AskDialog", s.nAskDialog); break;
    case 1: store->SetInt("Language", s.nLanguage); break;
    case 2: store->SetInt("Export Time", sw(s.bExportTime)); break;
    case 3: store->SetInt("EventNo", sw(s.bColEventNo)); break;
    case 4: store->SetInt("Category", sw(s.bColCategory)); break;
    case 5: store->SetInt("Date", sw(s.bColDate)); break;
    case 6: store->SetInt("Time", sw(s.bColTime)); break;
    case 7: store->SetInt("Occurrence Count", sw(s.bColOccurrence)); break;
    case 8: store->SetInt("Elapsed Time", sw(s.bColElapsed)); break;
    default: break;
    }
}

} // namespace tabulon

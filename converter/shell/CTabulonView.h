#pragma once
// The view of the windowed program: a read-only text view of the CSV text of the
// last log opened. It opens logs (File Open, recent files, drops, the reloads after a
// change of language or preferences) on a worker under the progress dialog, keeps
// the state the conversions share and routes the commands.
#include "engine/conversion_context.h"
#include "engine/conversion_ui.h"
#include "engine/convert_types.h"
#include "engine/log_reader.h"
#include "engine/sqlite_eventlog.h"
#include "engine/sqlite_kind.h"
#include "engine/sqlite_oplog.h"
#include "shell/export_to_excel.h"
#include "shell/settings_registry.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

class QDialog;

namespace tabulon {

class CTabulonDoc;
class ConversionWorker;
class Profile;

// What the windows share: the nine settings, the settings store, the profile and the
// questions and messages of the window.
struct ShellState {
    RegistrySettings settings;
    QString storePath;
    Profile* profile = nullptr;
    ConversionUi* ui = nullptr;
};

class CTabulonView : public QPlainTextEdit, public EditView {
    Q_OBJECT
public:
    CTabulonView(ShellState& state, CTabulonDoc& doc, QWidget* parent = nullptr);
    ~CTabulonView() override;

    // Opens and shows a log; true when it is shown.
    bool OpenLogFile(const QString& path, ConvertMode mode);
    // Converts a file already mapped; false when the load failed, was cancelled or
    // refused; loaded tells whether a log is now shown.
    bool LoadFile(const LogSource& source, bool& loaded, ConvertMode mode);

    // Commands.
    void OnFileOpen();
    void OnFileSaveAs();
    // Save As to a chosen path (filterIndex: 0 workbooks, 1 CSV text, for a name
    // without a known extension). True when something was written.
    bool SaveAsTo(QString path, int filterIndex);
    void OnExportToExcel();
    void OnLanguageSelChange(int index);
    bool OnUpdateLanguage();
    void OnPreferences();
    void OnTimeFormat();
    void OnHelpTopics();
    // A recent-file entry; dropped from the list when it opens no log.
    void OnRecentFile(int index);
    // Writes one setting to the settings store (0 AskDialog ... 8 Elapsed Time).
    void StoreSetting(int index);
    // The folder of the program file, with a trailing separator.
    static QString ProgramFolder();

    // For the multi-file command: the log shown is let go (Save As and Export are
    // disabled by ShowReport).
    void EmptyTextChunks() { m_shown = Shown::None; }
    void ShowReport(const QString& report);
    const RegistrySettings& Settings() const { return m_state.settings; }
    ConversionUi& Ui() const { return *m_state.ui; }
    Profile* ProfileStore() const { return m_state.profile; }

    // EditView: the converters fill the view (on the user-interface thread).
    void SetWholeText(const QString& text) override;
    void AppendAtCaret(const QString& text) override;

    // State.
    const ChannelSettings& Channels() const { return m_channels; }
    const QString& ReloadPath() const { return m_strReloadPath; }
    bool SaveAsEnabled() const { return m_bSaveAsEnabled; }
    bool ExportEnabled() const { return m_bExportEnabled; }
    bool EventDbLoaded() const { return m_bEventDbLoaded; }
    bool EventLogLoaded() const { return m_bEventLogLoaded; }
    bool EvtNewLayout() const { return m_bEvtNewLayout; }

    // Seams of the windows: how a dialog runs (exec by default), the event-log
    // language question, how a file is opened with the desktop, the file choosers,
    // and a look at each worker before it runs.
    std::function<int(QDialog&)> execDialog;
    std::function<bool(const QString& fileTitle, int& language, int& askDialog)> askLanguage;
    FileOpener openWithDesktop;
    std::function<QString()> chooseOpenPath;
    std::function<QString(int& filterIndex)> chooseSavePath;
    std::function<void(ConversionWorker&)> beforeWorker;
    // The help page: "Tabulon.html" beside the program.
    QString helpFile;

signals:
    // The language box shows this index (g_nLanguage - 1).
    void languageIndexChanged(int index);
    void commandStateChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool runWorker(ConversionWorker& worker, ConvertMode mode);
    ConversionOptions workerOptions(ConvertMode mode) const;
    // What the text shown was made from, after a successful run of worker.
    void keepShown(const ConversionWorker& worker);
    // The options of a conversion of the log shown (Save As, Export): those its text
    // was made with.
    ConversionOptions shownOptions(ConvertMode mode) const;
    // False (reported) when the log shown is gone or changed since it was opened.
    bool shownLogUnchanged(const QString& source) const;
    bool writeWorkbook(const QString& source, const QString& output, ConvertMode mode);
    bool writeCsv(const QString& source, const QString& output);
    void showTop();
    int defaultLanguageQuestion(const QString& title, int& language, int& askDialog);
    void setLanguage(int language);

    ShellState& m_state;
    CTabulonDoc& m_doc;

    ChannelSettings m_channels;
    QString m_strReloadPath;
    QString m_strLoadPath;
    // The text shown is kept by the view's document alone: Save As and Export convert
    // the log again with what it was made from (or write the rows a SQLite event or
    // operation log keeps).
    ConversionOptions m_shownOptions;
    bool m_rowsShown = false;
    qint64 m_shownSize = -1;
    QDateTime m_shownModified;
    int m_nEventLog = 0;
    int m_nKeepLanguage = 0;
    std::unique_ptr<OpLogDbConverter> m_pOpLogConverter;
    std::unique_ptr<EventDbConverter> m_pEventDbConverter;
    DbKindResult m_opLogKind;
    bool m_bSaveAsEnabled = false;
    bool m_bExportEnabled = false;
    bool m_bEventDbLoaded = true;
    bool m_bEventLogLoaded = true;
    bool m_bEvtNewLayout = true;
    // The kind of the log shown (a SQLite data log is not converted again on a
    // change of language or preferences: its text depends on neither).
    enum class Shown { None, Evt, Dtl, EventDb, DataDb, OpLogDb } m_shown = Shown::None;
    int m_updateLanguageCopy = -1;
};

} // namespace tabulon

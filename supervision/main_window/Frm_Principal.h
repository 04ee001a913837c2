#pragma once
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QTimer>

#include "core/model_type.h"
#include "core/recorder_identity.h"
#include "main_window/Download_Flows.h"
#include "main_window/Frm_Download.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Velka.h"
#include "main_window/backup_check.h"
#include "main_window/main_commands.h"
#include "main_window/main_menus.h"
#include "main_window/operation_gate.h"
#include "live/Frm_Alarm_Popup.h"
#include "live/Frm_Mesures.h"
#include "live/syno_live.h"
#include "main_window/tray_icon.h"
#include "live/Monitoring.h"
#include "live/supervision_driver.h"
#include "platform/printing.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/step_engine.h"

#include <array>
#include <deque>
#include <memory>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QHBoxLayout;
class QWidget;
class QLabel;
class QLineEdit;
class QMenu;

namespace tessaly {

namespace platform {
class hand_over_server;
}
class Frm_Graph;
class tools_window_host;
class Frm_Num_Data;

// The supervision program's main window; its caption is the program title.
// It owns the start, the periodic work (timers) and the two-phase close of
// the program, the graph of the current data set, the file commands and the
// download flows.
class Frm_Principal : public QMainWindow, private download_view {
    Q_OBJECT
public:
    explicit Frm_Principal(QWidget* parent = nullptr);
    ~Frm_Principal() override;

    // The start-up, run once when the program shows the window. Returns false
    // when the program ends at once (a "-backup" start).
    bool Load(const QString& commandLine);

    // Opens a data, configuration or import file named by path and shows it.
    // Always 0. While another operation runs the opening waits for its end.
    int OpenFileRoutine(const QString& path);
    // Rebuilds the per-recorder menus and the status text from the records.
    void ApplyFeatures();
    // Record name, record count and comment on the window.
    void ShowCurrentLoggerInfo(const LoggerRecord& record);
    // The save dialog, then a save read back: true only when the file was
    // written and reads back; a failure is shown.
    bool SaveDataFile(double start, double end);

    // Menu commands.
    void Mnu_Ouvrir();
    void Mnu_OpenOSTData();
    void Mnu_Clear();
    void Mnu_Save_All();
    void Mnu_Save_Select();
    void Mnu_Export_Excel();
    void Mnu_Quitter();
    // A close asked from outside (SIGTERM, SIGINT, SIGHUP, the desktop
    // session's end): nobody is asked or told anything, not even of a
    // Conf.ini that cannot be written (the log says it).
    void close_without_asking();
    // Shows the communication window, which holds a pause of supervision
    // while it is shown.
    QWidget* Mnu_Comm_Click();
    // The Tools command: a new tools window for the current record, beside
    // this window (any other one closed first).
    QWidget* Mnu_Tools_Click();
    // The automatic-backup wizard (one at a time), modeless.
    QWidget* Mnu_Conf_Backup_Click();
    // Opens the user manual with the desktop's viewer; says so when it is
    // not installed or cannot be opened.
    void Mnu_Doc_Click();
    // The configuration command of slot index (1..20): the record to edit
    // (a new one through the model choice, the slot's recorder's, or a copy
    // of the record shown after a start with a file: for a present
    // recorder's item, only while that file is shown), then its editor. The record shown is never changed. A recorder
    // (its link and serial number, never its slot) has one editor, and so
    // has the record shown: asked again, the open one comes forward instead.
    // Returns the editor opened, nullptr when the command ended or waits for
    // the model choice (which holds a pause of its own until it is answered).
    QObject* configuration_command(int index);
    // What the configuration command hands to the editor it opens: the
    // record to edit (a copy) and its slot (0: the record shown).
    const LoggerRecord& editor_record() const { return m_editorRecord; }
    int editor_slot() const { return m_editorSlot; }

    // The tray menu and the alarm pop-up's return: minimise into the tray
    // (to the task bar where the desktop has none) with the tools, numeric
    // and live tables; restore them (and the synoptic window over them when
    // its menu is shown and it is open); exit after the question.
    void mPopMinimize_Click();
    void RestoreForm();
    void mPopExit_Click();
    // A click on the tray icon while this window is hidden: it comes back,
    // and a synoptic minimised into the tray with it.
    void restore_from_tray();

    // The command table: every menu item runs one of its commands. Windows
    // of other folders are wired with commands().set_handler(...).
    main_commands& commands() { return m_commands; }
    main_menus& menus() { return *m_menus; }
    tray_icon& tray() { return *m_tray; }

    // What a new configuration asks first: the model and the channel count
    // (nothing when cancelled). The configuration window's model choice
    // unless replaced.
    struct model_choice {
        ModelType model = ModelType::Pelion;
        int channels = 16;
    };
    // The choice opens without waiting and calls back with the answer.
    using model_chooser = std::function<void(std::function<void(std::optional<model_choice>)> done)>;
    void set_model_chooser(model_chooser chooser);
    // Whether communication with the recorders is fine (the tray shows the
    // lost link when not). Until set: the supervision's own view.
    void set_comm_ok_source(std::function<bool()> source) { m_commOk = std::move(source); }
    // Loads the synoptic definition; true when it exists and was read. By
    // default: the file exists.
    void set_syno_def_loader(std::function<bool(const QString& path)> loader) { m_synoLoader = std::move(loader); }
    // Brings the open synoptic window to the front (the tray's restore while
    // the synoptic menu is shown and its window is open). Until set, only
    // the main window is restored.
    void set_synoptic_restorer(std::function<void()> restorer) { m_synopticRestorer = std::move(restorer); }
    // What the synoptic and live-table commands do before their window:
    // supervision started now when it is about to read the configurations,
    // else set back to idle and resumed in 2 s; and in both cases the step
    // and tray timers started when they are not running.
    void ensure_supervision_running();
    // The numeric table of the current record (also shown by the flows).
    void Mnu_Num_Data_Click() { show_numeric_table(std::nullopt); }
    // The printer choice, then the graph printout; a failure is shown.
    void Mnu_Print_Click();
    Frm_Num_Data* numeric_table_window() const;
    // Tests choose the printout's target here (the printer dialog otherwise).
    void set_printer_chooser(std::function<std::optional<platform::print_target>(QWidget*)> chooser)
    {
        m_printerChooser = std::move(chooser);
    }

    void ShowAbout();
    void UnloadAbout();
    Frm_Velka* about_window() const { return m_about; }

    // The recorder session: every recorder job of the program goes through
    // its queue and runs on its thread. Started by Load.
    recorder_session& recorder() { return m_session; }
    // The window's sequences (the start-up search, the downloads, the erase,
    // the backup) run on this engine, one at a time, each holding the gate.
    step_engine& steps() { return m_steps; }
    // True while a sequence or another operation of the window runs.
    bool busy() const { return m_gate.busy() || m_steps.running(); }
    // Runs fn now when nothing runs, else once the operation under way has
    // ended (a file handed over, a timer's work): never inside it.
    void after_current(std::function<void()> fn);
    // The backup run as a sequence of the window (the gate held), once the
    // operation under way has ended; refused (logged) while one is under way.
    void start_backup(const BackupSettings& settings);
    // A backup asked by a second start's command line. When the line names
    // a scheduled job (jobId: its own start, by cron), the run is claimed for
    // the minute it came in: refused (logged) only when the automatic check
    // or an earlier start has run the job in that minute.
    void start_handed_over_backup(const BackupSettings& settings, std::optional<int> jobId);
    // The erase of a recorder as a sequence of the window: one job, the
    // operation set's erase.
    void start_erase(const LoggerRecord& record);
    // A file handed over or named on the command line is about to be shown:
    // supervision is paused while the window lives (once).
    void pause_for_file();

    platform::hand_over_server* hand_over() const { return m_handOver; }
    void set_hand_over(platform::hand_over_server* s) { m_handOver = s; }

    // The download commands and what they call. Tests replace the recorder
    // operations and the date dialog.
    download_flows& flows() { return m_flows; }
    void set_download_operations(download_operations ops);
    void set_date_chooser(std::function<std::optional<std::pair<double, double>>()> chooser)
    {
        m_dateChooser = std::move(chooser);
    }
    operation_gate& gate() { return m_gate; }

    // The live table of recorder slot index (the per-recorder live-table
    // menu): for a present recorder supervision restarts (started now while
    // the configuration pass is due, else from slot 1 two seconds later) and
    // the table opens on it; for any other the "No recorder found" message.
    void mnu_TabMesDevices_Click(int index);
    // Shows the live table of a slot (a new one replaces the window open).
    Frm_Mesures* ShowLiveTable(int index);
    Frm_Mesures* live_table() const { return m_liveTable; }
    // Supervision's steps: each a job of the recorder session, run when due.
    supervision_driver& supervision() { return m_supervision; }
    alarm_popup_windows& popup_windows() { return *m_popupWindows; }

    // The timers' ticks, callable directly. The launch timer's tick is the
    // supervision start: steps run from then on.
    void Tmr_Launch_Monitor_Timer();
    void Tmr_Refresh_Notify_Icon_Timer();
    void Tmr_Tick_AutoBackup_Timer();
    void Tmr_Ask_Erase_Data_Timer();
    void Tmr_ShowConfig_Timer();
    // The backup run of the automatic check and of a scheduled start handed
    // over; the window's backup sequence unless replaced.
    void set_backup_runner(std::function<void(BackupSettings&)> runner) { m_backupRunner = std::move(runner); }
    // Where the check reads the scheduled job and its number; the crontab,
    // read again only when the job changed, unless replaced.
    using backup_job_reader = std::function<std::int16_t(BackupSettings&, BackupSchedule&, int& jobId)>;
    void set_backup_job_reader(backup_job_reader reader)
    {
        m_backupJobReader = std::move(reader);
    }

    // The search of every configured link: the work of the start-up's job, on
    // the session's list, returning it. ProbeDevices unless replaced.
    void set_device_probe(std::function<device_table()> probe) { m_probe = std::move(probe); }

    Frm_Graph* graph_area() const { return m_graph; }
    tools_window_host& tools() { return *m_tools; }
    Frm_Download* progress_window() const { return m_download; }
    QLineEdit* Txt_Commentaire = nullptr;
    // Panel 1 of the status line: the recorder count or the record count.
    QLabel* StatusPanel1 = nullptr;
    // The graph's caption: the record's name.
    QLabel* Lbl_Caption = nullptr;

    QTimer Tmr_Launch_Monitor;
    QTimer Tmr_Refresh_Notify_Icon;
    QTimer Tmr_Tick_AutoBackup;
    QTimer Tmr_ShowConfig;
    QTimer Tmr_Ask_Erase_Data;
    QTimer Tmr_EndApplication;

    QMenu* Mnu_Fichier = nullptr;
    QMenu* Mnu_Download = nullptr;
    QMenu* Mnu_Aide = nullptr;
    QAction* Mnu_Dummy = nullptr;
    QAction* Mnu_Comm = nullptr;
    QAction* Mnu_Syno = nullptr;
    QAction* Mnu_Num_Data = nullptr;
    QAction* Mnu_Tools = nullptr;
    QAction* Mnu_Print = nullptr;
    QAction* Mnu_Sniffer_Reseau = nullptr;
    QAction* Mnu_Propos = nullptr;
    // The download items of slot k (1..20): the recorder's submenu and its
    // five commands.
    using download_group = main_menus::download_group;
    const download_group& download_items(int k) const { return m_menus->group(k); }

    int CurrentLoggerIndex() const { return m_flows.CurrentLoggerIndex; }
    const QString& StartPath() const { return m_startPath; }

signals:
    // The close has begun (the closing window shows, the end timer runs):
    // from now on nobody is asked anything.
    void closing();
    // The close has ended in its order (Conf.ini written, ports closed, this
    // window closed): the program ends.
    void shut_down();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // download_view
    void pauseMonitoring() override;
    void resumeMonitoring() override;
    void showWait(bool shown) override;
    void progressPhase(bool remainingVisible, bool barShown, int captionId) override;
    void progressClose() override;
    std::optional<std::pair<double, double>> chooseDates() override;
    void plot() override;
    void showInfo() override;
    void showLogRange(double first, double last) override;
    void showNumericTable(std::optional<std::pair<double, double>> log) override { show_numeric_table(log); }
    void reopenTools() override { Mnu_Tools_Click(); }
    void refreshOpenTools() override;
    bool saveData(double start, double end) override { return SaveDataFile(start, end); }
    void armEraseOffer(bool armed) override;

    // The rest of the start once the search has ended.
    void finish_start();
    // The communication window's Close: supervision starts again from the
    // configuration pass, whatever start it followed. After a start with a
    // file, the links the start did not search are searched first, and the
    // start's pause ends; the steps run from then on.
    void restart_after_comm();
    // A backup run by the automatic check or a scheduled start handed over.
    void run_backup(BackupSettings settings);
    // Names the window supervision waits for, on the line above the status
    // line and the synoptic (nothing when none holds its pause).
    void show_waiting();
    // The notice's line stays left of the Tools window where that window
    // stands over it: it wraps within the width left.
    void fit_wait_notice();
    // Fits the notice again whenever this window or the Tools window moves,
    // is resized, shown or hidden.
    void watch_notice_room();
    void refit_notice_later();
    std::optional<platform::print_target> choose_printer(QWidget* owner);

    void build_menus();
    void wire_commands();
    // The windows of the other folders behind their commands.
    void wire_windows();
    // Whether the configuration of a record of the model can be edited now.
    bool editable(ModelType type) const;
    // What an editor edits: a recorder's configuration, the record shown,
    // or a new configuration.
    enum class editor_kind { none, recorder, shown_record, new_configuration };
    struct editor_owner {
        editor_kind kind = editor_kind::none;
        recorder_identity recorder;
        // The record shown it edits (shown_record): the one of that showing.
        int shown = 0;
    };
    // The editor of the record's model on a copy of it, for slot (0: the
    // record shown) and owner; with a pause, that pause goes to the editor
    // (else the caller's command holds one).
    QObject* open_editor(const LoggerRecord& record, int slot, const editor_owner& owner,
                         std::optional<monitoring_pause> pause);
    // The name an editor's title gives its recorder.
    QString editor_name() const;
    // The open editor of owner (nullptr: none).
    QWidget* open_editor_of(const editor_owner& owner) const;
    // The editor just opened for the owner the command named: the one asked
    // again brings it forward, and a recorder's follows its recorder.
    template <typename Editor>
    void remember_editor(Editor* editor);
    // After a change of the list: each recorder's editor follows its
    // recorder to the entry that holds it now, or closes saying why.
    void follow_editors();
    void download(int slot, download_kind kind);
    void ApplyMainLanguage();
    void OnEndApplicationTick();
    void ShutdownApplication();
    void set_busy(bool busy);
    void run_deferred();
    // Shows this window in its normal state, with the windows the tray's
    // minimise hid, in front.
    void show_main_window();
    void show_opened_data();
    // Another product's measurements read aside become the data shown.
    void commit_import(LoggerRecord& imported, data_set& read);
    // The numeric table over the graph's time range, or over a log's.
    void show_numeric_table(std::optional<std::pair<double, double>> log);
    // Whether the configuration command works on the record shown: a file
    // was given at start and the screen was not cleared since.
    bool file_record_shown() const { return !m_startPath.isEmpty() && !m_cleared; }
    // Whether the configuration command of slot index edits the record
    // shown: a present recorder's item does so only while the file given at
    // start is shown (no opening or download has replaced it since).
    bool edits_record_shown(int index) const;
    // The configuration placeholder follows the record shown: its name, or
    // the new-configuration text once cleared.
    void refresh_settings_item();
    // A record was opened or downloaded: it is the one shown.
    void record_shown();

    recorder_session m_session;
    step_engine m_steps{m_session};
    supervision_driver m_supervision{m_session};
    std::unique_ptr<alarm_popup_windows> m_popupWindows;
    QPointer<Frm_Mesures> m_liveTable;
    // The record the configuration command hands to its editor, its slot,
    // whose editor it is, and each editor while it is open.
    LoggerRecord m_editorRecord;
    int m_editorSlot = 0;
    editor_owner m_editorOwner;
    struct open_editor_entry {
        QPointer<QWidget> window;
        editor_kind kind = editor_kind::none;
        int shown = 0;
        // A recorder's editor: the recorder as the editor knows it, and how
        // it follows that recorder to another entry (named anew).
        std::function<recorder_identity()> recorder;
        std::function<void(std::uint8_t idSlave, const recorder_identity& now, const QString& name)> follow;
    };
    std::vector<open_editor_entry> m_editors;
    operation_gate m_gate;
    download_flows m_flows;
    // The pauses of supervision the window holds: a download flow's, the
    // one of a file shown (from the command line or a hand-over), the close's.
    std::optional<monitoring_pause> m_flowPause;
    std::optional<monitoring_pause> m_filePause;
    std::optional<monitoring_pause> m_closePause;
    // The configured links were searched in this run (by the start without
    // a file, or at the first Close of the communication window).
    bool m_linksProbed = false;
    // Work asked for while an operation ran, in order.
    std::deque<std::function<void()>> m_deferred;
    platform::hand_over_server* m_handOver = nullptr;
    Frm_Graph* m_graph = nullptr;
    std::unique_ptr<tools_window_host> m_tools;
    Frm_Download* m_download = nullptr;
    std::unique_ptr<platform::thread_bound_progress> m_progress;
    QPointer<Frm_Velka> m_about;
    QPointer<Frm_Patientez> m_wait;
    QPointer<Frm_Closing_App> m_closing;
    main_commands m_commands;
    std::unique_ptr<main_menus> m_menus;
    tray_icon* m_tray = nullptr;
    QList<QAction*> m_busyActions;
    QString m_startPath;
    // File > Clear emptied the screen; an opening or a download shows a
    // record again.
    bool m_cleared = false;
    // The file the program was started with is being opened; an opening or
    // a download has replaced it since.
    bool m_openingStartFile = false;
    bool m_startFileReplaced = false;
    // Counts the records shown: each opening, download or clear shows
    // another one.
    int m_shownCount = 0;
    backup_job_watch m_backupJobs;
    std::function<void(BackupSettings&)> m_backupRunner;
    // Started with the backup switch: nothing is shown, nothing waits for the user.
    bool m_unattended = false;
    backup_job_reader m_backupJobReader;
    std::int16_t read_backup_job_now(BackupSettings& settings, BackupSchedule& schedule, int& jobId);
    std::function<std::optional<std::pair<double, double>>()> m_dateChooser;
    std::function<device_table()> m_probe;
    model_chooser m_modelChooser;
    std::function<bool()> m_commOk;
    std::function<bool(const QString&)> m_synoLoader;
    // What the synoptic shows live.
    program_live_source m_synoLive;
    std::function<void()> m_synopticRestorer;
    // The windows the tray's minimise hid with this one.
    QList<QPointer<QWidget>> m_hiddenWithMain;
    // Where the window stood when the program hid it (into the tray).
    // Where the window stood when the program hid it (inside its frame).
    std::optional<QPoint> m_hiddenAt;
    QMargins m_hiddenFrame;
    QPointer<QWidget> m_wizard;
    // The alert where the desktop has no tray.
    QLabel* m_alertPanel = nullptr;
    std::function<std::optional<platform::print_target>(QWidget*)> m_printerChooser;
    // Panel 2 of the status line: the exchange state ("Comm", "Wait", "Ready").
    QLabel* m_commPanel = nullptr;
    // The window supervision waits for, when one holds its pause.
    QLabel* m_waitPanel = nullptr;
    // The comment box's row: it leaves room at its right for a Tools window over it.
    QHBoxLayout* m_commentRow = nullptr;
    bool m_noticeFitDue = false;
    // Sees the geometry of this window and the Tools window change; it goes
    // before this window's own widget part does.
    std::unique_ptr<QObject> m_noticeWatch;
    bool m_shutDown = false;
    bool m_closeWithoutAsking = false;
};

} // namespace tessaly

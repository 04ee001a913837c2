#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "main_window/Download_Flows.h"
#include "main_window/Frm_Download.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Velka.h"
#include "main_window/backup_check.h"
#include "main_window/operation_gate.h"
#include "live/Monitoring.h"
#include "platform/printing.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/step_engine.h"

#include <array>
#include <deque>
#include <memory>
#include <functional>
#include <memory>
#include <optional>

class QAction;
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
    // Pauses supervision and shows the communication window.
    void Mnu_Comm_Click();
    // The Tools command: a new tools window for the current record, beside
    // this window (any other one closed first).
    void Mnu_Tools_Click();
    // The numeric table of the current record (also shown by the flows).
    void Mnu_Num_Data_Click();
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

    // The timers' ticks, callable directly.
    void Tmr_Launch_Monitor_Timer();
    void Tmr_Tick_AutoBackup_Timer();
    void Tmr_Ask_Erase_Data_Timer();
    void Tmr_ShowConfig_Timer();
    // The backup run of the automatic check; RunBackup unless replaced.
    void set_backup_runner(std::function<void(BackupSettings&)> runner) { m_backupRunner = std::move(runner); }
    // Where the check reads the scheduled job; ReadBackupJob unless replaced.
    void set_backup_job_reader(std::function<std::int16_t(BackupSettings&, BackupSchedule&)> reader)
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
    QTimer Tmr_Monitor;
    QTimer Tmr_Tick_AutoBackup;
    QTimer Tmr_ShowConfig;
    QTimer Tmr_Ask_Erase_Data;
    QTimer Tmr_EndApplication;

    QMenu* Mnu_Fichier = nullptr;
    QMenu* Mnu_Download = nullptr;
    QMenu* Mnu_Aide = nullptr;
    QAction* Mnu_Dummy = nullptr;
    QAction* Mnu_Comm = nullptr;
    QAction* Mnu_Num_Data = nullptr;
    QAction* Mnu_Tools = nullptr;
    QAction* Mnu_Print = nullptr;
    QAction* Mnu_Sniffer_Reseau = nullptr;
    QAction* Mnu_Propos = nullptr;
    // The download items of slot k (1..20): the recorder's submenu and its
    // five commands.
    struct download_group {
        QMenu* logger = nullptr;
        QAction* all = nullptr;
        QAction* dataDates = nullptr;
        QMenu* alarms = nullptr;
        QAction* alarmsAll = nullptr;
        QAction* alarmsDates = nullptr;
        QAction* usageLog = nullptr;
    };
    const download_group& download_items(int k) const { return m_groups[static_cast<std::size_t>(k - 1)]; }

    int CurrentLoggerIndex() const { return m_flows.CurrentLoggerIndex; }
    const QString& StartPath() const { return m_startPath; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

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
    void setTimeAxis(double minimum, double maximum) override;
    void showNumericTable() override { Mnu_Num_Data_Click(); }
    void reopenTools() override { Mnu_Tools_Click(); }
    bool saveData(double start, double end) override { return SaveDataFile(start, end); }
    void armEraseOffer(bool armed) override;

    // The rest of the start once the search has ended.
    void finish_start();
    std::optional<platform::print_target> choose_printer(QWidget* owner);

    void build_menus();
    void build_download_group(int k);
    void ApplyMainLanguage();
    void OnEndApplicationTick();
    void ShutdownApplication();
    void set_busy(bool busy);
    void run_deferred();
    void show_opened_data();

    recorder_session m_session;
    step_engine m_steps{m_session};
    operation_gate m_gate;
    download_flows m_flows;
    // The pauses of supervision the window holds: a download flow's, the
    // one of a file shown (from the command line or a hand-over), the close's.
    std::optional<monitoring_pause> m_flowPause;
    std::optional<monitoring_pause> m_filePause;
    std::optional<monitoring_pause> m_closePause;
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
    std::array<download_group, 20> m_groups{};
    QList<QAction*> m_busyActions;
    QString m_startPath;
    backup_check_memory m_backupMemory;
    std::function<void(BackupSettings&)> m_backupRunner;
    std::function<std::int16_t(BackupSettings&, BackupSchedule&)> m_backupJobReader;
    std::function<std::optional<std::pair<double, double>>()> m_dateChooser;
    std::function<device_table()> m_probe;
    std::function<std::optional<platform::print_target>(QWidget*)> m_printerChooser;
    // Panel 2 of the status line: the exchange state ("Comm", "Wait", "Ready").
    QLabel* m_commPanel = nullptr;
    bool m_shutDown = false;
};

} // namespace tessaly

#include "main_window/Frm_Principal.h"

#include "live/backup_command.h"

#include "config_editor/Frm_UpLoad.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "live/Alarm_Popups.h"
#include "live/Frm_Syno.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "main_window/Copy_Data.h"
#include "main_window/Form_Style.h"
#include "main_window/command_rules.h"
#include "main_window/menu_features.h"
#include "platform/clock.h"
#include "platform/fitted_text.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/global_data.h"
#include "program_state/program_devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/IDevices_search.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Outils.h"
#include "views/Graphique.h"
#include "views/tools_rules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace tessaly {

namespace {

// A key that is one of the window's menu shortcuts (Ctrl+E, Ctrl+O, ...)
// goes to its menu command while the comment box has the focus: the box
// would otherwise take it as a line-editing key, and the focus is in the box
// after every opening.
class menu_shortcuts_first final : public QObject {
public:
    menu_shortcuts_first(QWidget* window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QAction* a : m_window->findChildren<QAction*>()) {
            if (a->isEnabled() && !a->shortcut().isEmpty()
                && a->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

Frm_Principal::Frm_Principal(QWidget* parent)
    : QMainWindow(parent), m_flows(RecorderDownloadOperations(), *this, m_gate, m_steps)
{
    setWindowTitle(ProgramTitle());
    resize(800, 600);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    Lbl_Caption = new QLabel(central);
    Lbl_Caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(Lbl_Caption);
    m_graph = new Frm_Graph(central);
    layout->addWidget(m_graph, 1);
    m_tools = std::make_unique<tools_window_host>(m_graph->graph(), this);
    m_tools->set_style([](QWidget* w) { ApplyFormStyle(w); });
    // A tools window over the graph's far side (no room beside the main
    // window) has the legend, the plot, the scrollbar and the comment box
    // leave room for it: the newest samples, every channel's label, the
    // scrollbar's thumb and the comment stay in sight.
    m_tools->set_room_keeper([this](const std::optional<QRect>& tools) {
        m_graph->keep_clear_of(tools);
        const QWidget* central = Txt_Commentaire->parentWidget();
        const QRect row(central->mapToGlobal(QPoint(0, Txt_Commentaire->y())),
                        QSize(central->width(), Txt_Commentaire->height()));
        m_commentRow->setContentsMargins(0, 0, tools ? PlotRoomForTools(row, *tools) : 0, 0);
    });
    // A zoom, a pan or the scrollbar: the tools window's dates follow.
    connect(m_graph, &Frm_Graph::userRangeChanged, this, [this] { m_tools->rangeChanged(); });
    Txt_Commentaire = new QLineEdit(central);
    Txt_Commentaire->setMaxLength(255);
    QFont bold = Txt_Commentaire->font();
    bold.setBold(true);
    Txt_Commentaire->setFont(bold);
    Txt_Commentaire->setFixedHeight(25);
    m_commentRow = new QHBoxLayout;
    m_commentRow->setContentsMargins(0, 0, 0, 0);
    m_commentRow->addWidget(Txt_Commentaire);
    layout->addLayout(m_commentRow);
    // While supervision waits for a window that holds its pause, a line of
    // its own above the status line says so and names the window: whole,
    // wrapped when needed, and beside the Tools window, never under it.
    m_waitPanel = new QLabel(central);
    m_waitPanel->setObjectName(QStringLiteral("Lbl_Supervision_Waits"));
    // Readable too while a window takes this one's commands (its area is
    // then disabled).
    m_waitPanel->setStyleSheet(
        QStringLiteral("QLabel { font-weight: bold } QLabel:disabled { color: palette(window-text) }"));
    m_waitPanel->setWordWrap(true);
    m_waitPanel->setContentsMargins(4, 2, 4, 2);
    m_waitPanel->hide();
    layout->addWidget(m_waitPanel);
    setCentralWidget(central);
    connect(Txt_Commentaire, &QLineEdit::textChanged, this,
            [](const QString& text) { gd().CurrentLogger.Commentaire = text; });
    Txt_Commentaire->installEventFilter(new menu_shortcuts_first(this));

    m_download = new Frm_Download(this);
    if (MainIcon().isNull())
        MainIcon() = TrayIcon(tray_icon_kind::program);
    setWindowIcon(MainIcon());
    build_menus();

    // The pop-ups that supervision raises, owned by this window. "Back" goes
    // to the synoptic while its menu is shown (the open one brought back, or
    // the synoptic command), else to the live table of the pop-up's recorder.
    alarm_popup_hooks popupHooks;
    popupHooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
    popupHooks.synoptic_shown = [this] { return Mnu_Syno->isVisible(); };
    popupHooks.restore_synoptic = [this] {
        if (SynoWindowOpen())
            RestoreForm();
        else
            m_commands.run(command_id::synoptic);
    };
    popupHooks.show_live_table = [this](int slot) { ShowLiveTable(slot); };
    popupHooks.pausing_window = [this] { return qobject_cast<QWidget*>(m_commands.pausing_window()); };
    m_popupWindows = std::make_unique<alarm_popup_windows>(this, AlarmPopups(), std::move(popupHooks));

    // Panel 1 is a label of its own: the menus' status tips, which replace
    // the bar's passing message, leave it as it is.
    StatusPanel1 = new QLabel(this);
    statusBar()->addWidget(StatusPanel1, 1);
    m_alertPanel = new QLabel(this);
    m_alertPanel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    statusBar()->addPermanentWidget(m_alertPanel);
    m_commands.set_waiting_observer([this] { show_waiting(); });
    watch_notice_room();
    m_commPanel = new QLabel(this);
    statusBar()->addPermanentWidget(m_commPanel);
    m_tray = new tray_icon(*this, m_menus->tray_menu(), m_alertPanel, ProgramTitle());
    connect(m_tray, &tray_icon::restoreRequested, this, &Frm_Principal::restore_from_tray);
    m_session.set_status_line(
        [panel = QPointer<QLabel>(m_commPanel)](int index, const QString& text) {
            if (index == 2 && panel)
                panel->setText(text);
        },
        this);
    m_session.set_prompt_context(this);
    // Downloads and file readers report to the progress window, on this thread.
    m_session.set_progress({[w = QPointer<Frm_Download>(m_download)](const QString& c) {
                                if (w)
                                    w->set_caption(c);
                            },
                            [w = QPointer<Frm_Download>(m_download)](float p) {
                                if (w)
                                    w->set_percent(p);
                            }},
                           this);
    // File routines report from any thread: their reports reach the
    // progress window on this one.
    m_progress = std::make_unique<platform::thread_bound_progress>(*m_download, this);
    platform::set_progress(m_progress.get());

    Tmr_Launch_Monitor.setSingleShot(true);
    Tmr_Launch_Monitor.setInterval(500);
    connect(&Tmr_Launch_Monitor, &QTimer::timeout, this, &Frm_Principal::Tmr_Launch_Monitor_Timer);
    Tmr_Tick_AutoBackup.setInterval(30000);
    connect(&Tmr_Tick_AutoBackup, &QTimer::timeout, this, &Frm_Principal::Tmr_Tick_AutoBackup_Timer);
    Tmr_ShowConfig.setSingleShot(true);
    Tmr_ShowConfig.setInterval(500);
    connect(&Tmr_ShowConfig, &QTimer::timeout, this, &Frm_Principal::Tmr_ShowConfig_Timer);
    Tmr_Ask_Erase_Data.setSingleShot(true);
    Tmr_Ask_Erase_Data.setInterval(2000);
    connect(&Tmr_Ask_Erase_Data, &QTimer::timeout, this, &Frm_Principal::Tmr_Ask_Erase_Data_Timer);
    Tmr_EndApplication.setInterval(100);
    connect(&Tmr_EndApplication, &QTimer::timeout, this, &Frm_Principal::OnEndApplicationTick);

    Tmr_Refresh_Notify_Icon.setInterval(1000);
    connect(&Tmr_Refresh_Notify_Icon, &QTimer::timeout, this, &Frm_Principal::Tmr_Refresh_Notify_Icon_Timer);

    m_gate.set_observer([this](bool busy) { set_busy(busy); });
    connect(&m_steps, &step_engine::finished, this, [this] { QTimer::singleShot(0, this, &Frm_Principal::run_deferred); });
    // The start-up search: every configured link probed, each marked present or not.
    m_probe = [] { return tessaly::ProbeDevices(); };
    SetExpertMenuHandler([this](bool on) {
        Mnu_Sniffer_Reseau->setVisible(on);
        m_menus->refresh_enabled();
    });
}

Frm_Principal::~Frm_Principal()
{
    if (&platform::progress() == m_progress.get())
        platform::set_progress(nullptr);
    m_steps.cancel();
    m_supervision.stop();
    m_session.stop();
    SetExpertMenuHandler({});
    RemoveCopyDataHook(*this);
}

void Frm_Principal::build_menus()
{
    m_menus = std::make_unique<main_menus>(*this, m_commands,
                                           [this](int slot, download_kind kind) { download(slot, kind); });
    Mnu_Fichier = m_menus->menu(QStringLiteral("Mnu_Fichier"));
    Mnu_Download = m_menus->menu(QStringLiteral("Mnu_Download"));
    Mnu_Aide = m_menus->menu(QStringLiteral("Mnu_Aide"));
    Mnu_Dummy = m_menus->download_placeholder();
    Mnu_Comm = m_menus->item(QStringLiteral("Mnu_Comm"));
    Mnu_Num_Data = m_menus->item(QStringLiteral("Mnu_Num_Data"));
    Mnu_Tools = m_menus->item(QStringLiteral("Mnu_Tools"));
    Mnu_Print = m_menus->item(QStringLiteral("Mnu_Print"));
    Mnu_Syno = m_menus->item(QStringLiteral("Mnu_Syno"));
    Mnu_Sniffer_Reseau = m_menus->item(QStringLiteral("Mnu_Sniffer_Reseau"));
    Mnu_Propos = m_menus->item(QStringLiteral("Mnu_Propos"));
    Mnu_Sniffer_Reseau->setVisible(false);
    // Disabled while a flow or an opening runs.
    m_busyActions = {Mnu_Fichier->menuAction(), Mnu_Download->menuAction()};
    m_commands.set_observer([this] { m_menus->refresh_enabled(); });
    wire_commands();
}

void Frm_Principal::download(int k, download_kind kind)
{
    switch (kind) {
    case download_kind::all: m_flows.DownloadAll(k); break;
    case download_kind::data_between_dates: m_flows.DownloadDataBetweenDates(k); break;
    case download_kind::all_alarms: m_flows.DownloadAllAlarms(k); break;
    case download_kind::alarms_between_dates: m_flows.DownloadAlarmsBetweenDates(k); break;
    case download_kind::usage_log: m_flows.DownloadUsageLog(k); break;
    }
}

void Frm_Principal::ApplyMainLanguage()
{
    ApplyFormStyle(this, true);
    m_menus->apply_captions();
}

void Frm_Principal::ApplyFeatures()
{
    const QString synoDef = platform::rootPath(QStringLiteral("syno/syno.def"));
    const bool synoLoaded = m_synoLoader ? m_synoLoader(synoDef) : QFileInfo::exists(synoDef);
    StatusPanel1->clear();
    // A start with a file tries no link: until a search has, "not found"
    // would be said of recorders that answer.
    const bool linksTried = m_linksProbed || CountConnectedDevices() > 0;
    const bool countShown = m_startPath.isEmpty() || (ExpertMode() && linksTried);
    int connected = 0;
    if (countShown) {
        CopyConnectionsToLoggers();
        connected = CountConnectedDevices();
    }
    // What supervision keeps per slot follows its recorder in the list.
    m_supervision.machine().follow_recorders();
    const menu_features f = ComputeMenuFeatures({gd().LoggerList, gd().CurrentLogger, m_startPath.isEmpty(),
                                                 ExpertMode(), gd().SynoEditMode, synoLoaded, connected,
                                                 linksTried});
    Mnu_Syno->setVisible(f.synoVisible);
    if (f.countShown)
        StatusPanel1->setText(f.panel1);
    else if (!m_cleared)
        ShowCurrentLoggerInfo(gd().CurrentLogger);
    m_menus->apply_features(f);
    refresh_settings_item();
    follow_editors();
}

void Frm_Principal::refresh_settings_item()
{
    m_menus->set_cfg_placeholder_caption(SettingsPlaceholder(file_record_shown(), gd().CurrentLogger));
}

bool Frm_Principal::edits_record_shown(int index) const
{
    if (!file_record_shown())
        return false;
    return !m_startFileReplaced || gd().LoggerList(index).Etat != kEtatPresent;
}

void Frm_Principal::record_shown()
{
    m_cleared = false;
    ++m_shownCount;
    // Another record than the start's file: the recorders' configuration
    // items edit their recorders from now on.
    if (!m_openingStartFile)
        m_startFileReplaced = true;
    refresh_settings_item();
}

void Frm_Principal::set_busy(bool busy)
{
    for (QAction* a : m_busyActions) {
        a->setEnabled(!busy);
        a->setStatusTip(busy ? ResText(1591) : QString());
    }
    m_menus->refresh_enabled();
    if (!busy && !m_deferred.empty())
        QTimer::singleShot(0, this, &Frm_Principal::run_deferred);
}

void Frm_Principal::after_current(std::function<void()> fn)
{
    if (busy() || !m_deferred.empty()) {
        m_deferred.push_back(std::move(fn));
        return;
    }
    fn();
}

void Frm_Principal::pause_for_file()
{
    if (!m_filePause || !m_filePause->held())
        m_filePause.emplace();
    show_waiting();
}

void Frm_Principal::run_deferred()
{
    // One at a time: each may start an operation, after which the rest waits again.
    while (!busy() && !m_deferred.empty()) {
        std::function<void()> next = std::move(m_deferred.front());
        m_deferred.pop_front();
        next();
    }
}

bool Frm_Principal::Load(const QString& commandLine)
{
    InstallCopyDataHook(*this);
    FillModelList();
    ApplyMainLanguage();
    WriteLog(QStringLiteral("Start ") + ProgramTitle() + QStringLiteral(" v ") + ProgramVersionText());
    WriteLog(SystemVersionText());
    PurgeLogs();
    // Then once a day while the program runs.
    auto* purge = new QTimer(this);
    connect(purge, &QTimer::timeout, this, [day = std::make_shared<daily_log_purge>()] { day->check(); });
    purge->start(3600 * 1000);
    setWindowTitle(ProgramTitle());
    gd().CommandArgs = SplitCommandLine(commandLine);
    WriteLog(QStringLiteral("Arguments : ") + LogOutsideText(commandLine));
    // Recorded for the log of the settings only: numbers inside the program
    // always use "." and the user's locale is left as it is.
    gd().SavedDecimalSeparator = GetDecimalSeparator();
    m_session.start();
    m_session.post(QStringLiteral("InitComm"), [] { InitComm(); });
    m_flows.CurrentLoggerIndex = 1;
    gd().CurrentLogger.NbMesures = 1.0f;
    gd().CurrentLogger.NbVoies = 16;
    gd().CurrentLogger.Etat = kEtatNotPresent;
    ReadConfIni();
    for (LoggerRecord& l : gd().LoggerList)
        InitLoggerDefaults(l, l.Type);
    InitLoggerDefaults(gd().CurrentLogger, ModelType::Pelion);
    m_session.set_links(ConnectedDevices());

    if (HasBackupSwitch(commandLine)) {
        m_unattended = true;
        (void)WriteConfIni(); // logs its own failure
        hide();
        m_wait = new Frm_Patientez(this);
        Tmr_Tick_AutoBackup.stop();
        BackupSettings settings;
        ParseBackupArguments(gd().CommandArgs, settings);
        if (ScheduledStartIsDue(gd().CommandArgs, platform::app_clock().now())) {
            WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
            // No window is shown: the run keeps its own event loop.
            RunBackupHeadless(m_session, settings);
        }
        ShutdownApplication();
        return false;
    }

    show();
    repaint();
    m_tray->add();
    ApplyLogSwitch(QString());
    ApplyEditSynoSwitch(QString());
    m_graph->graph().InitGraph();
    ApplyFeatures();

    // The switches open nothing: a line of switches alone starts as an empty one.
    m_startPath = FileNamedBy(commandLine);
    WriteLog(QStringLiteral("Path_File2Open = ") + LogOutsideText(m_startPath));
    ApplyLogSwitch(commandLine);
    ApplyEditSynoSwitch(commandLine);
    Init_Monitoring();
    if (m_startPath.isEmpty()) {
        StatusPanel1->setText(ResText(1534));
        StatusPanel1->repaint();
        // The search is a job: the start goes on from its completion, while
        // this thread serves its events (a hand-over waits for its end).
        auto pass = std::make_shared<gate_pass>(m_gate);
        m_steps.start(QStringLiteral("start-up search"),
                      {{QStringLiteral("probe"), [this, pass](step_run& run) {
                            run.job(QStringLiteral("ProbeDevices"), m_probe, [this](step_run&, device_table links) {
                                ApplyLearnedDevices(links);
                                m_linksProbed = true;
                            });
                        }},
                       {QStringLiteral("start"), [this](step_run&) {
                            if (m_wait)
                                m_wait->hide();
                            Start_Monitoring();
                            finish_start();
                        }}});
        return true;
    }
    pause_for_file();
    gd().CurrentLogger.Etat = kEtatNotPresent;
    UnloadAbout();
    repaint();
    m_openingStartFile = true;
    OpenFileRoutine(m_startPath);
    m_openingStartFile = false;
    finish_start();
    return true;
}

void Frm_Principal::finish_start()
{
    ApplyFeatures();
    Tmr_Tick_AutoBackup.start();
    if (m_wait)
        m_wait->deleteLater();
    if (GetMonitoringState() == MONSTATE_READCONFIGLOGGER) {
        WriteLog(QStringLiteral("Lancement Timer Récupératon configuration"));
        Tmr_Launch_Monitor.setInterval(10000);
        Tmr_Launch_Monitor.start();
        WriteLog(QStringLiteral("Début scrutation dans ") + QString::number(qRound(Tmr_Launch_Monitor.interval() / 1000.0))
                 + QStringLiteral(" sec"));
    }
}

void Frm_Principal::Tmr_Launch_Monitor_Timer()
{
    Tmr_Launch_Monitor.stop();
    Tmr_Refresh_Notify_Icon.start();
    if (Tmr_EndApplication.isActive())
        return;
    m_supervision.start();
}

void Frm_Principal::Tmr_Refresh_Notify_Icon_Timer()
{
    m_tray->refresh(gd().LoggerList, m_commOk ? m_commOk() : IsCommunicationOk());
}

void Frm_Principal::ensure_supervision_running()
{
    if (LiveStartRule(GetMonitoringState()) == live_start::start_now) {
        Tmr_Launch_Monitor_Timer();
        return;
    }
    Init_Monitoring();
    // A start with a file ends here: its pause goes, polling restarts 2 s
    // later. A pause someone else holds keeps supervision waiting until its
    // owner resumes it.
    if (m_filePause && m_filePause->held()) {
        m_filePause->set_resume_delay(2);
        m_filePause.reset();
        show_waiting();
    } else if (MonitoringPauseCount() == 0) {
        Resume_Monitoring(2);
    }
    // After a start with a file nothing had started the steps.
    if (!m_supervision.started() || !Tmr_Refresh_Notify_Icon.isActive())
        Tmr_Launch_Monitor_Timer();
}

std::int16_t Frm_Principal::read_backup_job_now(BackupSettings& settings, BackupSchedule& schedule, int& jobId)
{
    InitBackupSettings(settings);
    InitBackupSchedule(schedule);
    jobId = 0;
    return m_backupJobReader ? m_backupJobReader(settings, schedule, jobId)
                             : m_backupJobs.read(settings, schedule, jobId, platform::app_clock().now());
}

void Frm_Principal::restart_after_comm()
{
    if (m_linksProbed && !(m_filePause && m_filePause->held())) {
        restart_monitoring();
        return;
    }
    // The start's pause holds supervision until the links are known.
    std::optional<monitoring_pause> held = std::move(m_filePause);
    m_filePause.reset();
    show_waiting();
    auto pause = std::make_shared<std::optional<monitoring_pause>>(std::move(held));
    if (!pause->has_value())
        pause->emplace();
    auto start = [this, pause] {
        restart_monitoring();
        (*pause)->set_resume_delay(0);
        pause->reset();
        if (!m_supervision.started() || !Tmr_Refresh_Notify_Icon.isActive())
            Tmr_Launch_Monitor_Timer();
    };
    if (m_linksProbed) {
        start();
        return;
    }
    after_current([this, start] {
        auto pass = std::make_shared<gate_pass>(m_gate);
        m_session.set_links(ConnectedDevices());
        m_steps.start(QStringLiteral("communication close search"),
                      {{QStringLiteral("probe"), [this, pass](step_run& run) {
                            run.job(QStringLiteral("ProbeDevices"), m_probe, [this](step_run&, device_table links) {
                                ApplyLearnedDevices(links);
                                m_linksProbed = true;
                                ApplyFeatures();
                            });
                        }},
                       {QStringLiteral("start"), [start](step_run&) { start(); }}});
    });
}

void Frm_Principal::Tmr_Tick_AutoBackup_Timer()
{
    Tmr_Tick_AutoBackup.stop();
    if (busy()) {
        // The check runs once the operation under way has ended.
        after_current([this] { Tmr_Tick_AutoBackup_Timer(); });
        return;
    }
    BackupSettings settings;
    BackupSchedule schedule;
    int jobId = 0;
    const std::int16_t found = read_backup_job_now(settings, schedule, jobId);
    if (found > 0 && BackupDue(schedule, platform::app_clock().now(), jobId)) {
        WriteLog(QStringLiteral("Backup à effectuer détecté"));
        run_backup(settings);
    }
    if (!Tmr_EndApplication.isActive())
        Tmr_Tick_AutoBackup.start();
}

void Frm_Principal::run_backup(BackupSettings settings)
{
    if (m_backupRunner) {
        gate_pass pass(m_gate);
        m_backupRunner(settings);
    } else {
        start_backup(settings);
    }
}

void Frm_Principal::start_handed_over_backup(const BackupSettings& settings, std::optional<int> jobId)
{
    if (jobId) {
        // cron's start of the job, claimed for the minute it came in (the
        // job's stored schedule only tells a monthly job's other days).
        const QDateTime now = platform::app_clock().now();
        switch (ClaimCronStart(*jobId, JobSchedule(*jobId), now)) {
        case cron_start::run:
            break;
        case cron_start::other_day:
            WriteLog(QStringLiteral("Backup : la sauvegarde planifiée n'a pas lieu ce jour, demande ignorée"));
            return;
        case cron_start::already_started:
            WriteLog(QStringLiteral("Backup : la sauvegarde planifiée de %1 a déjà été lancée, demande refusée")
                         .arg(now.toString(QStringLiteral("HH:mm"))));
            return;
        }
    }
    run_backup(settings);
}

void Frm_Principal::start_backup(const BackupSettings& settings)
{
    if (BackupUnderWay()) {
        WriteLog(QStringLiteral("Backup : une sauvegarde est déjà en cours, demande refusée"));
        return;
    }
    after_current([this, settings] {
        auto pass = std::make_shared<gate_pass>(m_gate);
        std::vector<step_phase> phases = BackupSequence(m_session, settings, [pass](int, const backup_summary&) {});
        m_steps.start(QStringLiteral("backup"), std::move(phases));
    });
}

void Frm_Principal::start_erase(const LoggerRecord& record)
{
    after_current([this, record] {
        auto pass = std::make_shared<gate_pass>(m_gate);
        // The status of the erase request is not reported.
        m_steps.start(QStringLiteral("erase"), {{QStringLiteral("erase"), [record, pass](step_run& run) {
                                                     run.job(QStringLiteral("erase"), [record] {
                                                         LoggerRecord r = record;
                                                         return IDevices::EraseLoggerData(r);
                                                     }, [](step_run&, int) {});
                                                 }}});
    });
}

void Frm_Principal::Tmr_Ask_Erase_Data_Timer()
{
    Tmr_Ask_Erase_Data.stop();
    // Yes erases the recorder: No is the default button.
    if (platform::prompt().message(ResText(124), ProgramTitle(), platform::prompt_icon::Question,
                                   platform::prompt_buttons::YesNoDefaultNo)
        != platform::prompt_answer::Yes)
        return;
    start_erase(gd().CurrentLogger);
}

void Frm_Principal::Tmr_ShowConfig_Timer()
{
    Tmr_ShowConfig.stop();
    // The configuration just opened, in the configuration window, which
    // holds supervision's pause as one opened from the menus does.
    if (QWidget* editor = ShowOpenedConfiguration(this, m_session))
        m_commands.hold_window(editor);
}

void Frm_Principal::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        WriteLog(QStringLiteral("Fenêtre principale : Réduction en barre de notification"));
}

void Frm_Principal::closeEvent(QCloseEvent* e)
{
    if (m_shutDown) {
        e->accept();
        return;
    }
    e->ignore();
    if (Tmr_EndApplication.isActive())
        return;  // already closing: the end timer finishes the work
    if (!m_unattended && !m_closeWithoutAsking) {
        // From the close on no box is shown: a Conf.ini that cannot be
        // written (a full disk) is said now, while the window is there.
        // The close writes it again at its end.
        (void)WriteConfIni(true);
        if (Tmr_EndApplication.isActive() || m_shutDown)
            return; // a close signal came while the message was open
    }
    WriteLog(QStringLiteral("Demande de fermeture du logiciel ") + ProgramTitle());
    // From the close request on nothing more reaches a recorder: the exchange
    // under way ends and every later one returns 68 (a configuration write
    // stops there, before its erase question).
    m_session.abort_link();
    m_supervision.abort_lines();
    PurgeLogs();
    RemoveCopyDataHook(*this);
    if (!m_closePause)
        m_closePause.emplace();
    // A closing program resumes nothing: the pauses still held end silently.
    m_supervision.machine().end();
    if (!m_closing)
        m_closing = new Frm_Closing_App(this);
    m_closing->show();
    Tmr_EndApplication.start();
    emit closing();
}

void Frm_Principal::close_without_asking()
{
    m_closeWithoutAsking = true;
    close();
}

void Frm_Principal::OnEndApplicationTick()
{
    // Every wait of an exchange under way ends, and every later one returns 68;
    // the sequence under way ends here (what it holds is released), its job
    // ends on the session's thread before the session stops.
    m_session.abort_link();
    m_supervision.abort_lines();
    m_steps.cancel();
    m_deferred.clear();
    // No step starts from now on; the one under way ends (its exchange
    // returns at once) and is applied before the timers stop.
    m_supervision.stop();
    if (m_gate.busy() || IsTickRunning())
        return;
    Tmr_Ask_Erase_Data.stop();
    Tmr_Launch_Monitor.stop();
    Tmr_Refresh_Notify_Icon.stop();
    Tmr_ShowConfig.stop();
    Tmr_Tick_AutoBackup.stop();
    m_tray->remove();
    m_session.post(QStringLiteral("CloseComm"), [] { CloseComm(); });
    WriteLog(ProgramTitle() + QStringLiteral(" Fin"));
    ShutdownApplication();
}

void Frm_Principal::ShutdownApplication()
{
    // Every way out takes the icon off the tray (the backup run's too).
    m_tray->remove();
    m_supervision.stop();
    m_supervision.machine().end();
    if (m_liveTable)
        m_liveTable->close();
    CloseAllAlarmPopups();
    // A failure is logged only: File > Quit said it before the close began,
    // and a close by a signal or the session's end tells nobody.
    (void)WriteConfIni();
    m_session.post(QStringLiteral("CloseAllComPorts"), [] { CloseAllComPorts(); });
    // Every job, the port closing included, ends before the windows go; the
    // lines' sessions close their ports as they end.
    m_supervision.close_lines();
    m_session.stop();
    m_tools->close();
    if (m_download)
        m_download->Unload();
    UnloadAbout();
    if (m_wait)
        m_wait->close();
    if (m_closing)
        m_closing->close();
    if (Tmr_EndApplication.isActive()) {
        Tmr_EndApplication.stop();
        m_shutDown = true;
        close();
        emit shut_down();
    } else {
        RemoveCopyDataHook(*this);
    }
}

} // namespace tessaly

#include "main_window/Frm_Principal.h"

#include "comm_window/Frm_Choix_Comm.h"
#include "config_editor/Frm_UpLoad.h"
#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Connected_Devices.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/IDevices_Models.h"
#include "core/Program_Info.h"
#include "program_state/global_data.h"
#include "live/Alarm_Popups.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "main_window/Copy_Data.h"
#include "main_window/Form_Style.h"
#include "platform/clock.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "program_state/program_devices.h"
#include "recorder_access/IDevices.h"
#include "recorder_access/IDevices_search.h"
#include "views/Dlg_Print_Cfg.h"
#include "views/Frm_Graph.h"
#include "views/Frm_Outils.h"
#include "views/Graphique.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A caption whose keyboard letter is not the one a neighbour already takes
// ("Table" and "Tools" share their first letter).
QString MnemonicApart(const QString& text, const QString& neighbour)
{
    const qsizetype amp = neighbour.indexOf(QLatin1Char('&'));
    const QChar taken = amp >= 0 && amp + 1 < neighbour.size() ? neighbour[amp + 1].toLower() : QChar();
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isLetterOrNumber() && s[i].toLower() != taken) {
            s.insert(i, QLatin1Char('&'));
            return s;
        }
    }
    return WithMnemonic(text);
}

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
    // A zoom, a pan or the scrollbar: the tools window's dates follow.
    connect(m_graph, &Frm_Graph::userRangeChanged, this, [this] { m_tools->rangeChanged(); });
    Txt_Commentaire = new QLineEdit(central);
    Txt_Commentaire->setMaxLength(255);
    QFont bold = Txt_Commentaire->font();
    bold.setBold(true);
    Txt_Commentaire->setFont(bold);
    Txt_Commentaire->setFixedHeight(25);
    layout->addWidget(Txt_Commentaire);
    setCentralWidget(central);
    connect(Txt_Commentaire, &QLineEdit::textChanged, this,
            [](const QString& text) { gd().CurrentLogger.Commentaire = text; });

    m_download = new Frm_Download(this);
    build_menus();

    // Panel 1 is a label of its own: the menus' status tips, which replace
    // the bar's passing message, leave it as it is.
    StatusPanel1 = new QLabel(this);
    statusBar()->addWidget(StatusPanel1, 1);
    m_commPanel = new QLabel(this);
    statusBar()->addPermanentWidget(m_commPanel);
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
    Tmr_Monitor.setInterval(1000);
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

    m_gate.set_observer([this](bool busy) { set_busy(busy); });
    connect(&m_steps, &step_engine::finished, this, [this] { QTimer::singleShot(0, this, &Frm_Principal::run_deferred); });
    // The start-up search: every configured link probed, each marked present or not.
    m_probe = [] { return tessaly::ProbeDevices(); };
    SetExpertMenuHandler([this](bool on) {
        Mnu_Sniffer_Reseau->setVisible(on);
        Mnu_Sniffer_Reseau->setEnabled(on);
    });
}

Frm_Principal::~Frm_Principal()
{
    if (&platform::progress() == m_progress.get())
        platform::set_progress(nullptr);
    m_steps.cancel();
    m_session.stop();
    SetExpertMenuHandler({});
    RemoveCopyDataHook(*this);
}

void Frm_Principal::build_menus()
{
    QMenuBar* bar = menuBar();
    Mnu_Fichier = bar->addMenu(QString());
    QMenu* open = Mnu_Fichier->addMenu(QString());
    open->setObjectName(QStringLiteral("Mnu_OpenData"));
    QAction* ouvrir = open->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_O), this, &Frm_Principal::Mnu_Ouvrir);
    ouvrir->setObjectName(QStringLiteral("Mnu_Ouvrir"));
    QAction* folder =
        open->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_D), this, &Frm_Principal::Mnu_OpenOSTData);
    folder->setObjectName(QStringLiteral("Mnu_OpenOSTData"));
    QAction* clear = Mnu_Fichier->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_E), this, &Frm_Principal::Mnu_Clear);
    clear->setObjectName(QStringLiteral("Mnu_Clear"));
    QMenu* save = Mnu_Fichier->addMenu(QString());
    save->setObjectName(QStringLiteral("Mnu_Sauvegarder"));
    QAction* saveAll =
        save->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_S), this, &Frm_Principal::Mnu_Save_All);
    saveAll->setObjectName(QStringLiteral("Mnu_Save_All"));
    QAction* saveSel =
        save->addAction(QString(), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &Frm_Principal::Mnu_Save_Select);
    saveSel->setObjectName(QStringLiteral("Mnu_Save_Select"));
    QMenu* exportMenu = Mnu_Fichier->addMenu(QString());
    exportMenu->setObjectName(QStringLiteral("Mnu_Export"));
    QAction* excel = exportMenu->addAction(QString(), this, &Frm_Principal::Mnu_Export_Excel);
    excel->setObjectName(QStringLiteral("Mnu_Export_Excel"));
    Mnu_Fichier->addSeparator();
    QAction* quit = Mnu_Fichier->addAction(QString(), this, &Frm_Principal::Mnu_Quitter);
    quit->setObjectName(QStringLiteral("Mnu_Quitter"));

    Mnu_Download = bar->addMenu(QString());
    Mnu_Download->setObjectName(QStringLiteral("Mnu_Download"));
    Mnu_Dummy = Mnu_Download->addAction(QString());
    Mnu_Dummy->setEnabled(false);
    for (int k = 1; k <= kMaxLoggers; ++k)
        build_download_group(k);

    Mnu_Num_Data = bar->addAction(QString(), this, &Frm_Principal::Mnu_Num_Data_Click);
    Mnu_Num_Data->setObjectName(QStringLiteral("Mnu_Num_Data"));
    Mnu_Tools = bar->addAction(QString(), this, &Frm_Principal::Mnu_Tools_Click);
    Mnu_Tools->setObjectName(QStringLiteral("Mnu_Tools"));
    Mnu_Print = bar->addAction(QString(), this, &Frm_Principal::Mnu_Print_Click);
    Mnu_Print->setObjectName(QStringLiteral("Mnu_Print"));

    Mnu_Comm = bar->addAction(QString());
    Mnu_Comm->setObjectName(QStringLiteral("Mnu_Comm"));
    connect(Mnu_Comm, &QAction::triggered, this, &Frm_Principal::Mnu_Comm_Click);

    Mnu_Aide = bar->addMenu(QStringLiteral("?"));
    Mnu_Propos = Mnu_Aide->addAction(QString());
    connect(Mnu_Propos, &QAction::triggered, this, &Frm_Principal::ShowAbout);
    Mnu_Sniffer_Reseau = Mnu_Aide->addAction(QString());
    Mnu_Sniffer_Reseau->setVisible(false);
    Mnu_Sniffer_Reseau->setEnabled(false);

    // Disabled while a flow or an opening runs.
    m_busyActions = {Mnu_Fichier->menuAction(), Mnu_Download->menuAction(), Mnu_Comm};
    Q_UNUSED(clear);
}

void Frm_Principal::build_download_group(int k)
{
    download_group& g = m_groups[static_cast<std::size_t>(k - 1)];
    const QString nn = QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0'));
    g.logger = Mnu_Download->addMenu(QString());
    g.logger->setObjectName(QStringLiteral("Mnu_Logger") + nn);
    g.logger->menuAction()->setVisible(false);
    QMenu* data = g.logger->addMenu(QString());
    data->setObjectName(QStringLiteral("ssMenu_Data") + nn);
    g.all = data->addAction(QString(), this, [this, k] { m_flows.DownloadAll(k); });
    g.all->setObjectName(QStringLiteral("Download_Logger") + nn);
    g.dataDates = data->addAction(QString(), this, [this, k] { m_flows.DownloadDataBetweenDates(k); });
    g.dataDates->setObjectName(QStringLiteral("ssMenuDataDates") + nn);
    g.alarms = g.logger->addMenu(QString());
    g.alarms->setObjectName(QStringLiteral("ssMenuAlarmes") + nn);
    g.alarmsAll = g.alarms->addAction(QString(), this, [this, k] { m_flows.DownloadAllAlarms(k); });
    g.alarmsAll->setObjectName(QStringLiteral("ssMenuAlarmesTout") + nn);
    g.alarmsDates = g.alarms->addAction(QString(), this, [this, k] { m_flows.DownloadAlarmsBetweenDates(k); });
    g.alarmsDates->setObjectName(QStringLiteral("ssMenuAlarmesDates") + nn);
    g.usageLog = g.logger->addAction(QString(), this, [this, k] { m_flows.DownloadUsageLog(k); });
    g.usageLog->setObjectName(QStringLiteral("ssMenu_Download_Log") + nn);
}

void Frm_Principal::ApplyMainLanguage()
{
    ApplyFormStyle(this, true);
    auto caption = [this](const char* name, int id) {
        if (auto* a = findChild<QAction*>(QLatin1String(name)))
            a->setText(ResText(id));
        else if (auto* m = findChild<QMenu*>(QLatin1String(name)))
            m->setTitle(ResText(id));
    };
    Mnu_Fichier->setTitle(ResText(1500));
    caption("Mnu_OpenData", 1501);
    caption("Mnu_Ouvrir", 1571);
    caption("Mnu_OpenOSTData", 1572);
    caption("Mnu_Clear", 1502);
    caption("Mnu_Sauvegarder", 1566);
    caption("Mnu_Save_All", 1503);
    caption("Mnu_Save_Select", 1504);
    caption("Mnu_Export", 1505);
    caption("Mnu_Export_Excel", 1506);
    caption("Mnu_Quitter", 1507);
    Mnu_Download->setTitle(ResText(1511));
    Mnu_Num_Data->setText(WithMnemonic(ResText(1519)));
    Mnu_Tools->setText(MnemonicApart(ResText(1520), Mnu_Num_Data->text()));
    Mnu_Print->setText(WithMnemonic(ResText(1521)));
    Mnu_Comm->setText(ResText(1523));
    Mnu_Propos->setText(ResText(1527));
    Mnu_Sniffer_Reseau->setText(ResText(1529));
    for (download_group& g : m_groups) {
        g.all->parentWidget()->setProperty("title", ResText(1514));
        static_cast<QMenu*>(g.all->parentWidget())->setTitle(ResText(1514));
        g.all->setText(ResText(1515));
        g.dataDates->setText(ResText(1516));
        g.alarms->setTitle(ResText(1517));
        g.alarmsAll->setText(ResText(1515));
        g.alarmsDates->setText(ResText(1516));
        g.usageLog->setText(ResText(1518));
    }
}

void Frm_Principal::ApplyFeatures()
{
    StatusPanel1->clear();
    int n = 0;
    if (m_startPath.isEmpty() || ExpertMode()) {
        CopyConnectionsToLoggers();
        n = CountConnectedDevices();
        if (n == 0)
            StatusPanel1->setText(ResText(101));
        else
            StatusPanel1->setText(QString::number(n) + ResText(n == 1 ? 1553 : 1554));
    } else {
        ShowCurrentLoggerInfo(gd().CurrentLogger);
    }
    Mnu_Dummy->setVisible(true);
    for (download_group& g : m_groups)
        g.logger->menuAction()->setVisible(false);
    for (int i = 1; i <= kMaxLoggers; ++i) {
        const LoggerRecord& r = gd().LoggerList(i);
        if (r.Etat != kEtatPresent || n == 0)
            continue;
        const LoggerFeatures f = GetLoggerFeatures(r);
        download_group& g = m_groups[static_cast<std::size_t>(i - 1)];
        g.logger->setTitle(LoggerDisplayName(r, false));
        g.logger->menuAction()->setVisible(true);
        g.all->setVisible(true);
        g.dataDates->setEnabled(f.MeasuresByDate);
        g.alarms->menuAction()->setVisible(f.EventLog);
        g.alarmsAll->setVisible(true);
        g.alarmsDates->setEnabled(f.EventsByDate);
        g.usageLog->setVisible(f.UsageLog && ExpertMode());
    }
    if (n == 0) {
        Mnu_Dummy->setText(ResText(1557));
        Mnu_Dummy->setEnabled(false);
        Mnu_Dummy->setVisible(true);
    } else {
        Mnu_Dummy->setVisible(false);
    }
}

void Frm_Principal::set_busy(bool busy)
{
    for (QAction* a : m_busyActions)
        a->setEnabled(!busy);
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
        WriteConfIni();
        hide();
        m_wait = new Frm_Patientez(this);
        Tmr_Tick_AutoBackup.stop();
        BackupSettings settings;
        ParseBackupArguments(gd().CommandArgs, settings);
        WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
        // No window is shown: the run keeps its own event loop.
        RunBackupHeadless(m_session, settings);
        ShutdownApplication();
        return false;
    }

    show();
    repaint();
    ApplyLogSwitch(QString());
    ApplyEditSynoSwitch(QString());
    m_graph->graph().InitGraph();
    ApplyFeatures();

    m_startPath = commandLine;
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
                            run.job(QStringLiteral("ProbeDevices"), m_probe,
                                    [this](step_run&, device_table links) { ApplyLearnedDevices(links); });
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
    OpenFileRoutine(m_startPath);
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

void Frm_Principal::Mnu_Tools_Click()
{
    m_tools->Mnu_Tools(CurrentLoggerIndex());
}

void Frm_Principal::Mnu_Comm_Click()
{
    comm_window_hooks hooks;
    hooks.apply_style = [](QWidget* w) { ApplyFormStyle(w); };
    hooks.apply_features = [this] { ApplyFeatures(); };
    OpenCommWindow(m_session, std::move(hooks), this);
}

void Frm_Principal::Tmr_Launch_Monitor_Timer()
{
    Tmr_Launch_Monitor.stop();
    Tmr_Monitor.setInterval(10);
    // The supervision step joins the program with the live supervision; until
    // then its timer has nothing to run and stays off.
}

void Frm_Principal::Tmr_Tick_AutoBackup_Timer()
{
    Tmr_Tick_AutoBackup.stop();
    BackupSettings settings;
    BackupSchedule schedule;
    InitBackupSettings(settings);
    InitBackupSchedule(schedule);
    if (busy()) {
        // The check runs once the operation under way has ended.
        after_current([this] { Tmr_Tick_AutoBackup_Timer(); });
        return;
    }
    const std::int16_t found = m_backupJobReader ? m_backupJobReader(settings, schedule)
                                                 : ReadBackupJob(settings, schedule);
    if (found > 0 && BackupDue(schedule, platform::app_clock().now(), m_backupMemory)) {
        WriteLog(QStringLiteral("Backup à effectuer détecté"));
        if (m_backupRunner) {
            gate_pass pass(m_gate);
            m_backupRunner(settings);
        } else {
            start_backup(settings);
        }
    }
    if (!Tmr_EndApplication.isActive())
        Tmr_Tick_AutoBackup.start();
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
    if (platform::prompt().message(ResText(124), ProgramTitle(), platform::prompt_icon::Question,
                                   platform::prompt_buttons::YesNo)
        != platform::prompt_answer::Yes)
        return;
    start_erase(gd().CurrentLogger);
}

void Frm_Principal::Tmr_ShowConfig_Timer()
{
    Tmr_ShowConfig.stop();
    // The configuration just opened, in the configuration window.
    ShowOpenedConfiguration(this, m_session);
}

void Frm_Principal::ShowAbout()
{
    if (!m_about)
        m_about = new Frm_Velka(this);
    m_about->show();
    m_about->raise();
}

void Frm_Principal::UnloadAbout()
{
    if (m_about)
        m_about->close();
}

void Frm_Principal::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        WriteLog(QStringLiteral("Fenêtre principale : Réduction en barre de notification"));
}

void Frm_Principal::Mnu_Quitter()
{
    WriteLog(QStringLiteral("Fin"));
    close();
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
    WriteLog(QStringLiteral("Demande de fermeture du logiciel ") + ProgramTitle());
    PurgeLogs();
    RemoveCopyDataHook(*this);
    if (!m_closePause)
        m_closePause.emplace();
    if (!m_closing)
        m_closing = new Frm_Closing_App(this);
    m_closing->show();
    Tmr_EndApplication.start();
}

void Frm_Principal::OnEndApplicationTick()
{
    // Every wait of an exchange under way ends, and every later one returns 68;
    // the sequence under way ends here (what it holds is released), its job
    // ends on the session's thread before the session stops.
    m_session.abort_link();
    m_steps.cancel();
    m_deferred.clear();
    if (m_gate.busy())
        return;
    Tmr_Ask_Erase_Data.stop();
    Tmr_Launch_Monitor.stop();
    Tmr_Monitor.stop();
    Tmr_ShowConfig.stop();
    Tmr_Tick_AutoBackup.stop();
    m_session.post(QStringLiteral("CloseComm"), [] { CloseComm(); });
    WriteLog(ProgramTitle() + QStringLiteral(" Fin"));
    ShutdownApplication();
}

void Frm_Principal::ShutdownApplication()
{
    CloseAllAlarmPopups();
    WriteConfIni();
    m_session.post(QStringLiteral("CloseAllComPorts"), [] { CloseAllComPorts(); });
    // Every job, the port closing included, ends before the windows go.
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
    } else {
        RemoveCopyDataHook(*this);
    }
}

} // namespace tessaly

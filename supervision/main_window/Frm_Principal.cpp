#include "main_window/Frm_Principal.h"

#include "core/Global_Conf_Ini.h"
#include "core/IDevices_Models.h"
#include "recorder_access/A_ETAGE_COMM.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "core/global_data.h"
#include "live/Alarm_Popups.h"
#include "live/Global_Backup.h"
#include "live/Live_Switches.h"
#include "live/Monitoring.h"
#include "main_window/Copy_Data.h"
#include "main_window/Form_Style.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Velka.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>

namespace tessaly {

Frm_Principal::Frm_Principal(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(ProgramTitle());
    resize(800, 600);
    QMenu* tools = menuBar()->addMenu(QStringLiteral("?"));
    Mnu_Sniffer_Reseau = tools->addAction(QStringLiteral("Analyse Réseau"));
    Mnu_Sniffer_Reseau->setVisible(false);
    Mnu_Sniffer_Reseau->setEnabled(false);
    Mnu_Propos = tools->addAction(QStringLiteral("A propos"));
    connect(Mnu_Propos, &QAction::triggered, this, &Frm_Principal::ShowAbout);
    statusBar()->showMessage(QString());
    m_commPanel = new QLabel(this);
    statusBar()->addPermanentWidget(m_commPanel);
    m_session.set_status_line(
        [panel = QPointer<QLabel>(m_commPanel)](int index, const QString& text) {
            if (index == 2 && panel)
                panel->setText(text);
        },
        this);
    m_session.set_prompt_context(this);
    Tmr_EndApplication.setInterval(100);
    connect(&Tmr_EndApplication, &QTimer::timeout, this, &Frm_Principal::OnEndApplicationTick);
    SetExpertMenuHandler([this](bool on) {
        Mnu_Sniffer_Reseau->setVisible(on);
        Mnu_Sniffer_Reseau->setEnabled(on);
    });
}

Frm_Principal::~Frm_Principal()
{
    m_session.stop();
    SetExpertMenuHandler({});
    RemoveCopyDataHook(*this);
}

void Frm_Principal::ApplyMainLanguage()
{
    ApplyFormStyle(this, true);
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
    SplitCommandLine(commandLine);
    WriteLog(QStringLiteral("Arguments : ") + commandLine);
    // Recorded for the log of the settings only: numbers inside the program
    // always use "." and the user's locale is left as it is.
    gd().SavedDecimalSeparator = GetDecimalSeparator();
    m_session.start();
    m_session.post(QStringLiteral("InitComm"), [] { InitComm(); });
    CurrentLoggerIndex = 1;
    gd().CurrentLogger.NbMesures = 1.0f;
    gd().CurrentLogger.NbVoies = 16;
    gd().CurrentLogger.Etat = kEtatNotPresent;
    ReadConfIni();
    for (LoggerRecord& l : gd().LoggerList)
        InitLoggerDefaults(l, l.Type);
    InitLoggerDefaults(gd().CurrentLogger, 1);

    if (HasBackupSwitch(commandLine)) {
        WriteConfIni();
        hide();
        m_wait = new Frm_Patientez(this);
        BackupSettings settings;
        ParseBackupArguments(gd().CommandArgs, settings);
        WriteLog(QStringLiteral("Demande d'exécution d'un backup"));
        RunBackup(settings);
        ShutdownApplication();
        return false;
    }

    show();
    repaint();
    ApplyLogSwitch(QString());
    ApplyEditSynoSwitch(QString());
    InitGraph();
    ApplyFeatures();

    const QString startPath = commandLine;
    WriteLog(QStringLiteral("Path_File2Open = ") + startPath);
    ApplyLogSwitch(commandLine);
    ApplyEditSynoSwitch(commandLine);
    Init_Monitoring();
    if (startPath.isEmpty()) {
        statusBar()->showMessage(ResText(1534));
        ProbeDevices();
        if (m_wait)
            m_wait->hide();
        Start_Monitoring();
    } else {
        Pause_Monitoring();
        gd().CurrentLogger.Etat = kEtatNotPresent;
        UnloadAbout();
        repaint();
        OpenFileRoutine(startPath);
    }
    ApplyFeatures();
    if (m_wait)
        m_wait->deleteLater();
    return true;
}

void Frm_Principal::OpenFileRoutine(const QString& path)
{
    Q_UNUSED(path);
}

void Frm_Principal::ApplyFeatures() {}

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

void Frm_Principal::closeEvent(QCloseEvent* e)
{
    if (Tmr_EndApplication.isActive()) {
        e->accept();
        return;
    }
    e->ignore();
    WriteLog(QStringLiteral("Demande de fermeture du logiciel ") + ProgramTitle());
    PurgeLogs();
    RemoveCopyDataHook(*this);
    Pause_Monitoring();
    if (!m_closing)
        m_closing = new Frm_Closing_App(this);
    m_closing->show();
    Tmr_EndApplication.start();
}

void Frm_Principal::runOnWindow(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void Frm_Principal::OnEndApplicationTick()
{
    // Every wait of an exchange under way ends, and every later one returns 68.
    m_session.abort_link();
    m_session.post(QStringLiteral("CloseComm"), [] { CloseComm(); });
    WriteLog(ProgramTitle() + QStringLiteral(" Fin"));
    ShutdownApplication();
}

void Frm_Principal::ShutdownApplication()
{
    CloseAllAlarmPopups();
    WriteConfIni();
    m_session.post(QStringLiteral("CloseAllComPorts"), [] { CloseAllComPorts(); });
    UnloadAbout();
    if (m_wait)
        m_wait->close();
    if (m_closing)
        m_closing->close();
    if (Tmr_EndApplication.isActive()) {
        close();
        Tmr_EndApplication.stop();
    } else {
        RemoveCopyDataHook(*this);
    }
}

} // namespace tessaly

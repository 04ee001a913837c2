#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "main_window/Frm_Patientez.h"
#include "main_window/Frm_Velka.h"
#include "recorder_access/recorder_session.h"

class QAction;
class QLabel;

namespace tessaly {

namespace platform {
class HandOverServer;
}

// The supervision program's main window; its caption is the program title.
class Frm_Principal : public QMainWindow {
    Q_OBJECT
public:
    explicit Frm_Principal(QWidget* parent = nullptr);
    ~Frm_Principal() override;

    // The start-up, run once when the program shows the window. Returns false
    // when the program ends at once (a "-backup" start).
    bool Load(const QString& commandLine);

    // Opens a data, configuration or import file named by path and shows it.
    // Opens nothing until the file modules exist.
    void OpenFileRoutine(const QString& path);
    // Rebuilds the per-recorder menus from the connection list (filled later).
    void ApplyFeatures();

    void ShowAbout();
    void UnloadAbout();
    Frm_Velka* aboutWindow() const { return m_about; }

    // The recorder session: every recorder job of the program goes through
    // its queue and runs on its thread. Started by Load.
    recorder_session& recorderSession() { return m_session; }

    // Runs fn on this window's thread and waits for its end; from a job, the
    // way to reach the window.
    void runOnWindow(const std::function<void()>& fn);

    platform::HandOverServer* handOverServer() const { return m_handOver; }
    void setHandOverServer(platform::HandOverServer* s) { m_handOver = s; }

    QAction* Mnu_Sniffer_Reseau = nullptr;
    QAction* Mnu_Propos = nullptr;
    int CurrentLoggerIndex = 1;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Hook points of subsystems that later parts of the program fill in; each
    // does nothing yet.
    void ProbeDevices() {}
    void InitGraph() {}

    void ApplyMainLanguage();
    void OnEndApplicationTick();
    void ShutdownApplication();

    recorder_session m_session;
    platform::HandOverServer* m_handOver = nullptr;
    QPointer<Frm_Velka> m_about;
    QPointer<Frm_Patientez> m_wait;
    QPointer<Frm_Closing_App> m_closing;
    QTimer Tmr_EndApplication;
    // Panel 2 of the status line: the exchange state ("Comm", "Wait", "Ready").
    QLabel* m_commPanel = nullptr;
};

} // namespace tessaly

#pragma once
#include "recorder_tools/radio_tools_model.h"

#include <QDialog>
#include <functional>
#include <memory>

class QListWidget;
class QPushButton;

namespace tessaly {

class recorder_session;

// The network analysis of the recorder in position 1: a window of the main
// window, not modal, over network_analysis_model. Nothing is read until
// Update; its list is what Save writes.
class Frm_Sniffer : public QDialog {
    Q_OBJECT
public:
    // watch: called with each window of the radio tools that may hold a
    // pause of supervision (this one, the gateway settings it opens).
    Frm_Sniffer(std::unique_ptr<network_analysis_model> model, recorder_session& session, QWidget* mainWindow,
                std::function<void(QWidget*)> watch = {});
    ~Frm_Sniffer() override;

    network_analysis_model& model() { return *m_model; }

    QListWidget* List_Data_Snif = nullptr;
    QPushButton* Btn_Refresh = nullptr;
    QPushButton* Btn_Cfg_Network = nullptr;
    QPushButton* Btn_Open_Network = nullptr;
    QPushButton* Btn_Close_Network = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_Reboot = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void show_lines();

    std::unique_ptr<network_analysis_model> m_model;
    recorder_session& m_session;
    std::function<void(QWidget*)> m_watch;
};

// Opens the analysis window over the main window (or brings the open one
// forward). It pauses supervision only while its own exchanges run, and says
// so with its kHoldsPauseProperty, as the gateway settings window it opens
// does; watch is given each of them (see Frm_Sniffer).
Frm_Sniffer* ShowNetworkAnalysis(QWidget* mainWindow, recorder_session& session,
                                 std::function<void(QWidget*)> watch = {});

} // namespace tessaly

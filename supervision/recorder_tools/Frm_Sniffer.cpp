/*
 * Builds the non-modal network analysis dialog. Its buttons call slots of network_analysis_model
 * directly, and its list shows the model's lines each time lines_changed fires. The dialog owns
 * the model, copies the model's pause state into kHoldsPauseProperty, and turns off the buttons
 * that start exchanges while the model is busy. The network configuration button opens the gateway
 * settings window and passes it to the watch callback, as ShowNetworkAnalysis does with a new
 * analysis window. Every close runs finish() on the model.
 */
#include "recorder_tools/Frm_Sniffer.h"

#include "core/Global_Texts.h"
#include "live/pause_holder.h"
#include "recorder_tools/Frm_Cfg_Network.h"
#include "recorder_tools/Frm_open_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

Frm_Sniffer::Frm_Sniffer(std::unique_ptr<network_analysis_model> model, recorder_session& session, QWidget* mainWindow,
                         std::function<void(QWidget*)> watch)
    : QDialog(mainWindow)
    , m_model(std::move(model))
    , m_session(session)
    , m_watch(std::move(watch))
{
    setObjectName(QStringLiteral("Frm_Sniffer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(ResText(1700));
    auto* root = new QHBoxLayout(this);
    List_Data_Snif = new QListWidget(this);
    List_Data_Snif->setMinimumSize(360, 320);
    root->addWidget(List_Data_Snif, 1);
    auto* buttons = new QVBoxLayout;
    // Each call adds its button to the column, so the order of the calls below is the order on
    // screen.
    const auto button = [this, buttons](QPushButton*& b, int text) {
        b = new QPushButton(ResText(text), this);
        buttons->addWidget(b);
    };
    button(Btn_Refresh, 1701);
    button(Btn_Cfg_Network, 1702);
    button(Btn_Open_Network, 1703);
    button(Btn_Close_Network, 1704);
    button(Btn_Save, 1705);
    button(Btn_Reboot, 1706);
    buttons->addStretch(1);
    root->addLayout(buttons);

    network_analysis_model* m = m_model.get();
    connect(Btn_Refresh, &QPushButton::clicked, m, &network_analysis_model::refresh);
    connect(Btn_Open_Network, &QPushButton::clicked, m, &network_analysis_model::open_network);
    connect(Btn_Close_Network, &QPushButton::clicked, m, &network_analysis_model::close_network);
    connect(Btn_Reboot, &QPushButton::clicked, m, &network_analysis_model::reboot);
    connect(Btn_Save, &QPushButton::clicked, m, &network_analysis_model::save);
    connect(Btn_Cfg_Network, &QPushButton::clicked, this, [this] {
        // The gateway window gets the main window as parent when there is one, so closing this
        // dialog does not delete it. Without a parent it hangs off this dialog and is deleted
        // along with it.
        Frm_Cfg_Network* settings = ShowGatewaySettings(parentWidget() ? parentWidget() : this, m_session);
        // watch is also called when ShowGatewaySettings only brought an open window forward, so it
        // can receive the same window more than once.
        if (m_watch)
            m_watch(settings);
    });
    connect(m, &network_analysis_model::lines_changed, this, &Frm_Sniffer::show_lines);
    setProperty(kHoldsPauseProperty, m->holds_pause());
    connect(m, &network_analysis_model::pause_held, this,
            [this](bool held) { setProperty(kHoldsPauseProperty, held); });
    connect(m, &network_analysis_model::busy_changed, this, [this](bool busy) {
        // Btn_Cfg_Network is not in this list, so the gateway settings can still be opened while
        // an exchange runs.
        for (QPushButton* b : {Btn_Refresh, Btn_Open_Network, Btn_Close_Network, Btn_Save, Btn_Reboot})
            b->setEnabled(!busy);
    });
}

Frm_Sniffer::~Frm_Sniffer() = default;

void Frm_Sniffer::show_lines()
{
    // The list is rebuilt in full from lines(), so after each lines_changed it holds exactly what
    // the model holds.
    List_Data_Snif->clear();
    List_Data_Snif->addItems(m_model->lines());
}

void Frm_Sniffer::reject()
{
    // Escape is sent to close(), so closeEvent and finish() also run when the user presses it.
    close();
}

void Frm_Sniffer::closeEvent(QCloseEvent* e)
{
    // finish() runs on every close, before the dialog is deleted on close.
    m_model->finish();
    e->accept();
}

Frm_Sniffer* ShowNetworkAnalysis(QWidget* mainWindow, recorder_session& session, std::function<void(QWidget*)> watch)
{
    // When a window is already open, it is returned without calling watch.
    if (auto* open = RaiseOpenWindow<Frm_Sniffer>(mainWindow))
        return open;
    auto* w = new Frm_Sniffer(std::make_unique<network_analysis_model>(session), session, mainWindow, watch);
    w->show();
    // watch receives the new window only after show(), so it sees the window visible.
    if (watch)
        watch(w);
    return w;
}

} // namespace tessaly

#include "comm_window/Frm_Choix_Comm.h"

#include "comm_window/Dlg_Add_Edit_Device.h"
#include "comm_window/comm_operations.h"
#include "program_state/Global_Conf_Ini.h"
#include "core/Global_Helpers.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "live/Monitoring.h"
#include "platform/progress.h"
#include "platform/prompt.h"
#include "platform/window_owner.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "program_state/program_devices.h"
#include "recorder_access/IDevices_search.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

// The jobs of the communication window under way, and the window the main
// window's command opened last: a window opened while a job runs waits for it.
int g_jobsUnderWay = 0;
QPointer<Frm_Choix_Comm> g_opened;
// The search under way, whichever window started it: every window shows its
// step and can stop it.
std::shared_ptr<search_watch> g_search;

// What a job of the window holds until its result is applied, whether or not
// the window is still open: the wait cursor and a pause of supervision (the
// connection list changes under it).
struct job_hold {
    job_hold()
    {
        ++g_jobsUnderWay;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~job_hold()
    {
        --g_jobsUnderWay;
        QApplication::restoreOverrideCursor();
    }
    job_hold(const job_hold&) = delete;
    job_hold& operator=(const job_hold&) = delete;
    monitoring_pause pause;
};

void ShowNotFound()
{
    platform::prompt().message(ResText(813), ProgramTitle(), platform::prompt_icon::Information);
}

// Nothing can be added: every slot of the list is used.
void ShowListFull()
{
    platform::prompt().message(ResText(3041).arg(static_cast<int>(device_table::size())), ProgramTitle(),
                               platform::prompt_icon::Information);
}

} // namespace

Frm_Choix_Comm::Frm_Choix_Comm(recorder_session& session, comm_window_hooks hooks, QWidget* parent)
    : QWidget(parent, platform::kAboveOwnerFlags)
    , m_session(session)
    , m_hooks(std::move(hooks))
{
    if (m_hooks.apply_style)
        m_hooks.apply_style(this);
    setWindowTitle(ResText(800));
    FxGDevices = new QTableWidget(this);
    FxGDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    FxGDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    FxGDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FxGDevices->verticalHeader()->hide();
    FxGDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    Cmd_Scan = new QPushButton(ResText(804), this);
    Cmd_Scan->setToolTip(ResText(810));
    Cmd_Stop = new QPushButton(ResText(3040), this);
    Cmd_Stop->hide();
    Lbl_Search = new QLabel(this);
    Lbl_Search->setObjectName(QStringLiteral("Lbl_Search"));
    Lbl_Search->setWordWrap(true);
    Lbl_Search->hide();
    Cmd_Ok = new QPushButton(ResText(802), this);
    m_searchSteps = new QTimer(this);
    m_searchSteps->setInterval(200);
    connect(m_searchSteps, &QTimer::timeout, this, &Frm_Choix_Comm::show_search_step);

    // The pop-up menu is not one of the window's menus: it opens on the grid only.
    mPopMenuEditRow = new QMenu(this);
    mnuAddDevice = mPopMenuEditRow->addAction(ResText(803));
    mPopMenuEditRow->addSeparator();
    mnuSearchDevice = mPopMenuEditRow->addAction(ResText(804));
    mnuEditDevice = mPopMenuEditRow->addAction(ResText(805));
    mnuDeleteDevice = mPopMenuEditRow->addAction(ResText(806));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Cmd_Scan);
    buttons->addWidget(Cmd_Stop);
    buttons->addStretch();
    buttons->addWidget(Cmd_Ok);
    auto* all = new QVBoxLayout(this);
    all->addWidget(FxGDevices);
    all->addWidget(Lbl_Search);
    all->addLayout(buttons);

    connect(FxGDevices, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_busy)
            mPopMenuEditRow->popup(FxGDevices->viewport()->mapToGlobal(at));
    });
    connect(mnuAddDevice, &QAction::triggered, this, &Frm_Choix_Comm::mnuAddDevice_Click);
    connect(mnuSearchDevice, &QAction::triggered, this, &Frm_Choix_Comm::mnuSearchDevice_Click);
    connect(mnuEditDevice, &QAction::triggered, this, &Frm_Choix_Comm::mnuEditDevice_Click);
    connect(mnuDeleteDevice, &QAction::triggered, this, &Frm_Choix_Comm::mnuDeleteDevice_Click);
    connect(Cmd_Scan, &QPushButton::clicked, this, &Frm_Choix_Comm::Cmd_Scan_Click);
    connect(Cmd_Stop, &QPushButton::clicked, this, &Frm_Choix_Comm::Cmd_Stop_Click);
    connect(Cmd_Ok, &QPushButton::clicked, this, &Frm_Choix_Comm::Cmd_Ok_Click);
    FillGrid();
    // A job of a window closed meanwhile is still under way: this one waits
    // for its result.
    if (g_jobsUnderWay > 0)
        set_busy(true);
}

void Frm_Choix_Comm::FillGrid()
{
    FxGDevices->clear();
    const QStringList headers = CommGridHeaders();
    FxGDevices->setColumnCount(static_cast<int>(headers.size()));
    FxGDevices->setHorizontalHeaderLabels(headers);
    const std::vector<comm_grid_row> rows = CommGridRows();
    FxGDevices->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const comm_grid_row& row = rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(row.cells.at(c));
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (c == 0)
                item->setData(Qt::UserRole, row.idSlave);
            FxGDevices->setItem(r, c, item);
        }
    }
    // Column widths: the model column as wide as "XXXXXXXXXXXX", the IP column
    // as the widest address; the others fit their contents.
    FxGDevices->resizeColumnsToContents();
    const QFontMetrics fm(FxGDevices->font());
    const int pad = 16;
    FxGDevices->setColumnWidth(1, std::max(FxGDevices->columnWidth(1), fm.horizontalAdvance(QStringLiteral("XXXXXXXXXXXX")) + pad));
    FxGDevices->setColumnWidth(3, std::max(FxGDevices->columnWidth(3), fm.horizontalAdvance(IpToText(0xFFFFFFFFu)) + pad));
    int width = 0;
    for (int c = 0; c < FxGDevices->columnCount(); ++c)
        width += FxGDevices->columnWidth(c);
    FxGDevices->setMinimumWidth(width + 20);
    const bool any = !rows.empty();
    mnuSearchDevice->setEnabled(any);
    mnuEditDevice->setEnabled(any);
    mnuDeleteDevice->setEnabled(any);
}

std::uint8_t Frm_Choix_Comm::selectedId() const
{
    const int row = FxGDevices->currentRow();
    const QTableWidgetItem* item = row >= 0 ? FxGDevices->item(row, 0) : nullptr;
    if (!item || FxGDevices->selectedItems().isEmpty())
        return kFreeSlot;
    return static_cast<std::uint8_t>(item->data(Qt::UserRole).toUInt());
}

void Frm_Choix_Comm::set_busy(bool busy)
{
    m_busy = busy;
    Cmd_Scan->setEnabled(!busy);
    Cmd_Ok->setEnabled(!busy);
    FxGDevices->setEnabled(!busy);
    const bool searching = busy && g_search;
    Cmd_Stop->setVisible(searching);
    Cmd_Stop->setEnabled(searching && !g_search->stop()->requested.load());
    Lbl_Search->setVisible(searching);
    if (searching) {
        show_search_step();
        m_searchSteps->start();
    } else {
        m_searchSteps->stop();
        Lbl_Search->clear();
    }
}

void Frm_Choix_Comm::show_search_step()
{
    if (g_search)
        Lbl_Search->setText(g_search->step());
}

void Frm_Choix_Comm::runJob(const QString& name, const QString& caption, std::function<bool()> work,
                            std::function<void(bool)> result, save_rule saves)
{
    set_busy(true);
    if (!caption.isEmpty())
        platform::progress().set_caption(caption);
    struct outcome {
        bool ok = false;
        device_table links;
    };
    m_session.set_links(ConnectedDevices());
    // The result belongs to the program, not to this window: it is applied
    // when the job ends, whether or not the window is still open (the
    // completion's context is the session). Once the window is gone, nobody
    // can press its close button: the list is saved then.
    m_session.submit(
        name,
        [work = std::move(work)]() mutable {
            outcome o;
            o.ok = work();
            o.links = session_links();
            return o;
        },
        &m_session,
        [self = QPointer<Frm_Choix_Comm>(this), hold = std::make_shared<job_hold>(), features = m_hooks.apply_features,
         result = std::move(result), caption, saves](outcome o) mutable {
            if (!caption.isEmpty())
                platform::progress().set_caption(QString());
            ApplyLearnedDevices(o.links);
            // A window closed but not deleted yet counts as gone. An open one
            // saves the change when it closes.
            if (saves == save_rule::now_when_changed && !o.ok) {
                // Nothing changed: Conf.ini stays as it is.
            } else if (saves != save_rule::at_close || !self || !self->isVisible()) {
                (void)WriteConfIni(true); // a failure is logged and shown
            } else {
                self->m_unsaved = true;
            }
            hold.reset();
            // The window that started the job, and one opened since.
            std::vector<Frm_Choix_Comm*> windows;
            if (self)
                windows.push_back(self.data());
            if (g_opened && g_opened != self)
                windows.push_back(g_opened.data());
            for (Frm_Choix_Comm* w : windows) {
                if (g_jobsUnderWay == 0)
                    w->set_busy(false);
                w->FillGrid();
            }
            if (features)
                features();
            if (result)
                result(o.ok);
            for (Frm_Choix_Comm* w : windows)
                emit w->idle();
        });
}

void Frm_Choix_Comm::applyFeatures()
{
    if (m_hooks.apply_features)
        m_hooks.apply_features();
}

bool Frm_Choix_Comm::askSearch()
{
    return platform::prompt().message(ResText(807) + QLatin1Char('\n') + ResText(808), ProgramTitle(),
                                      platform::prompt_icon::Question, platform::prompt_buttons::YesNo)
           == platform::prompt_answer::Yes;
}

void Frm_Choix_Comm::editThroughDialog(std::uint8_t idSlave, bool adding)
{
    recorder_session* session = &m_session;
    Dlg_Add_Edit_Device dialog(
        [session](Dlg_Add_Edit_Device::port_callback cb) {
            session->submit(
                QStringLiteral("ListComPorts"),
                [] {
                    std::vector<std::uint8_t> ports;
                    ListComPorts(ports);
                    return ports;
                },
                nullptr, [cb = std::move(cb)](const std::vector<std::uint8_t>& ports) { cb(ports); });
        },
        this);
    if (m_hooks.apply_style)
        m_hooks.apply_style(&dialog);
    dialog.SetConnInfos(idSlave);
    const bool confirmed = m_hooks.run_dialog ? m_hooks.run_dialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed || !dialog.Executed()) {
        applyFeatures();
        return;
    }
    const std::uint8_t stored = dialog.RetIdSlave();
    if (adding && stored == kFreeSlot) {
        // The dialog found no free slot: there is nothing to probe.
        ShowListFull();
        applyFeatures();
        return;
    }
    runJob(adding ? QStringLiteral("add recorder") : QStringLiteral("edit recorder"), ResText(812),
           [stored, adding] { return adding ? AddProbedDevice(stored) : EditProbedDevice(stored); },
           [](bool found) {
               if (!found)
                   ShowNotFound();
           });
}

void Frm_Choix_Comm::mnuAddDevice_Click()
{
    if (m_busy)
        return;
    if (ConnectionListFull()) {
        ShowListFull();
        applyFeatures();
        return;
    }
    editThroughDialog(kFreeSlot, true);
}

void Frm_Choix_Comm::mnuEditDevice_Click()
{
    const std::uint8_t id = selectedId();
    if (m_busy || id == kFreeSlot) {
        applyFeatures();
        return;
    }
    editThroughDialog(id, false);
}

void Frm_Choix_Comm::mnuSearchDevice_Click()
{
    const std::uint8_t id = selectedId();
    if (m_busy || id == kFreeSlot || !askSearch()) {
        applyFeatures();
        return;
    }
    runJob(QStringLiteral("probe recorder"), ResText(812), [id] { return ReprobeDevice(id); }, {});
}

void Frm_Choix_Comm::mnuDeleteDevice_Click()
{
    const std::uint8_t id = selectedId();
    if (m_busy || id == kFreeSlot
        || platform::prompt().message(ResText(814), ProgramTitle(), platform::prompt_icon::Question,
                                      platform::prompt_buttons::YesNo)
               != platform::prompt_answer::Yes) {
        applyFeatures();
        return;
    }
    runJob(QStringLiteral("delete recorder"), QString(),
           [id] {
               DeleteListedDevice(id);
               return true;
           },
           {});
}

void Frm_Choix_Comm::Cmd_Scan_Click()
{
    if (m_busy || !askSearch())
        return;
    auto watch = std::make_shared<search_watch>();
    watch->set_step(ResText(809));
    g_search = watch;
    // Handed from the job to its completion, which runs after it.
    auto outcome = std::make_shared<search_outcome>();
    runJob(QStringLiteral("search recorders"), ResText(809),
           [watch, outcome] {
               *outcome = SearchRecorders(watch);
               return !outcome->stopped || outcome->count > 0;
           },
           [watch, outcome, self = QPointer<Frm_Choix_Comm>(this)](bool) {
               if (g_search == watch)
                   g_search.reset();
               // The windows say whether the list was replaced or kept.
               const QString said = SearchOutcomeText(*outcome);
               for (Frm_Choix_Comm* w : {self.data(), g_opened.data()}) {
                   if (w && !w->busy()) {
                       w->Lbl_Search->setText(said);
                       w->Lbl_Search->show();
                   }
               }
           },
           save_rule::now_when_changed);
}

void Frm_Choix_Comm::Cmd_Stop_Click()
{
    if (!g_search || g_search->stop()->requested.load())
        return;
    // The line keeps the step the search was stopped at.
    show_search_step();
    m_session.request_stop(g_search->stop());
    Cmd_Stop->setEnabled(false);
}

void Frm_Choix_Comm::Cmd_Ok_Click()
{
    if (m_busy)
        return;
    (void)WriteConfIni(true); // a failure is logged and shown
    m_unsaved = false;
    close();
    applyFeatures();
    // Supervision starts again from the configuration pass, at once when
    // this window's pause was the last one, else when the last pause ends.
    if (m_hooks.restart_supervision)
        m_hooks.restart_supervision();
    else
        restart_monitoring();
    // The restart is this pause's end: it asks no wait of its own.
    m_pause.set_resume_delay(0);
    m_pause.release();
    emit closedByButton();
}

void Frm_Choix_Comm::closeEvent(QCloseEvent* e)
{
    if (m_unsaved) {
        m_unsaved = false;
        (void)WriteConfIni(true); // a failure is logged and shown
    }
    QWidget::closeEvent(e);
}

bool Frm_Choix_Comm::event(QEvent* e)
{
    // Escape closes the window as its title bar's close button does (not
    // while a job of the window runs).
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        if (!m_busy)
            close();
        return true;
    }
    // The window keeps the focus while shown: it takes it back from the
    // window it belongs to, unless a dialog or menu of the program is in
    // front. Another window of the program (a configuration window, a
    // pop-up) keeps the keyboard it was given.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) {
        QPointer<Frm_Choix_Comm> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()
                && QApplication::activeWindow() != nullptr && self->parentWidget()
                && QApplication::activeWindow() == self->parentWidget()->window())
                self->activateWindow();
        });
    }
    return QWidget::event(e);
}

Frm_Choix_Comm* OpenCommWindow(recorder_session& session, comm_window_hooks hooks, QWidget* parent)
{
    QPointer<Frm_Choix_Comm>& window = g_opened;
    if (!window) {
        // Owned by the main window: the window manager keeps it above that
        // window whatever activates it (kAboveOwnerFlags), and it opens over it.
        window = new Frm_Choix_Comm(session, std::move(hooks), parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        platform::place_over_owner(window);
    } else if (!window->busy()) {
        window->FillGrid();
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tessaly

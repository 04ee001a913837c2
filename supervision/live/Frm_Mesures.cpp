/*
 * Shows the live table of one recorder slot. It has a row for each channel, up to the recorder's
 * channel count, and, for a recorder with OptPasserelle, a row for each RF module with a battery
 * gauge, a communication lamp and an alarm text. The slot starts at 1, and ChangeCurrentLogger
 * switches it after resetting the view. A single-shot timer asks m_refresh which channel or module
 * to read next, updates it and restarts with the interval m_refresh gives, while a second timer
 * alternates the alarm colours every 1.5 s. While open, the window keeps its owner disabled
 * through the hooks, and the acknowledgement menu hands its outcome to the supervision machine.
 */
#include "live/Frm_Mesures.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/Program_Info.h"
#include "live/Alarm_Popups.h"
#include "live/Monitoring.h"
#include "live/supervision_driver.h"
#include "platform/prompt.h"
#include "platform/window_owner.h"
#include "program_state/global_data.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Sets the colour for both the Active and the Inactive groups so it holds when the window loses
// focus; the Disabled group is left alone, so a disabled label keeps its grey.
void SetTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    w->setPalette(p);
}

// Reads the Active group, the one SetTextColour writes.
QColor TextColour(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}

// The palette's disabled text colour, used to dim a label while its row is rewritten.
QColor GreyText(const QWidget* w)
{
    return w->palette().color(QPalette::Disabled, QPalette::WindowText);
}

// A table cell with a minimum height of 20, so empty rows keep their height.
QLabel* Cell(QWidget* parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(parent);
    l->setAlignment(align);
    l->setMinimumHeight(20);
    return l;
}

// A centred bold header taken from the text table.
QLabel* Title(QWidget* parent, int text)
{
    auto* l = new QLabel(ResText(text), parent);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// After the acknowledgement's question: every pop-up closed, polling
// restarted from slot 1 3 s later, unless a pause is held (its own resume
// restarts it).
void ClosePopupsAndRestart(supervision_machine& machine)
{
    machine.popups().close_all();
    if (machine.pause_count() == 0)
        machine.resume(3);
}

} // namespace

QColor LiveColour(std::int32_t value)
{
    // The value packs red in the low byte, then green, then blue: 0x0000FF gives (255, 0, 0) and
    // 0xFF0000 gives (0, 0, 255).
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

Frm_Mesures::Frm_Mesures(QWidget* owner, supervision_driver& driver, live_table_hooks hooks)
    : QMainWindow(owner, Qt::Window)
    , m_driver(driver)
    , m_hooks(std::move(hooks))
{
    // Deleted once closed, so every close, MnuQuitter's included, ends the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_Mesures"));
    setWindowTitle(ResText(1123));
    // The menu bar holds plain actions, each with a mnemonic from its leading ampersand.
    MnuQuitter = menuBar()->addAction(QLatin1Char('&') + ResText(1100), this, &Frm_Mesures::MnuQuitter_Click);
    MnuPrint = menuBar()->addAction(QLatin1Char('&') + ResText(1101), this, &Frm_Mesures::MnuPrint_Click);
    Mnu_Acq = menuBar()->addAction(QLatin1Char('&') + ResText(1102), this, &Frm_Mesures::Mnu_Acq_Click);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    Frame_Voie = new QFrame(central);
    Frame_Voie->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Frame_Voie);
    grid->setVerticalSpacing(4);
    // Row 0 holds the headers: column 0 has none, the first header spans the value and unit
    // columns, the second spans both thresholds, and the third sits over the alarm text.
    grid->addWidget(Title(Frame_Voie, 1103), 0, 1, 1, 2);
    grid->addWidget(Title(Frame_Voie, 1104), 0, 3, 1, 2);
    grid->addWidget(Title(Frame_Voie, 1105), 0, 5);
    // All kMaxChannels rows are built once, and ShowChannelRows hides those past the recorder's
    // channel count; channel c sits in grid row c.
    for (int i = 0; i < kMaxChannels; ++i) {
        channel_widgets& r = Rows[static_cast<std::size_t>(i)];
        r.Lbl_NomVoie = Cell(Frame_Voie);
        r.Lbl_Mesure = Cell(Frame_Voie, Qt::AlignRight | Qt::AlignVCenter);
        r.Lbl_Unit = Cell(Frame_Voie);
        r.Lbl_SeuilBas = Cell(Frame_Voie, Qt::AlignRight | Qt::AlignVCenter);
        r.Lbl_SeuilHaut = Cell(Frame_Voie, Qt::AlignRight | Qt::AlignVCenter);
        r.Lbl_TextAlarm = Cell(Frame_Voie);
        r.Lbl_NomVoie->setMinimumWidth(140);
        r.Lbl_Mesure->setMinimumWidth(90);
        r.Lbl_SeuilBas->setMinimumWidth(60);
        r.Lbl_SeuilHaut->setMinimumWidth(60);
        r.Lbl_TextAlarm->setMinimumWidth(300);
        QLabel* cells[] = {r.Lbl_NomVoie, r.Lbl_Mesure, r.Lbl_Unit, r.Lbl_SeuilBas, r.Lbl_SeuilHaut, r.Lbl_TextAlarm};
        for (int col = 0; col < 6; ++col)
            grid->addWidget(cells[col], i + 1, col);
    }
    layout->addWidget(Frame_Voie);

    Frame_Module_RF = new QFrame(central);
    Frame_Module_RF->setFrameShape(QFrame::StyledPanel);
    auto* mgrid = new QGridLayout(Frame_Module_RF);
    mgrid->setVerticalSpacing(4);
    mgrid->addWidget(Title(Frame_Module_RF, 1106), 0, 1);
    mgrid->addWidget(Title(Frame_Module_RF, 1107), 0, 2);
    mgrid->addWidget(Title(Frame_Module_RF, 1105), 0, 3);
    // Built once for kMaxRfModules modules; ShowModuleRows hides those past the module count.
    for (int i = 0; i < kMaxRfModules; ++i) {
        module_widgets& r = ModuleRows[static_cast<std::size_t>(i)];
        r.Lbl_Module_RF = Cell(Frame_Module_RF);
        r.Lbl_Module_RF->setMinimumWidth(140);
        r.CW_Perc_V_Batt = new QProgressBar(Frame_Module_RF);
        r.CW_Perc_V_Batt->setRange(0, 100);
        r.CW_Perc_V_Batt->setTextVisible(false);
        r.CW_Perc_V_Batt->setMaximumHeight(16);
        r.Voyant_Comm = Cell(Frame_Module_RF, Qt::AlignCenter);
        // A 16-pixel square that set_lamp's style sheet rounds into a circle.
        r.Voyant_Comm->setFixedSize(16, 16);
        r.Lbl_Etat_Alarme_Mod_RF = Cell(Frame_Module_RF);
        r.Lbl_Etat_Alarme_Mod_RF->setMinimumWidth(300);
        mgrid->addWidget(r.Lbl_Module_RF, i + 1, 0);
        mgrid->addWidget(r.CW_Perc_V_Batt, i + 1, 1);
        mgrid->addWidget(r.Voyant_Comm, i + 1, 2, Qt::AlignCenter);
        mgrid->addWidget(r.Lbl_Etat_Alarme_Mod_RF, i + 1, 3);
    }
    layout->addWidget(Frame_Module_RF);
    layout->addStretch(1);
    // Sixteen channels and sixteen modules are taller than a small screen:
    // the table scrolls there.
    setCentralWidget(platform::scroll_to_fit(central, this));

    // The panels stretch equally, and ShowChannelRows fills them from LiveStatusTexts.
    for (QLabel*& panel : StatusBar_Mesures) {
        panel = new QLabel(this);
        statusBar()->addWidget(panel, 1);
    }

    // Single-shot: each tick restarts it with the interval then in force, so a slow tick never
    // queues another.
    Tmr_Mesures.setSingleShot(true);
    connect(&Tmr_Mesures, &QTimer::timeout, this, &Frm_Mesures::Tmr_Mesures_Timer);
    connect(&Tmr_Blink, &QTimer::timeout, this, &Frm_Mesures::Tmr_Blink_Timer);
    if (m_hooks.apply_style)
        m_hooks.apply_style(this);

    WriteLog(QStringLiteral("Affichage Mesures Temps-réel"));
    // The owner stays disabled until closeEvent enables it again.
    if (m_hooks.set_owner_enabled)
        m_hooks.set_owner_enabled(false);
    if (m_hooks.wait_box)
        m_hooks.wait_box(true);
    // The wait box covers the first fill of the rows, and the timers start only once the rows
    // match the recorder.
    ResetView();
    ShowChannelRows();
    ShowModuleRows(true);
    Tmr_Mesures.start();
    Tmr_Blink.start();
    if (m_hooks.wait_box)
        m_hooks.wait_box(false);
}

// The owner is enabled again by the close (every way the window goes
// closes it first); a destruction with the owner's does not touch it.
Frm_Mesures::~Frm_Mesures() = default;

const LoggerRecord& Frm_Mesures::record() const
{
    return gd().LoggerList(m_slot);
}

const pelion_tables& Frm_Mesures::tables() const
{
    return m_driver.machine().tables(m_slot);
}

void Frm_Mesures::ChangeCurrentLogger(int index)
{
    // Slots outside 1 to kMaxLoggers leave the window as it is.
    if (index < 1 || index > kMaxLoggers)
        return;
    if (m_hooks.wait_box)
        m_hooks.wait_box(true);
    // ResetView puts the slot back to 1, so the new index must be stored after it.
    ResetView();
    m_slot = index;
    ShowChannelRows();
    ShowModuleRows(true);
    Tmr_Mesures.start();
    Tmr_Blink.start();
    if (m_hooks.wait_box)
        m_hooks.wait_box(false);
}

void Frm_Mesures::ResetView()
{
    m_slot = 1;
    m_refresh.reset();
    // The blink timer flips the phase before using it, so its first tick after a reset uses green.
    m_blink = kLiveRed;
    Tmr_Mesures.stop();
    // Takes the interval of the freshly reset m_refresh; the blink period is fixed at 1.5 s.
    Tmr_Mesures.setInterval(m_refresh.interval());
    Tmr_Blink.stop();
    Tmr_Blink.setInterval(1500);
    for (QLabel* panel : StatusBar_Mesures)
        panel->clear();
}

void Frm_Mesures::ShowChannelRows()
{
    const LoggerRecord& r = record();
    const int n = ChannelCount(r);
    for (int c = 1; c <= kMaxChannels; ++c) {
        channel_widgets& w = Rows[static_cast<std::size_t>(c - 1)];
        QLabel* cells[] = {w.Lbl_NomVoie, w.Lbl_Mesure, w.Lbl_Unit, w.Lbl_SeuilBas, w.Lbl_SeuilHaut, w.Lbl_TextAlarm};
        // Rows past the recorder's channel count are hidden, all six cells of them, and are not
        // filled.
        for (QLabel* cell : cells)
            cell->setVisible(c <= n);
        if (c > n)
            continue;
        const live_channel_row row = LiveChannelRow(r, c);
        w.Lbl_NomVoie->setEnabled(row.nameEnabled);
        w.Lbl_SeuilBas->setEnabled(row.thresholdsEnabled);
        w.Lbl_SeuilHaut->setEnabled(row.thresholdsEnabled);
        w.Lbl_TextAlarm->setEnabled(row.thresholdsEnabled);
        w.Lbl_NomVoie->setText(row.name);
        SetTextColour(w.Lbl_NomVoie, Qt::black);
        // The value and alarm text turn green unless they show exactly the blink red; any other
        // colour, the default included, becomes green, and a red cell waits for the blink timer.
        for (QLabel* l : {w.Lbl_Mesure, w.Lbl_TextAlarm}) {
            if (TextColour(l) != LiveColour(kLiveRed))
                SetTextColour(l, LiveColour(kLiveGreen));
        }
        w.Lbl_SeuilBas->setText(row.low);
        w.Lbl_SeuilHaut->setText(row.high);
        w.Lbl_Unit->setText(row.unit);
        w.Lbl_SeuilBas->setToolTip(row.delayTip);
        w.Lbl_SeuilHaut->setToolTip(row.delayTip);
    }
    const QStringList status = LiveStatusTexts(r);
    for (std::size_t i = 0; i < StatusBar_Mesures.size(); ++i)
        StatusBar_Mesures[i]->setText(status.value(static_cast<qsizetype>(i)));
}

void Frm_Mesures::ShowModuleRows(bool reset)
{
    const LoggerRecord& r = record();
    // Without OptPasserelle the whole module frame hides, and the window is still fitted so that
    // it shrinks to the channels.
    Frame_Module_RF->setVisible(r.OptPasserelle);
    if (!r.OptPasserelle) {
        fit_to_content();
        return;
    }
    const int g = ModuleCount(r);
    for (int m = 1; m <= kMaxRfModules; ++m) {
        module_widgets& w = ModuleRows[static_cast<std::size_t>(m - 1)];
        const bool shown = m <= g;
        w.Lbl_Module_RF->setVisible(shown);
        w.CW_Perc_V_Batt->setVisible(shown);
        w.Voyant_Comm->setVisible(shown);
        w.Lbl_Etat_Alarme_Mod_RF->setVisible(shown);
        if (!shown)
            continue;
        w.Lbl_Module_RF->setText(ResText(1111) + QString::number(tables().RfModules(m).Adresse));
        // A reset shows every module as full, green, lit and without an alarm until its first
        // reading; a redraw from the timer keeps what was read.
        if (reset) {
            w.CW_Perc_V_Batt->setValue(100);
            QPalette p = w.CW_Perc_V_Batt->palette();
            p.setColor(QPalette::Highlight, LiveColour(kLiveGreen));
            w.CW_Perc_V_Batt->setPalette(p);
            set_lamp(m, true);
            w.Lbl_Etat_Alarme_Mod_RF->clear();
            SetTextColour(w.Lbl_Etat_Alarme_Mod_RF, LiveColour(kLiveGreen));
        }
    }
    fit_to_content();
}

void Frm_Mesures::fit_to_content()
{
    // As large as the table, up to the available area of its screen (not
    // the two thirds of a screen that adjustSize keeps to); the table
    // scrolls beyond. Texts that grew (an alarm state read) widen it again.
    auto* area = qobject_cast<QScrollArea*>(centralWidget());
    const QScreen* screen = this->screen();
    if (!area || !area->widget() || !screen) {
        adjustSize();
        return;
    }
    // The frame margins are measured against the owner's top-level window when there is one.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QMargins frame = platform::frame_margins(this, owner);
    const QRect room = screen->availableGeometry();
    // The largest client size whose frame still fits inside the screen's available area.
    const QSize most = room.size().shrunkBy(frame);
    // The table's whole size with the menus and the status line around it.
    QSize want = sizeHint();
    // A table taller than the room gets a vertical scroll bar, so the width grows by the bar's
    // width; a table that is then too wide gets a horizontal bar. Example: with room of 1904 ×
    // 1001 and a hint of 900 × 1300, the width becomes 900 plus the bar and the height is bounded
    // to 1001.
    if (want.height() > most.height())
        want.rwidth() += area->verticalScrollBar()->sizeHint().width();
    if (want.width() > most.width())
        want.rheight() += area->horizontalScrollBar()->sizeHint().height();
    want = want.boundedTo(most);
    // Nothing to do when the size already matches, which spares a resize on every tick.
    if (want == size())
        return;
    resize(want);
    if (isVisible()) {
        // Grown on the screen: its frame kept inside the available area.
        QRect f = QRect(pos(), want.grownBy(frame));
        // QRect's right() and bottom() are the last pixels, hence the +1: a frame 800 wide on an
        // area from 0 to 1919 may start at 1120 at most.
        f.moveLeft(std::max(room.left(), std::min(f.left(), room.right() + 1 - f.width())));
        f.moveTop(std::max(room.top(), std::min(f.top(), room.bottom() + 1 - f.height())));
        if (f.topLeft() != pos())
            move(f.topLeft());
    }
}

void Frm_Mesures::set_lamp(int m, bool lit)
{
    // The state is kept for lamp_lit; m must lie in 1 to kMaxRfModules.
    m_lit[static_cast<std::size_t>(m - 1)] = lit;
    QLabel* lamp = ModuleRows[static_cast<std::size_t>(m - 1)].Voyant_Comm;
    lamp->setStyleSheet(lit ? QStringLiteral("background:#00c000;border-radius:8px;border:1px solid #404040")
                            : QStringLiteral("background:#606060;border-radius:8px;border:1px solid #404040"));
}

bool Frm_Mesures::lamp_lit(int module) const
{
    // Modules outside 1 to kMaxRfModules read as unlit.
    return module >= 1 && module <= kMaxRfModules && m_lit[static_cast<std::size_t>(module - 1)];
}

void Frm_Mesures::show_channel(int c)
{
    const LoggerRecord& r = record();
    const ChannelRecord& ch = r.Voies(c);
    channel_widgets& w = Rows[static_cast<std::size_t>(c - 1)];
    // A valid channel's unit is dimmed while its value and alarm text are rewritten, then set back
    // to black.
    if (ch.Valide)
        SetTextColour(w.Lbl_Unit, GreyText(w.Lbl_Unit));
    w.Lbl_Mesure->setText(LiveValueText(r, c));
    // The alarm text changes only for a channel whose alarm is valid; otherwise it keeps its last
    // text.
    if (ch.AlarmeValide)
        w.Lbl_TextAlarm->setText(LiveAlarmText(r, ch.EtatCourant));
    SetTextColour(w.Lbl_Unit, Qt::black);
}

void Frm_Mesures::show_module(int m)
{
    module_widgets& w = ModuleRows[static_cast<std::size_t>(m - 1)];
    // Dimmed while the row is rewritten and black again at the end, as in show_channel.
    SetTextColour(w.Lbl_Module_RF, GreyText(w.Lbl_Module_RF));
    const live_module_row row = LiveModuleRow(record(), tables().RfModules(m), ExpertMode());
    QPalette p = w.CW_Perc_V_Batt->palette();
    p.setColor(QPalette::Highlight, LiveColour(row.colour));
    w.CW_Perc_V_Batt->setPalette(p);
    w.CW_Perc_V_Batt->setValue(row.percent);
    w.CW_Perc_V_Batt->setToolTip(row.gaugeTip);
    set_lamp(m, row.lit);
    w.Voyant_Comm->setToolTip(row.lampTip);
    w.Lbl_Etat_Alarme_Mod_RF->setText(row.alarm);
    SetTextColour(w.Lbl_Module_RF, Qt::black);
}

void Frm_Mesures::Tmr_Mesures_Timer()
{
    const LoggerRecord& r = record();
    // m_refresh picks what this tick reads from the channel and module counts; a channel or module
    // of 0 means none this time.
    const live_refresh::tick t = m_refresh.next(ChannelCount(r), ModuleCount(r), r.OptPasserelle);
    if (t.channel)
        show_channel(t.channel);
    if (t.module)
        show_module(t.module);
    // A redraw refills every row without resetting the modules.
    if (t.redraw) {
        ShowChannelRows();
        ShowModuleRows(false);
    } else if (auto* area = qobject_cast<QScrollArea*>(centralWidget());
               area && area->widget() && area->widget()->minimumSizeHint().width() > area->viewport()->width()) {
        // A text read wider than its column: the window widens to it.
        fit_to_content();
    }
    // Restarted only after the work is done, with the interval m_refresh gives now.
    Tmr_Mesures.start(m_refresh.interval());
}

void Frm_Mesures::Tmr_Blink_Timer()
{
    // Alternates the phase passed to LiveChannelColour, which gives each channel's colour from its
    // current state and that phase.
    m_blink = m_blink == kLiveRed ? kLiveGreen : kLiveRed;
    const LoggerRecord& r = record();
    for (int c = 1; c <= ChannelCount(r); ++c) {
        const QColor colour = LiveColour(LiveChannelColour(r, r.Voies(c).EtatCourant, m_blink));
        channel_widgets& w = Rows[static_cast<std::size_t>(c - 1)];
        SetTextColour(w.Lbl_Mesure, colour);
        SetTextColour(w.Lbl_TextAlarm, colour);
    }
}

void Frm_Mesures::MnuQuitter_Click()
{
    close();
}

void Frm_Mesures::Mnu_Acq_Click()
{
    // Any answer but Yes still closes every pop-up and restarts polling, without acknowledging.
    if (platform::prompt().message(ResText(1109), ProgramTitle(), platform::prompt_icon::Question,
                                   platform::prompt_buttons::YesNo)
        != platform::prompt_answer::Yes) {
        ClosePopupsAndRestart(m_driver.machine());
        return;
    }
    WriteLog(QStringLiteral("Tableau Temps-Réel : Acquittement des alarmes"));
    // Disabled until the driver reports back, so no second acknowledgement can start from this
    // window meanwhile.
    Mnu_Acq->setEnabled(false);
    // The callback may run after the window is gone: the QPointer is null then, and only the menu
    // and close calls depend on it.
    m_driver.acknowledge(m_slot, [self = QPointer<Frm_Mesures>(this), &machine = m_driver.machine()](int status) {
        if (self)
            self->Mnu_Acq->setEnabled(true);
        // A nonzero status shows the error and closes the table; the pop-ups stay open and polling
        // is not restarted here.
        if (status != 0) {
            platform::prompt().message(ResText(112), ProgramTitle(), platform::prompt_icon::Critical,
                                       platform::prompt_buttons::Ok);
            if (self)
                self->close();
            return;
        }
        ClosePopupsAndRestart(machine);
    });
}

void Frm_Mesures::closeEvent(QCloseEvent* e)
{
    // m_unloaded makes the log, the owner's enabling and the timers' stop happen once, even if the
    // window gets more than one close event.
    if (!m_unloaded) {
        m_unloaded = true;
        WriteLog(QStringLiteral("Tableau Temps-réel : Fermeture de la fenêtre"));
        if (m_hooks.set_owner_enabled)
            m_hooks.set_owner_enabled(true);
        Tmr_Mesures.stop();
        Tmr_Blink.stop();
    }
    // Always accepted: the table never refuses to close.
    e->accept();
}

} // namespace tessaly

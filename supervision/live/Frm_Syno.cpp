/*
 * Shows a synoptic: pages of panels laid over a background picture, each panel showing one channel
 * of one recorder taken from a live source, above a strip of the latest events with a scroll bar
 * and a clock. The constructor builds the menus and the drawing area, loads the page definition,
 * shows the current page, then starts a 500 ms timer that repaints the clock, the visible panels
 * and the events. The owner window's input is held while the window is open and given back when it
 * closes. A file-wide flag tells whether a synoptic is open, and a guarded pointer keeps the one
 * window that OpenSynoptic reuses.
 */
#include "live/Frm_Syno.h"
#include "platform/window_owner.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/regular_file.h"
#include "program_state/global_data.h"
#include "live/Alarm_Popups.h"
#include "live/syno_view.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "recorder_access/recorder_session.h"
#include "views/Dlg_Print_Cfg.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tessaly {

namespace {

// Pixel widths of the clock box and the scroll bar at the right of the events strip; the event
// lines get the rest of kSynoWidth.
constexpr int kClockWidth = 150;
constexpr int kScrollWidth = 17;
const QColor kWindowGrey(0xF0, 0xF0, 0xF0);
// A panel without a value read yet.
const QColor kNoValueGrey(0xD4, 0xD4, 0xD4);
const QColor kInfoBlue(27, 80, 132);

// Set true only at the end of the constructor or on minimising to the tray; cleared at the start
// of construction, on close and on destruction. SynoWindowOpen reports it.
bool g_synoOpen = false;
// The guarded pointer turns null once the window is deleted on close, so OpenSynoptic then builds
// a new one.
QPointer<Frm_Syno> g_window;

// Both the window and base roles are set so labels and line edits alike take the colours;
// auto-fill makes the back colour actually painted.
void paint(QWidget* w, const QColor& back, const QColor& text = Qt::black)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// Red is in the low byte, green in the next, blue in the third: 0x0000FF gives (255, 0, 0) and
// 0xFF0000 gives (0, 0, 255); the top byte is ignored.
QColor SynoColor(std::int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Reverse of SynoColor: (255, 0, 0) gives 0x0000FF; alpha is dropped.
std::int32_t SynoBgr(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

bool SynoWindowOpen()
{
    return g_synoOpen;
}

Frm_Syno::Frm_Syno(QWidget* owner, syno_table& pages, const QString& definition, syno_live_source& live,
                   recorder_session& session, bool editMode)
    : QMainWindow(owner, Qt::Window), m_pages(pages), m_definition(definition), m_live(live), m_session(session),
      m_editMode(editMode), m_owner(owner)
{
    // The window does not count as open until the constructor has finished.
    g_synoOpen = false;
    setWindowTitle(ResText(1800));
    if (owner)
        setWindowIcon(owner->windowIcon());
    WriteLog(QStringLiteral("Affichage Synoptique"));
    // The owner takes no command while the synoptic is open. Not a modal
    // window: the alarm pop-ups, owned by the same window, stay usable.
    set_owner_input(false);
    build_menus();
    build_area();
    // Pages are set up before the panels are cleared, because ClearPanel also marks the current
    // page's panels invisible.
    InitSynoPages(m_pages);
    for (int i = 0; i < kSynoPanelCount; ++i)
        ClearPanel(i);
    show_page_panels();
    // An empty path lays out an empty picture and places the navigation before any definition is
    // loaded.
    layout_picture(QString());
    refresh_events();

    QString why;
    // A failed load is reported only when it gave a reason and the definition file exists, so a
    // missing file leaves the initial pages with no message.
    if (!LoadSynoDef(m_definition, m_pages, &m_problems, &why) && !why.isEmpty()
        && platform::pathExists(m_definition))
        m_problems << why;
    ShowSynoPage(CurPage);
    // Problems found while loading are shown only in edit mode.
    if (m_editMode && !m_problems.isEmpty())
        platform::prompt().message(m_problems.join(QLatin1Char('\n')), ResText(1800),
                                   platform::prompt_icon::Exclamation);

    Tmr_Refresh_Display = new QTimer(this);
    Tmr_Refresh_Display->setInterval(500);
    connect(Tmr_Refresh_Display, &QTimer::timeout, this, &Frm_Syno::refresh_display);
    Tmr_Refresh_Display->start();
    g_synoOpen = true;
}

Frm_Syno::~Frm_Syno()
{
    g_synoOpen = false;
}

void Frm_Syno::build_menus()
{
    PrintSyno = menuBar()->addAction(WithMnemonic(ResText(1801)), this, &Frm_Syno::print_window);
    Mnu_Ack = menuBar()->addAction(WithMnemonic(ResText(1802)), this, &Frm_Syno::acknowledge);
    MnuEdit = menuBar()->addMenu(WithMnemonic(ResText(1803)));
    ssMenu_Add_Page = MnuEdit->addAction(WithMnemonic(ResText(1820)), this, &Frm_Syno::add_page);
    ssMenu_Add_Page->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    ssMenuLoadImage = MnuEdit->addAction(WithMnemonic(ResText(1821)), this, &Frm_Syno::load_picture);
    ssMenuLoadImage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // The result of save is dropped when it runs from the menu.
    ssMenuSave = MnuEdit->addAction(WithMnemonic(ResText(1822)), this, [this] { (void)save(); });
    ssMenuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MnuEdit->menuAction()->setVisible(m_editMode);
    // Shortcuts of a hidden menu must not fire outside edit mode.
    for (QAction* a : MnuEdit->actions())
        a->setEnabled(m_editMode);

    // These two menus pop up from eventFilter on a right click in edit mode: the first over a
    // panel, the second over the picture or the area.
    mPopContextMenuEditLabel = new QMenu(this);
    MnuRemoveLabel = mPopContextMenuEditLabel->addAction(WithMnemonic(ResText(1804)), this, &Frm_Syno::remove_panel);
    MnuMoveLabel = mPopContextMenuEditLabel->addAction(WithMnemonic(ResText(1805)), this, &Frm_Syno::move_panel);
    mPopContextMenuEditPage = new QMenu(this);
    MnuNewLabel = mPopContextMenuEditPage->addAction(WithMnemonic(ResText(1806)), this, &Frm_Syno::new_panel);
    MnuChangeBackColor =
        mPopContextMenuEditPage->addAction(WithMnemonic(ResText(1807)), this, &Frm_Syno::change_back_color);
    MnuDelPage = mPopContextMenuEditPage->addAction(WithMnemonic(ResText(1808)), this, &Frm_Syno::delete_page);
    // Titles are kept in the file but not placed on the page: the item stays
    // hidden and disabled.
    MnuAddTitle = mPopContextMenuEditPage->addAction(WithMnemonic(ResText(1823)));
    MnuAddTitle->setVisible(false);
    MnuAddTitle->setEnabled(false);
}

void Frm_Syno::build_area()
{
    Area = new QWidget(this);
    // The area has a fixed size, and every child is placed on it in absolute pixels.
    Area->setFixedSize(kSynoWidth, kSynoAreaHeight);
    paint(Area, kWindowGrey);
    // The area, the picture and every panel send their events through eventFilter, for the hover
    // text and the edit clicks.
    Area->installEventFilter(this);
    setCentralWidget(Area);

    Background_Image = new QLabel(Area);
    Background_Image->setScaledContents(true);
    Background_Image->installEventFilter(this);
    Background_Image->setMouseTracking(true);

    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < kSynoPanelCount; ++i) {
        auto* l = new QLabel(Area);
        l->setObjectName(QStringLiteral("PV%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Box);
        l->setFont(bold);
        l->installEventFilter(this);
        // Panels start hidden; show_page_panels shows those that the current page marks visible.
        l->hide();
        PV[static_cast<std::size_t>(i)] = l;
    }

    Cmd_LeftPage = new QPushButton(QStringLiteral("<"), Area);
    Cmd_LeftPage->setToolTip(ResText(1819));
    Cmd_RightPage = new QPushButton(QStringLiteral(">"), Area);
    Cmd_RightPage->setToolTip(ResText(1818));
    for (QPushButton* b : {Cmd_LeftPage, Cmd_RightPage}) {
        b->setFixedSize(25, 23);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(Cmd_LeftPage, &QPushButton::clicked, this, [this] { page_step(-1); });
    connect(Cmd_RightPage, &QPushButton::clicked, this, [this] { page_step(1); });
    Lbl_Nav = new QLabel(Area);
    paint(Lbl_Nav, kWindowGrey);
    Lbl_Nav->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The events strip fills the bottom kSynoEventsHeight pixels, and the info line sits just
    // above it.
    const int eventsTop = kSynoAreaHeight - kSynoEventsHeight;
    Lbl_Info = new QLabel(Area);
    Lbl_Info->setGeometry(0, eventsTop - kSynoInfoHeight, kSynoWidth, kSynoInfoHeight);
    paint(Lbl_Info, kWindowGrey, kInfoBlue);

    SB_Last_Events = new QWidget(Area);
    SB_Last_Events->setGeometry(0, eventsTop, kSynoWidth, kSynoEventsHeight);
    paint(SB_Last_Events, kWindowGrey);
    const int linesWidth = kSynoWidth - kClockWidth - kScrollWidth;
    // The event lines are laid out in columns of characters: a fixed-pitch
    // font keeps them under one another ("Courier New" is Liberation Mono).
    QFont fixed(QStringLiteral("Liberation Mono"));
    fixed.setStyleHint(QFont::Monospace);
    // pointSizeF is -1 when the window font is sized in pixels; 9 pt is used then.
    fixed.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : 9.0);
    for (int i = 0; i < kSynoEventLines; ++i) {
        auto* e = new QLineEdit(SB_Last_Events);
        e->setFont(fixed);
        e->setReadOnly(true);
        e->setFrame(false);
        e->setFocusPolicy(Qt::NoFocus);
        // Lines are 15 px high, stacked from 3 px below the strip's top.
        e->setGeometry(0, i * 15 + 3, linesWidth, 15);
        paint(e, kWindowGrey);
        Text_Events[static_cast<std::size_t>(i)] = e;
    }
    VScroll = new QScrollBar(Qt::Vertical, SB_Last_Events);
    VScroll->setGeometry(linesWidth, 3, kScrollWidth, 45);
    // The range starts at 1..8; refresh_events later sets the maximum from the number of events.
    VScroll->setRange(1, 8);
    VScroll->setPageStep(1);
    connect(VScroll, &QScrollBar::valueChanged, this, &Frm_Syno::refresh_events);
    Lbl_Clock = new QLabel(SB_Last_Events);
    Lbl_Clock->setGeometry(kSynoWidth - kClockWidth, 0, kClockWidth, kSynoEventsHeight);
    Lbl_Clock->setAlignment(Qt::AlignCenter);
    Lbl_Clock->setFrameShape(QFrame::StyledPanel);
}

void Frm_Syno::ClearPanel(int index)
{
    // An index outside 0..kSynoPanelCount-1 is ignored.
    if (index < 0 || index >= kSynoPanelCount)
        return;
    QLabel* l = PV[static_cast<std::size_t>(index)];
    l->hide();
    l->setGeometry(0, 0, kSynoPanelWidth, kSynoPanelHeight);
    l->setText(QString());
    paint(l, kWindowGrey);
    l->setToolTip(QString());
    l->setProperty("channel", 0);
    l->setProperty("left_twips", 0);
    l->setProperty("top_twips", 0);
    m_red[static_cast<std::size_t>(index)] = false;
    // The clear also reaches the page data: the panel of the current page becomes invisible there
    // too.
    m_pages(CurPage).panels(index + 1).visible = false;
}

void Frm_Syno::ShowSynoPage(int page)
{
    // A page outside 1..kSynoPageCount shows page 1.
    CurPage = (page >= 1 && page <= kSynoPageCount) ? page : 1;
    const SynoPage& p = m_pages(CurPage);
    layout_picture(p.imagePath);
    paint(Area, SynoColor(p.backColor));
    show_page_panels();
    // Removes the hover text left over from the previous page.
    Lbl_Info->clear();
}

void Frm_Syno::layout_picture(const QString& path)
{
    QImage image;
    if (!path.isEmpty()) {
        // Read like every file of the program: never waiting on a pipe or a
        // device, never more than a picture file can hold.
        const QString file = SynoPicturePath(path);
        QByteArray bytes;
        QString why;
        // A read or decode failure is only logged; the image stays null and the picture box is
        // fitted to an empty size.
        if (!ReadRegularFile(file, kSynoPictureMaxBytes, bytes, &why))
            WriteLog(QStringLiteral("Synoptique : image non affichée : ") + LogOutsideText(why));
        else if (!image.loadFromData(bytes))
            WriteLog(QStringLiteral("Synoptique : image non affichée : %1 n'est pas une image lisible")
                         .arg(LogOutsideText(file)));
    }
    const QSize box = FitSynoPicture(image.isNull() ? QSize() : image.size());
    Background_Image->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    Background_Image->setGeometry(QRect(CentreSynoPicture(box), box));
    Background_Image->show();
    // Kept beneath the panels and the navigation, which are raised above it.
    Background_Image->lower();
    layout_navigation();
}

void Frm_Syno::layout_navigation()
{
    const syno_navigation nav = SynoNavigation(m_pages, CurPage);
    // The right button sits 5 px from the right and top edges, the caption 10 px to its left and
    // centred on the button's height, and the left button 10 px left of the caption, so the
    // group's width follows the caption.
    Cmd_RightPage->move(kSynoWidth - 5 - Cmd_RightPage->width(), 5);
    Cmd_RightPage->setVisible(nav.buttonsVisible);
    Cmd_RightPage->setEnabled(nav.nextEnabled);
    Lbl_Nav->setText(nav.caption);
    Lbl_Nav->adjustSize();
    Lbl_Nav->move(Cmd_RightPage->x() - 10 - Lbl_Nav->width(),
                  5 + (Cmd_RightPage->height() - Lbl_Nav->height()) / 2);
    Cmd_LeftPage->move(Lbl_Nav->x() - 10 - Cmd_LeftPage->width(), 5);
    Cmd_LeftPage->setVisible(nav.buttonsVisible);
    Cmd_LeftPage->setEnabled(nav.previousEnabled);
    for (QWidget* w : {static_cast<QWidget*>(Cmd_LeftPage), static_cast<QWidget*>(Lbl_Nav),
                       static_cast<QWidget*>(Cmd_RightPage)})
        w->raise();
}

void Frm_Syno::page_step(int direction)
{
    const syno_navigation nav = SynoNavigation(m_pages, CurPage);
    // A target of 0 or less means there is no page that way, and the page stays as it is; the
    // navigation is laid out again either way.
    const int target = direction < 0 ? nav.previous : nav.next;
    if (target > 0)
        ShowSynoPage(target);
    layout_navigation();
}

void Frm_Syno::show_page_panels()
{
    const SynoPage& page = m_pages(CurPage);
    for (int k = 1; k <= kSynoPanelCount; ++k) {
        const SynoPanel& p = page.panels(k);
        QLabel* l = PV[static_cast<std::size_t>(k - 1)];
        l->hide();
        // Stored positions are in twips and converted to pixels; the raw twips values are kept as
        // properties of the label.
        l->setGeometry(TwipsToPixels(p.left), TwipsToPixels(p.top), kSynoPanelWidth, kSynoPanelHeight);
        l->setProperty("left_twips", int(p.left));
        l->setProperty("top_twips", int(p.top));
        l->setProperty("channel", int(p.channel));
        // Every panel starts white and not red until the next refresh works out its look.
        paint(l, Qt::white);
        m_red[static_cast<std::size_t>(k - 1)] = false;
        const LoggerRecord* r = m_live.recorder(p.recorder);
        // Only a visible panel whose recorder the live source knows gets a tooltip.
        l->setToolTip(p.visible && r ? SynoPanelName(*r, p.channel) : QString());
        l->setVisible(p.visible);
        l->raise();
    }
}

void Frm_Syno::refresh_display()
{
    // While the window is hidden, for example in the tray, ticks return before stop(), so the
    // timer keeps running.
    if (!isVisible())
        return;
    // The timer is stopped for the refresh and started again after it, so the next tick comes 500
    // ms after this one ends and ticks never pile up.
    Tmr_Refresh_Display->stop();
    const QDateTime now = platform::app_clock().now();
    const QLocale locale;
    Lbl_Clock->setText(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                       + locale.toString(now.time(), QStringLiteral("HH:mm:ss")));
    const SynoPage& page = m_pages(CurPage);
    for (int i = 0; i < kSynoPanelCount; ++i) {
        QLabel* l = PV[static_cast<std::size_t>(i)];
        const SynoPanel& p = page.panels(i + 1);
        const LoggerRecord* r = m_live.recorder(p.recorder);
        // Panels hidden on the page, or whose recorder is unknown, keep their current text and
        // colours.
        if (!l->isVisibleTo(Area) || !r)
            continue;
        const syno_panel_look look =
            SynoPanelLook(*r, p.channel, m_red[static_cast<std::size_t>(i)], m_live.value_read(p.recorder, p.channel));
        l->setText(look.caption);
        l->setToolTip(look.tooltip);
        // With no value read yet the panel is grey with dark-grey text; otherwise it is red or
        // white, with black text.
        paint(l, look.noValue ? kNoValueGrey : look.red ? QColor(Qt::red) : QColor(Qt::white),
              look.noValue ? QColor(Qt::darkGray) : QColor(Qt::black));
        m_red[static_cast<std::size_t>(i)] = look.red;
    }
    refresh_events();
    Tmr_Refresh_Display->start();
}

void Frm_Syno::refresh_events()
{
    const QList<syno_event> events = m_live.latest_events();
    const auto n = static_cast<int>(events.size());
    // With no events the lines keep whatever text they last had.
    if (n > 0) {
        const auto lines = SynoEventLines(events, VScroll->value(), m_live);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Text_Events[i]->setText(lines[i].text);
            paint(Text_Events[i], kWindowGrey, lines[i].red ? QColor(Qt::red) : QColor(Qt::black));
            Text_Events[i]->setCursorPosition(0);
        }
    }
    // Blocks valueChanged while the maximum changes, because a clamped value would otherwise call
    // refresh_events again from inside itself.
    const QSignalBlocker block(VScroll);
    VScroll->setMaximum(SynoScrollMaximum(n));
}

int Frm_Syno::panel_index(QObject* o) const
{
    for (int i = 0; i < kSynoPanelCount; ++i)
        if (PV[static_cast<std::size_t>(i)] == o)
            return i;
    return -1;
}

bool Frm_Syno::eventFilter(QObject* watched, QEvent* event)
{
    // Gives -1 for any watched object that is not a panel.
    const int panel = panel_index(watched);
    if (event->type() == QEvent::Enter) {
        if (panel >= 0) {
            const SynoPanel& p = m_pages(CurPage).panels(panel + 1);
            const LoggerRecord* r = m_live.recorder(p.recorder);
            Lbl_Info->setText(r ? SynoHoverText(*r, PV[static_cast<std::size_t>(panel)]->property("channel").toInt())
                                : QString());
        } else if (watched == Background_Image && !MovingPanel && !AddingPanel) {
            Lbl_Info->clear();
        }
        // Enter events are never consumed.
        return false;
    }
    // Other event types, and presses on objects other than panels, the picture or the area, go to
    // the default handling.
    if (event->type() != QEvent::MouseButtonPress || (panel < 0 && watched != Background_Image && watched != Area))
        return QMainWindow::eventFilter(watched, event);
    // Outside edit mode presses are passed on unhandled.
    if (!m_editMode)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton) {
        if (panel >= 0) {
            SelectedPanel = panel;
            mPopContextMenuEditLabel->popup(me->globalPosition().toPoint());
        } else {
            mPopContextMenuEditPage->popup(me->globalPosition().toPoint());
        }
        return true;
    }
    if (me->button() == Qt::LeftButton) {
        auto* w = static_cast<QWidget*>(watched);
        // Positions on a panel or on the picture are mapped into area coordinates, so click_area
        // always works in the area's frame.
        click_area(w == Area ? me->position().toPoint() : w->mapTo(Area, me->position().toPoint()));
        return true;
    }
    return false;
}

void Frm_Syno::closeEvent(QCloseEvent* event)
{
    // Refreshing stops before the owner gets its input back.
    Tmr_Refresh_Display->stop();
    g_synoOpen = false;
    WriteLog(QStringLiteral("Synoptique : Fermeture de la fenêtre"));
    if (m_owner) {
        set_owner_input(true);
        // The owner is shown again, because minimising to the tray may have hidden it.
        m_owner->show();
        m_owner->update();
    }
    WriteLog(QStringLiteral("Synoptique : Fermeture OK !"));
    event->accept();
}

void Frm_Syno::set_owner_input(bool enabled)
{
    if (!m_owner)
        return;
    // A main window's menus and area only: its other windows (pop-ups, the
    // tools window) keep their input, and it takes commands again only once
    // no other window (the live table) holds it. Over another window: modal
    // to it.
    if (qobject_cast<QMainWindow*>(m_owner.data())) {
        // Input is held while the window is open and released when it closes.
        platform::hold_owner_input(m_owner, this, !enabled);
    } else if (!enabled) {
        // An owner that is not a main window makes this window modal to it; nothing is undone on
        // close, since the window is going away.
        setWindowModality(Qt::WindowModal);
    }
}

void Frm_Syno::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Reacts only to a change into the minimised state.
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized))
        return;
    // Without a tray the window stays minimised on the task bar.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    WriteLog(QStringLiteral("Synoptique : Réduction en barre de notification"));
    // Kept true while the window sits hidden in the tray, so the synoptic still counts as open.
    g_synoOpen = true;
    // Hiding is deferred to the next turn of the event loop, after the state change has finished.
    QTimer::singleShot(0, this, [this] {
        hide();
        if (m_owner)
            m_owner->hide();
    });
}

void Frm_Syno::restore()
{
    if (m_owner)
        m_owner->show();
    // Clears only the minimised bit, so a maximised state survives.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void Frm_Syno::set_waiting_notice(const QString& notice)
{
    // An empty notice brings back the plain title.
    setWindowTitle(notice.isEmpty() ? ResText(1800) : ResText(1800) + QStringLiteral(" - ") + notice);
}

void Frm_Syno::acknowledge()
{
    if (m_ackPause)
        return; // one acknowledgement at a time
    // Supervision waits from the question to the end of the exchange and
    // starts again 3 s after, on every path.
    m_ackPause.emplace(3);
    const auto answer = platform::prompt().message(ResText(1809), ResText(1800), platform::prompt_icon::Question,
                                                   platform::prompt_buttons::YesNo);
    // Clears the info line, scrolls the events back to their first line, redraws them, ends the
    // pause and signals that it is done.
    auto finish = [this] {
        Lbl_Info->clear();
        VScroll->setValue(VScroll->minimum());
        refresh_events();
        m_ackPause.reset();
        emit acknowledged();
    };
    if (answer != platform::prompt_answer::Yes) {
        finish();
        return;
    }
    WriteLog(QStringLiteral("Synoptique : Acquittement des alarmes"));
    Lbl_Info->setText(ResText(1810));
    m_session.submit(
        QStringLiteral("acknowledge alarms"),
        [entries = ConfiguredSlots(m_live), ack = m_ack]() mutable { return AcknowledgeSlots(std::move(entries), ack); },
        this, [finish](syno_ack_result result) {
            if (!result.failed.isEmpty()) {
                WriteLog(QStringLiteral("Synoptique : Acquittement en échec (%1)").arg(result.failedNames.join(", ")));
                platform::prompt().message(ResText(112) + QLatin1Char('\n') + result.failedNames.join(QLatin1Char('\n')),
                                           ResText(1800), platform::prompt_icon::Critical);
            }
            // Pop-ups close whether or not some acknowledgements failed.
            CloseAllAlarmPopups();
            finish();
        });
}

QImage Frm_Syno::area_image()
{
    return Area->grab().toImage();
}

void Frm_Syno::print_window()
{
    // A stored chooser takes the place of the printer dialog; with no target nothing is printed
    // and printed is not emitted.
    const auto target = m_choosePrinter ? m_choosePrinter(this) : ChoosePrinter(this);
    if (!target)
        return;
    WriteLog(QStringLiteral("Synoptique : Impression"));
    // Refreshed first so the grabbed image shows current values.
    refresh_display();
    const QImage image = area_image();
    platform::print_job job(*target, ResText(1800));
    job.set_orientation(platform::page_orientation::landscape);
    bool ok = job.begin();
    if (ok) {
        const QRectF page = job.page_rect();
        QSizeF size = image.size();
        // Scaled to the page keeping its proportions, centred across and set at the top: a
        // 1000x500 image on an 800x600 page prints 800x400 at the page's left and top edges.
        size.scale(page.size(), Qt::KeepAspectRatio);
        const QRectF at(page.left() + (page.width() - size.width()) / 2, page.top(), size.width(), size.height());
        job.painter()->drawImage(at, image);
        ok = job.end();
    }
    // The error is shown only on failure; printed is emitted with the outcome in both cases.
    if (!ok)
        platform::prompt().message(job.error(), ResText(1801), platform::prompt_icon::Critical);
    emit printed(ok);
}

Frm_Syno* SynopticWindow()
{
    return g_window.data();
}

Frm_Syno* OpenSynoptic(QWidget* mainWindow, recorder_session& session, syno_live_source* live)
{
    // An open window is brought back and returned; the session and live source given to this call
    // are then not used.
    if (g_window) {
        g_window->restore();
        return g_window;
    }
    // A static fallback source, living for the rest of the program, serves when no live source is
    // given.
    static program_live_source programRecords;
    auto* w = new Frm_Syno(mainWindow, SynoPages(), SynoDefPath(), live ? *live : programRecords, session,
                           gd().SynoEditMode);
    // Deleted on close, which clears g_window.
    w->setAttribute(Qt::WA_DeleteOnClose);
    g_window = w;
    platform::place_over_owner(w);
    w->show();
    return w;
}

} // namespace tessaly

#include "live/Frm_Alarm_Popup.h"

#include "core/Global_Texts.h"
#include "platform/fitted_text.h"
#include "platform/window_owner.h"
#include "platform/window_stacking.h"
#include "program_state/global_data.h"

#include "live/Frm_Mesures.h"
#include "live/Frm_Syno.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace tessaly {

namespace {
constexpr int kCaptionWidth = 1950;
constexpr int kValueLeft = 2100;
constexpr int kValueWidth = 4080;
constexpr int kWidth = 6300;

// Twips to pixels at 96 dots per inch.
constexpr int px(int twips)
{
    return twips / 15;
}

QLabel* label(QWidget* parent, int left, int top, int width, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(parent);
    l->setGeometry(px(left), px(top), px(width), px(255));
    l->setAlignment(align);
    return l;
}
} // namespace

Frm_Alarm_Popup::Frm_Alarm_Popup(QWidget* owner, const alarm_popup_hooks& hooks)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_hooks(hooks)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // It comes in front without taking the keyboard from the window the user
    // types in: a key meant for that window never presses or closes an
    // alarm unread. A click on it gives it the keyboard, as to any window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setModal(false);
    setFixedSize(px(kWidth), px(2700));
    setWindowTitle(ResText(600));
    Lbl_Logger = label(this, 0, 120, kWidth - 15, Qt::AlignCenter);
    // Captions and values sized for the system font: "Alarme sur la voie"
    // and the longest alarm state fit whole.
    Lbl_Channel_Name = label(this, 120, 480, kCaptionWidth);
    Lbl_Ch_Name_Value = label(this, kValueLeft, 480, kValueWidth);
    Lbl_Date = label(this, 120, 840, kCaptionWidth);
    Lbl_Date_Value = label(this, kValueLeft, 840, kValueWidth);
    Lbl_Value = label(this, 120, 1200, kCaptionWidth);
    Lbl_Meas_Value = label(this, kValueLeft, 1200, kValueWidth);
    Lbl_Alm_State = label(this, 120, 1560, kCaptionWidth);
    Lbl_Alm_State_Value = label(this, kValueLeft, 1560, kValueWidth);
    Cmd_Back_Syno = new QPushButton(ResText(605), this);
    Cmd_Back_Syno->setGeometry(px(240), px(2040), px(1935), px(495));
    Cmd_Back_Syno->setDefault(true);
    Cmd_OK = new QPushButton(ResText(606), this);
    Cmd_OK->setGeometry(px(kWidth - 240 - 1935), px(2040), px(1935), px(495));
    Cmd_OK->setToolTip(QStringLiteral("Ferme cette fenêtre sans acquitter l'alarme"));
    connect(Cmd_Back_Syno, &QPushButton::clicked, this, &Frm_Alarm_Popup::Cmd_Back_Syno_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &QDialog::close);
    if (m_hooks.apply_style)
        m_hooks.apply_style(this);
}

void Frm_Alarm_Popup::SetMessageInfos(const popup_content& c)
{
    m_slot = c.slot;
    Lbl_Logger->setText(c.logger);
    Lbl_Channel_Name->setText(c.channelLabel);
    Lbl_Ch_Name_Value->setText(c.channelName);
    Lbl_Date->setText(c.dateLabel);
    Lbl_Date_Value->setText(c.date);
    Lbl_Value->setText(c.valueLabel);
    Lbl_Meas_Value->setText(c.value);
    Lbl_Alm_State->setText(c.stateLabel);
    Lbl_Alm_State_Value->setText(c.state);
    const bool syno = m_hooks.synoptic_shown && m_hooks.synoptic_shown();
    Cmd_Back_Syno->setText(ResText(syno ? 605 : 607));
    Cmd_Back_Syno->setToolTip(ResText(syno ? 608 : 609));
    fit_texts(c);
}

void Frm_Alarm_Popup::fit_texts(const popup_content& c)
{
    // The window keeps its drawn size unless a text needs more: then it
    // grows, up to twice its width; a value still too long ends with an
    // ellipsis and shows whole in its tooltip.
    const int left = px(120);
    const int gap = px(kValueLeft - 120 - kCaptionWidth);
    const int maxWidth = 2 * px(kWidth);
    int caption = px(kCaptionWidth);
    const std::pair<QLabel*, QString> captions[] = {{Lbl_Channel_Name, c.channelLabel}, {Lbl_Date, c.dateLabel},
                                                    {Lbl_Value, c.valueLabel}, {Lbl_Alm_State, c.stateLabel}};
    for (const auto& [l, text] : captions)
        caption = std::max(caption, platform::text_width(l, text));
    caption = std::min(caption, maxWidth / 3);
    const std::pair<QLabel*, QString> values[] = {{Lbl_Ch_Name_Value, c.channelName}, {Lbl_Date_Value, c.date},
                                                  {Lbl_Meas_Value, c.value}, {Lbl_Alm_State_Value, c.state}};
    int value = px(kValueWidth);
    for (const auto& [l, text] : values)
        value = std::max(value, platform::text_width(l, text));
    const int buttons = std::max({px(1935), Cmd_Back_Syno->sizeHint().width(), Cmd_OK->sizeHint().width()});
    int width = std::max({px(kWidth), left + caption + gap + value + left, 2 * px(240) + 2 * buttons + px(240)});
    width = std::min(width, maxWidth);
    value = width - left - caption - gap - left;
    setFixedSize(width, px(2700));
    const int lineHeight = std::max(px(255), Lbl_Logger->fontMetrics().height() + 2);
    Lbl_Logger->setGeometry(0, px(120), width - 1, lineHeight);
    platform::set_fitted_text(Lbl_Logger, c.logger, width - 1);
    const int tops[] = {px(480), px(840), px(1200), px(1560)};
    for (int i = 0; i < 4; ++i) {
        captions[i].first->setGeometry(left, tops[i], caption, lineHeight);
        platform::set_fitted_text(captions[i].first, captions[i].second, caption);
        values[i].first->setGeometry(left + caption + gap, tops[i], value, lineHeight);
        platform::set_fitted_text(values[i].first, values[i].second, value);
    }
    const int buttonWidth = std::min(buttons, (width - 3 * px(240)) / 2);
    Cmd_Back_Syno->setGeometry(px(240), px(2040), buttonWidth, px(495));
    Cmd_OK->setGeometry(width - px(240) - buttonWidth, px(2040), buttonWidth, px(495));
}

void Frm_Alarm_Popup::Cmd_Back_Syno_Click()
{
    if (QWidget* waited = m_hooks.pausing_window ? m_hooks.pausing_window() : nullptr) {
        if (waited->isMinimized())
            waited->showNormal();
        waited->raise();
        waited->activateWindow();
        return;
    }
    if (m_hooks.synoptic_shown && m_hooks.synoptic_shown()) {
        if (m_hooks.restore_synoptic)
            m_hooks.restore_synoptic();
        return;
    }
    // A recorder taken off the list has no table: no other one's is shown.
    if (m_slot >= 1 && m_slot <= kMaxLoggers && gd().LoggerList(m_slot).Etat == kEtatPresent && m_hooks.show_live_table)
        m_hooks.show_live_table(m_slot);
}

namespace {
// Sees every window of the program shown, restored or activated.
class window_watcher final : public QObject {
public:
    explicit window_watcher(std::function<void(QWidget*, QEvent::Type)> seen) : m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::WindowActivate && t != QEvent::WindowStateChange
            && t != QEvent::MouseButtonPress)
            return false;
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        // A click anywhere in a window: the window manager raises that
        // window, already active or not.
        if (t == QEvent::MouseButtonPress)
            w = w->window();
        else if (!w->isWindow())
            return false;
        if (!qobject_cast<Frm_Alarm_Popup*>(w))
            m_seen(w, t);
        return false;
    }

private:
    std::function<void(QWidget*, QEvent::Type)> m_seen;
};
} // namespace

alarm_popup_windows::alarm_popup_windows(QWidget* owner, alarm_popup_list& list, alarm_popup_hooks hooks)
    : m_owner(owner)
    , m_list(list)
    , m_hooks(std::move(hooks))
{
    m_list.set_view(this);
    m_watcher = std::make_unique<window_watcher>([this](QWidget* w, QEvent::Type t) {
        // A question the user opened or answers comes over the pop-ups.
        // Pop-ups that came while it was open come in front once it is
        // closed, and again when the window behind it is activated (below):
        // that window may have kept the keyboard, or the window manager may
        // activate it long after a busy desktop closed the question.
        if (w->windowModality() != Qt::NonModal) {
            if (t == QEvent::Hide && m_afterQuestion)
                QTimer::singleShot(0, &m_guard, [this] {
                    if (m_afterQuestion && !QApplication::activeModalWidget()) {
                        keep_in_front();
                        raise_again_later();
                    }
                });
            return;
        }
        if (t == QEvent::Hide)
            return;
        if (w != m_owner) {
            // A window the user opens, restores or clicks comes over the
            // pop-ups, but for the live table and the synoptic the pop-ups
            // lead to: the pop-ups stay in front of them. Pop-ups that came
            // while a question was open come in front once it is answered.
            if (t == QEvent::WindowActivate && m_afterQuestion && !QApplication::activeModalWidget()) {
                m_afterQuestion = false;
                keep_in_front();
                raise_again_later();
            } else if ((t == QEvent::Show || t == QEvent::WindowActivate || t == QEvent::MouseButtonPress)
                       && leads_to(w)) {
                // Clicked too: the window manager raises it over the pop-ups.
                keep_in_front();
                raise_again_later();
            } else if (t == QEvent::WindowActivate && !blocks_owner(w)) {
                // Raises still due from before do not take it back.
                ++m_raiseRound;
            }
            return;
        }
        // The main window shown, restored or clicked: the live table or the
        // synoptic that blocks it and the pop-ups stay in front of it.
        if (t == QEvent::WindowActivate)
            m_ownerActivated = true;
        m_afterQuestion = false;
        keep_in_front();
    });
    m_stackingWatch = platform::watch_stacking([this] { stacking_changed(); });
}

void alarm_popup_windows::stacking_changed()
{
    // A question open comes over the pop-ups; a restack is due already.
    if (m_restackDue || QApplication::activeModalWidget())
        return;
    const QList<WId> order = platform::stacking_order();
    const auto place = [&order](const QWidget* w) -> qsizetype {
        const WId id = w && w->isVisible() && !w->isMinimized() ? w->internalWinId() : 0;
        return id ? order.indexOf(id) : -1;
    };
    qsizetype lowestPopup = -1;
    for (const auto& [id, w] : m_windows) {
        const qsizetype at = place(w);
        if (at >= 0 && (lowestPopup < 0 || at < lowestPopup))
            lowestPopup = at;
    }
    // The main window and the windows "back" leads to (the live table, the
    // synoptic) stay under the pop-ups; the windows that block the main
    // window and the one supervision waits for stay over the main window.
    const qsizetype owner = place(m_owner);
    qsizetype highestLed = -1;
    qsizetype lowestOverOwner = -1;
    const auto overOwner = [&](qsizetype at) {
        if (at >= 0)
            lowestOverOwner = lowestOverOwner < 0 ? at : std::min(lowestOverOwner, at);
    };
    if (m_owner && m_owner->isVisible()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!blocks_owner(w))
                continue;
            const qsizetype at = place(w);
            if (leads_to(w))
                highestLed = std::max(highestLed, at);
            overOwner(at);
        }
        overOwner(place(m_hooks.pausing_window ? m_hooks.pausing_window() : nullptr));
    }
    const bool popupUnder = lowestPopup >= 0 && std::max(owner, highestLed) > lowestPopup;
    const bool ownerOver = lowestOverOwner >= 0 && owner > lowestOverOwner;
    if (!popupUnder && !ownerOver)
        return;
    constexpr int kRestacksPerSpell = 4;
    if (m_stackingRestacks >= kRestacksPerSpell)
        return;
    if (m_stackingRestacks++ == 0)
        QTimer::singleShot(2000, &m_guard, [this] { m_stackingRestacks = 0; });
    keep_in_front();
}

void alarm_popup_windows::keep_in_front()
{
    if (m_restackDue)
        return;
    m_restackDue = true;
    // Once the window system has placed the window that came forward.
    QTimer::singleShot(0, &m_guard, [this] {
        m_restackDue = false;
        restack();
    });
}

void alarm_popup_windows::restack()
{
    // The one stacking rule of the program's windows. The windows that block
    // the main window (the live table, the synoptic, the firmware update)
    // stay in front of it, and take the keyboard back when it was activated;
    // the window supervision waits for stays in front of it too; the pop-ups
    // stay in front of all of them.
    QList<QWidget*> blockers;
    QWidget* waited = nullptr;
    if (m_owner && m_owner->isVisible()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (blocks_owner(w) && w->isVisible() && !w->isMinimized())
                blockers << w;
        }
        waited = m_hooks.pausing_window ? m_hooks.pausing_window() : nullptr;
    }
    for (QWidget* w : std::as_const(blockers))
        w->raise();
    if (waited && waited->isVisible() && !waited->isMinimized() && !blockers.contains(waited))
        waited->raise();
    const bool ownerActivated = std::exchange(m_ownerActivated, false);
    if (ownerActivated && !blockers.isEmpty() && QApplication::activeWindow() == m_owner) {
        blockers.last()->activateWindow();
        raise_again_later();
    }
    raise_popups();
}

bool alarm_popup_windows::leads_to(const QWidget* w) const
{
    return m_owner && w->parentWidget() == m_owner && (qobject_cast<const Frm_Mesures*>(w) || qobject_cast<const Frm_Syno*>(w));
}

bool alarm_popup_windows::blocks_owner(const QWidget* w) const
{
    return leads_to(w) || (m_owner && w->parentWidget() == m_owner && platform::blocks_owner(w));
}

void alarm_popup_windows::raise_again_later()
{
    // The window manager raises the window it activates when it gets to it,
    // which can be after the pop-ups were raised: raise them again once it
    // has (a busy desktop takes its time). Another window activated since
    // ends them.
    const unsigned round = m_raiseRound;
    for (const int ms : {250, 1000, 3000})
        QTimer::singleShot(ms, &m_guard, [this, round] {
            if (round == m_raiseRound)
                raise_popups();
        });
}

void alarm_popup_windows::raise_popups()
{
    // Unacknowledged pop-ups in front of every other window of the program
    // (a pop-up that comes while a question is open comes over it too).
    for (const auto& [id, w] : m_windows) {
        if (w && w->isVisible())
            w->raise();
    }
}

alarm_popup_windows::~alarm_popup_windows()
{
    if (m_list.view() == this)
        m_list.set_view(nullptr);
    for (auto& [id, w] : m_windows) {
        if (w) {
            w->disconnect();
            delete w.data();
        }
    }
}

void alarm_popup_windows::open(int id, const popup_content& content)
{
    auto* w = new Frm_Alarm_Popup(m_owner, m_hooks);
    w->SetMessageInfos(content);
    // Where the window would open (over its owner, on the owner's screen),
    // moved clear of the pop-ups already open.
    // The open ones are taken with their frames, oldest first, whatever
    // their sizes; the new one's frame is taken as theirs (its own is known
    // once shown).
    QList<QRect> taken;
    QSize frame(0, 0);
    for (const auto& [other, window] : m_windows) {
        if (!window || !window->isVisible())
            continue;
        taken << window->frameGeometry();
        frame = window->frameGeometry().size() - window->size();
    }
    QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect over = m_owner && m_owner->isVisible() ? m_owner->window()->frameGeometry() : area;
    const QSize outer = w->size() + frame;
    const QPoint base = over.center() - QPoint(outer.width() / 2, outer.height() / 2);
    w->move(PopupPlace(area, outer, base, taken));
    m_windows[id] = w;
    // Closed by the user: the list logs it and forgets it.
    QObject::connect(w, &QObject::destroyed, &m_guard, [this, id] {
        if (m_windows.erase(id) > 0)
            m_list.closed(id);
    });
    if (QApplication::activeModalWidget())
        m_afterQuestion = true;
    w->show();
    keep_in_front();
}

void alarm_popup_windows::close(int id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    QPointer<Frm_Alarm_Popup> w = it->second;
    m_windows.erase(it); // the list has taken it off already
    if (w)
        w->close();
}

void alarm_popup_windows::moved(int id, int slot)
{
    if (Frm_Alarm_Popup* w = window(id))
        w->set_slot(slot);
}

Frm_Alarm_Popup* alarm_popup_windows::window(int id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.data();
}

} // namespace tessaly

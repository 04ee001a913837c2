/*
 * Keeps one entry per command_id with its handler, enabled rule, first step and pause flags, and
 * runs commands through those entries. run takes a pause of supervision when the command needs one
 * and parks it in m_running while the handler runs, so the handler can take it. Whatever pause is
 * left is then tied to the returned window for as long as that window is shown. Windows that hold
 * a pause are listed in m_pausingWindows, newest last; pausing_watch reports their show, hide,
 * title and property changes to the waiting observer, which pausing_window and pausing_notice then
 * answer.
 */
#include "main_window/main_commands.h"

#include "core/Global_Texts.h"
#include "live/pause_holder.h"

#include <QEvent>
#include <QMetaObject>
#include <QVariant>
#include <utility>

namespace tessaly {

namespace {

// Tells the main window when a window supervision waits for is shown,
// hidden, renamed or gone; once the window system has applied it.
class pausing_watch final : public QObject {
public:
    // Holds a reference to the owner's waiting observer, so an observer set later is the one
    // called; m_watch is declared after m_waitingObserver and so is destroyed before it.
    explicit pausing_watch(std::function<void()>& observer) : m_observer(observer) {}

    void watch(QObject* window)
    {
        // Removing first leaves one filter per window when the same window is handed in again, and
        // UniqueConnection does the same for destroyed; the immediate notify reports the newly
        // held window.
        window->removeEventFilter(this);
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, &pausing_watch::notify, Qt::UniqueConnection);
        notify();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowTitleChange:
            notify();
            break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == kHoldsPauseProperty)
                notify();
            break;
        default:
            break;
        }
        // The base filter returns false, so every event still reaches the window.
        return QObject::eventFilter(watched, e);
    }

private:
    void notify()
    {
        // Queued on this object, the observer runs after the current event is handled, and not at
        // all once the watch is destroyed.
        QMetaObject::invokeMethod(this, [this] {
            if (m_observer)
                m_observer();
        }, Qt::QueuedConnection);
    }

    std::function<void()>& m_observer;
};

} // namespace

const char* CommandName(command_id id)
{
    // Indexed by the enum's value, so this order must follow command_id's; id must be one of its
    // enumerators.
    static const char* const names[kCommandCount] = {
        "Mnu_Ouvrir",
        "Mnu_OpenOSTData",
        "Mnu_Clear",
        "Mnu_Save_All",
        "Mnu_Save_Select",
        "Mnu_Export_Excel",
        "Mnu_Quitter",
        "Mnu_Comm",
        "Mnu_Conf_Backup",
        "Mnu_Num_Data",
        "Mnu_Tools",
        "Mnu_Print",
        "Mnu_Syno",
        "mnu_TabMesDevices",
        "mnu_UpdateFirmwareDevice",
        "ss_Menu_Cfg",
        "Frm_UpLoad",
        "Frm_Upload_Talvo",
        "Mnu_Sniffer_Reseau",
        "Mnu_Doc",
        "Mnu_Propos",
        "mPopMinimize",
        "mPopRestore",
        "mPopExit",
    };
    return names[static_cast<int>(id)];
}

main_commands::main_commands()
{
    // The commands whose window talks to a recorder. (The communication
    // window holds its own pause.)
    for (command_id id :
        {command_id::firmware, command_id::configuration, command_id::config_editor, command_id::small_model_editor})
        at(id).pauses = true;
    at(command_id::comm).ownPause = true;
    m_watch = std::make_unique<pausing_watch>(m_waitingObserver);
}

main_commands::~main_commands() = default;

void main_commands::set_handler(command_id id, handler fn)
{
    at(id).run = std::move(fn);
    changed();
}

bool main_commands::has_handler(command_id id) const
{
    return static_cast<bool>(at(id).run);
}

void main_commands::set_enabled_rule(command_id id, rule fn, int reasonId)
{
    at(id).enabled = std::move(fn);
    at(id).reasonId = reasonId;
    changed();
}

void main_commands::set_prepare(command_id id, prepare fn)
{
    // Unlike set_handler, no observer call: a first step does not change whether the command is
    // enabled.
    at(id).before = std::move(fn);
}

void main_commands::set_pauses(command_id id, bool pauses)
{
    at(id).pauses = pauses;
}

bool main_commands::pauses(command_id id) const
{
    return at(id).pauses;
}

bool main_commands::enabled(command_id id, int index) const
{
    const entry& e = at(id);
    // A command without a handler is never enabled; the rule is asked only when one is set.
    return e.run && (!e.enabled || e.enabled(index));
}

QString main_commands::disabled_reason(command_id id, int index) const
{
    const entry& e = at(id);
    if (!e.run)
        return ResText(1592);
    if (e.enabled && !e.enabled(index))
        return e.reasonId ? ResText(e.reasonId) : ResText(1592);
    return QString();
}

bool main_commands::run(command_id id, int index, std::optional<monitoring_pause> pause)
{
    if (!enabled(id, index))
        return false;
    // A pause handed in is used as it is; a pausing command without one constructs its own here.
    if (at(id).pauses && !pause)
        pause.emplace();
    // Decided before the handler runs, so a handler that takes the pause with take_pause still has
    // its window held.
    const bool holds = pause.has_value() || at(id).ownPause;
    // The handler may take the pause for its window.
    std::optional<monitoring_pause> outer = std::exchange(m_running, std::move(pause));
    QObject* window = call(id, index);
    // What is left is the pause the handler did not take; after take_pause it is empty.
    pause = std::exchange(m_running, std::move(outer));
    // A window that is not shown holds nothing.
    const QVariant visible = window ? window->property("visible") : QVariant();
    // A window without a "visible" property counts as shown; with no window, the pause is
    // destroyed when run returns, which ends it.
    const bool shown = window && (!visible.isValid() || visible.toBool());
    if (holds && shown)
        hold_window(window);
    if (pause && shown)
        HoldPauseWhileShown(window, std::move(*pause));
    // True even when the first step refused or the handler returned no window.
    return true;
}

QObject* main_commands::pausing_window() const
{
    for (auto it = m_pausingWindows.rbegin(); it != m_pausingWindows.rend(); ++it) {
        // Null entries are windows already destroyed; a window without a "visible" property counts
        // as hidden here.
        if (!*it || !(*it)->property("visible").toBool())
            continue;
        // A window that holds its pause only during its own exchanges counts then only.
        const QVariant holds = (*it)->property(kHoldsPauseProperty);
        if (!holds.isValid() || holds.toBool())
            return it->data();
    }
    return nullptr;
}

QString main_commands::pausing_notice() const
{
    const QObject* waited = pausing_window();
    if (!waited)
        return {};
    // Only windows that pause during their exchanges carry the property, and pausing_window
    // returns one only while it is true.
    const bool duringExchange = waited->property(kHoldsPauseProperty).isValid();
    return ResText(duringExchange ? 3220 : 1588).arg(waited->property("windowTitle").toString());
}

void main_commands::hold_window(QObject* window)
{
    if (!window)
        return;
    // Dead entries and an earlier entry for the same window are dropped, so appending makes it the
    // newest, with no duplicates.
    std::erase_if(m_pausingWindows, [window](const QPointer<QObject>& w) { return w.isNull() || w == window; });
    m_pausingWindows.emplace_back(window);
    static_cast<pausing_watch*>(m_watch.get())->watch(window);
}

QObject* main_commands::call(command_id id, int index)
{
    if (!enabled(id, index))
        return nullptr;
    // Copies: a step may replace the command's functions.
    const prepare before = at(id).before;
    // A false first step ends the command before its handler runs.
    if (before && !before(index))
        return nullptr;
    const handler fn = at(id).run;
    return fn(index);
}

std::optional<monitoring_pause> main_commands::take_pause()
{
    // Leaves m_running empty, so run finds no pause to tie to the window; outside run it is
    // already empty.
    return std::exchange(m_running, std::nullopt);
}

void main_commands::changed()
{
    if (m_observer)
        m_observer();
}

} // namespace tessaly

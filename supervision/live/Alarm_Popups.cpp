#include "live/Alarm_Popups.h"

#include "core/Global_Channel_Texts.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "core/screen_dates.h"
#include "core/IDevices_Models.h"
#include "platform/clock.h"
#include "program_state/global_data.h"

#include <QLocale>
#include <algorithm>
#include <utility>
#include <vector>

namespace tessaly {

namespace {
QString popupLine(const QString& head, const popup_content& c, popup_kind kind)
{
    QString line = head + QStringLiteral("Voie : ") + c.channelName + QStringLiteral(" - Date : ") + c.date
        + QStringLiteral(" - Valeur : ") + c.value + QStringLiteral(" - Etat de l'alarme : ") + c.state;
    // A lost or back message names no channel: the recorder it is about
    // follows, so that a site can tell its faults apart in the log. The name
    // comes from the recorder: one line whatever it holds.
    if (kind == popup_kind::communication)
        line += QStringLiteral(" - Enregistreur : ") + LogOutsideText(c.logger);
    return line;
}
} // namespace

popup_content PopupContent(const LatestEvent& event, const QString& text,
                           const one_based<LoggerRecord, kMaxLoggers>& loggers)
{
    popup_content c;
    c.slot = (event.Idx_Logger >= 1 && event.Idx_Logger <= kMaxLoggers) ? event.Idx_Logger : 1;
    const LoggerRecord& r = loggers(c.slot);
    const int channel = event.Event.Voie;
    if (channel > kMaxChannels)
        return c;
    const QDateTime when = platform::fromOleDate(event.Event.DateEvt);
    const QLocale locale;
    c.dateLabel = ResText(602);
    c.date = (screen_short_date(when.date(), locale) + QLatin1Char(' ')
              + locale.toString(when.time(), QLocale::ShortFormat))
                 .trimmed();
    c.valueLabel = ResText(603);
    c.value = text.trimmed();
    // Named as the menus name it, also before its header lines were ever
    // read (a link lost at start-up).
    c.logger = LoggerShownName(r, true, c.slot);
    if (channel >= 1) {
        c.channelLabel = ResText(601);
        c.channelName = r.Voies(channel).Nom.trimmed();
        c.stateLabel = ResText(604);
        c.state = EventCodeText(r, event.Event.Code).trimmed();
    }
    return c;
}

const alarm_popup_list::entry* alarm_popup_list::find(int id) const
{
    for (const entry& e : m_entries) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

void alarm_popup_list::show(const LatestEvent& event, const QString& text,
                            const one_based<LoggerRecord, kMaxLoggers>& loggers)
{
    if (text.isEmpty())
        return;
    const popup_content content = PopupContent(event, text, loggers);
    const int channel = event.Event.Voie;
    const popup_kind kind = channel == 0 ? popup_kind::communication : popup_kind::alarm;
    WriteLog(popupLine(QStringLiteral("Affichage Pop-up : "), content, kind));
    if (m_entries.size() >= static_cast<std::size_t>(kMaxAlarmPopups))
        close_entry(0);
    m_entries.push_back(entry{m_nextId++, content.slot, channel, kind, content});
    if (m_view)
        m_view->open(m_entries.back().id, content);
}

void alarm_popup_list::close_entry(std::size_t index)
{
    const entry e = m_entries[index];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    WriteLog(popupLine(QStringLiteral("Fermeture Pop-up : "), e.content, e.kind));
    if (m_view) {
        try {
            m_view->close(e.id);
        } catch (...) {
            // A window that cannot be closed any more does not keep the others open.
        }
    }
}

void alarm_popup_list::closed(int id)
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            const entry e = m_entries[i];
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            WriteLog(popupLine(QStringLiteral("Fermeture Pop-up : "), e.content, e.kind));
            return;
        }
    }
}

void alarm_popup_list::move_slots(const std::function<int(int slot)>& to)
{
    for (entry& e : m_entries) {
        const int slot = e.slot >= 1 ? to(e.slot) : 0;
        if (slot == e.slot)
            continue;
        e.slot = slot;
        e.content.slot = slot;
        if (m_view)
            m_view->moved(e.id, slot);
    }
}

void alarm_popup_list::close_all()
{
    WriteLog(QStringLiteral("Fermeture de tous les pop-up"));
    while (!m_entries.empty())
        close_entry(0);
}

alarm_popup_list& AlarmPopups()
{
    static alarm_popup_list* list = new alarm_popup_list(); // lives to the end of the process
    return *list;
}

void ShowAlarmPopup(const LatestEvent& event, const QString& text)
{
    AlarmPopups().show(event, text, gd().LoggerList);
}

void CloseAllAlarmPopups()
{
    AlarmPopups().close_all();
}

int OpenAlarmPopupCount()
{
    return AlarmPopups().open_count();
}

namespace {
// The widest part of the title bar of the window at t (its top step pixels)
// that the windows over it leave in sight. A window that reaches into the
// bar's height is taken as hiding the bar across its own width.
int TitleInSight(const QRect& t, const QList<QRect>& over, int step)
{
    const QRect title(t.topLeft(), QSize(t.width(), step));
    std::vector<std::pair<int, int>> hidden;
    for (const QRect& o : over) {
        if (o.intersects(title))
            hidden.emplace_back(std::max(o.left(), title.left()), std::min(o.right(), title.right()));
    }
    std::sort(hidden.begin(), hidden.end());
    int widest = 0;
    int from = title.left();
    for (const auto& [left, right] : hidden) {
        widest = std::max(widest, left - from);
        from = std::max(from, right + 1);
    }
    return std::max(widest, title.right() + 1 - from);
}

// True when a new window at c leaves the title bar of every open pop-up
// (taken, oldest first, each under the newer ones) as much in sight as two
// steps, or as it was when less.
bool TitlesStayInSight(const QRect& c, const QList<QRect>& taken, int step)
{
    for (qsizetype j = 0; j < taken.size(); ++j) {
        QList<QRect> over = taken.mid(j + 1);
        const int before = TitleInSight(taken[j], over, step);
        over << c;
        if (TitleInSight(taken[j], over, step) < std::min(before, 2 * step))
            return false;
    }
    return true;
}
} // namespace

QPoint PopupPlace(const QRect& area, const QSize& size, const QPoint& base, const QList<QRect>& taken, int step)
{
    step = std::max(step, 1);
    QList<QPoint> corners;
    for (const QRect& t : taken)
        corners << t.topLeft();
    // The corners a window of that size may take inside the area.
    const int spanX = area.width() - size.width();
    const int spanY = area.height() - size.height();
    if (spanX < 0 || spanY < 0) {
        // A screen smaller than the window: a plain cascade from base.
        QPoint at = base;
        while (corners.contains(at))
            at += QPoint(step, step);
        return at;
    }
    const auto inside = [&](QPoint p) {
        return QPoint(
            std::clamp(p.x(), area.left(), area.left() + spanX), std::clamp(p.y(), area.top(), area.top() + spanY));
    };
    // First choice: one step down and right of the newest pop-up (pulled
    // back from the right edge, for a wider one), so that the stack stays
    // one stack whatever the widths and wherever the owner stands now, as
    // long as it reaches no lower than the area and every title bar stays in
    // sight.
    if (!taken.isEmpty()) {
        const QPoint next = taken.last().topLeft() + QPoint(step, step);
        const QPoint at = inside(next);
        if (at.y() == next.y() && TitlesStayInSight(QRect(at, size), taken, step))
            return at;
    }
    const auto wrap = [](int v, int origin, int span) { return origin + (v - origin) % (span + 1); };
    const QPoint start = inside(base);
    // Diagonal steps from base; each coordinate wraps inside its own span,
    // and once a whole diagonal has been tried the next one starts a third
    // of a step to the right, so the corners never repeat before every
    // place on screen has been offered.
    const int diagonal = std::min(spanX, spanY) / step + 1;
    const int shift = std::max(step / 3, 1);
    const int places = (spanX / shift + 1) * diagonal;
    const auto place = [&](int k) {
        const int round = k / diagonal;
        const int i = k % diagonal;
        return QPoint(wrap(start.x() + i * step + round * shift, area.left(), spanX),
                      wrap(start.y() + i * step, area.top(), spanY));
    };
    // Then a place that leaves the title bar of every open pop-up in sight
    // (the new one opens on top), whatever their sizes.
    for (int k = 0; k < places; ++k) {
        if (TitlesStayInSight(QRect(place(k), size), taken, step))
            return place(k);
    }
    // A screen too full for that: at least a corner of its own.
    for (int k = 0; k < places; ++k) {
        if (!corners.contains(place(k)))
            return place(k);
    }
    return start;
}

} // namespace tessaly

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

namespace tessaly {

namespace {
QString popupLine(const QString& head, const popup_content& c)
{
    return head + QStringLiteral("Voie : ") + c.channelName + QStringLiteral(" - Date : ") + c.date
        + QStringLiteral(" - Valeur : ") + c.value + QStringLiteral(" - Etat de l'alarme : ") + c.state;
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
    WriteLog(popupLine(QStringLiteral("Affichage Pop-up : "), content));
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
    WriteLog(popupLine(QStringLiteral("Fermeture Pop-up : "), e.content));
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
            WriteLog(popupLine(QStringLiteral("Fermeture Pop-up : "), e.content));
            return;
        }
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
// True when the title bar of the window at t (its top step pixels) keeps a
// part of two steps' width, or its whole height, out from under c.
bool TitleSeen(const QRect& c, const QRect& t, int step)
{
    const QRect title(t.topLeft(), QSize(t.width(), step));
    if (!c.intersects(title))
        return true;
    return c.left() - title.left() >= 2 * step || title.right() - c.right() >= 2 * step;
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
    const auto wrap = [](int v, int origin, int span) { return origin + (v - origin) % (span + 1); };
    const QPoint start(std::clamp(base.x(), area.left(), area.left() + spanX),
                       std::clamp(base.y(), area.top(), area.top() + spanY));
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
    // First choice: a place that leaves the title bar of every open pop-up
    // in sight (the new one opens on top), whatever their sizes.
    for (int k = 0; k < places; ++k) {
        const QRect c(place(k), size);
        const bool clear =
            std::all_of(taken.begin(), taken.end(), [&](const QRect& t) { return TitleSeen(c, t, step); });
        if (clear)
            return c.topLeft();
    }
    // A screen too full for that: at least a corner of its own.
    for (int k = 0; k < places; ++k) {
        if (!corners.contains(place(k)))
            return place(k);
    }
    return start;
}

} // namespace tessaly

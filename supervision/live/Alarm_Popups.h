#pragma once
#include "core/one_based.h"
#include "core/records.h"
#include "live/latest_events.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The alarm and communication pop-ups as a list owned by the window's
// thread. The list decides what is shown and logs it; the windows (live
// windows target) only display what it hands them. Every event opens a
// pop-up of its own. At most kMaxAlarmPopups are open; past that the oldest
// is closed.
namespace tessaly {

enum class popup_kind : std::uint8_t { alarm, communication };

constexpr int kMaxAlarmPopups = 32;

// What a pop-up shows: the recorder, then four label/value lines. Lines that
// do not apply (a communication message has no channel or state) are empty.
struct popup_content {
    int slot = 1; // the recorder, 1..20 (0 once it was taken off the list)
    QString logger;
    QString channelLabel, channelName;
    QString dateLabel, date;
    QString valueLabel, value;
    QString stateLabel, state;
    bool operator==(const popup_content&) const = default;
};

// The content of a pop-up for an event and its text (the value text, or the
// communication message), the recorder's record taken from loggers. A slot
// outside 1..20 is taken as 1; a channel above 16 fills no line.
popup_content PopupContent(const LatestEvent& event, const QString& text,
                           const one_based<LoggerRecord, kMaxLoggers>& loggers);

// Where the list shows its pop-ups (the windows). Ids stay the same while a
// pop-up is open.
class alarm_popup_view {
public:
    virtual ~alarm_popup_view() = default;
    virtual void open(int id, const popup_content& content) = 0;
    virtual void close(int id) = 0;
    // The pop-up's recorder has moved to another slot (0: taken off the list).
    virtual void moved(int /*id*/, int /*slot*/) { }
};

class alarm_popup_list {
public:
    struct entry {
        int id = 0;
        int slot = 0;
        int channel = 0;
        popup_kind kind = popup_kind::alarm;
        popup_content content;
    };

    // ShowAlarmPopup: an empty text shows nothing. Otherwise a new pop-up
    // opens (the oldest closed first when kMaxAlarmPopups are open) and
    // "Affichage Pop-up : ..." is logged.
    void show(const LatestEvent& event, const QString& text, const one_based<LoggerRecord, kMaxLoggers>& loggers);
    // CloseAllAlarmPopups: logs "Fermeture de tous les pop-up", closes every
    // open pop-up ("Fermeture Pop-up : ..." each) and empties the list.
    void close_all();
    // A pop-up the user closed: logged and taken off the list.
    void closed(int id);
    // The recorder list changed: each pop-up follows its recorder to the
    // slot `to` gives for its slot (0: the recorder is no longer listed).
    void move_slots(const std::function<int(int slot)>& to);

    const std::vector<entry>& entries() const { return m_entries; }
    int open_count() const { return static_cast<int>(m_entries.size()); }
    const entry* find(int id) const;

    // The windows; nullptr: the list keeps and logs its pop-ups unshown.
    void set_view(alarm_popup_view* view) { m_view = view; }
    alarm_popup_view* view() const { return m_view; }

private:
    void close_entry(std::size_t index);

    std::vector<entry> m_entries;
    alarm_popup_view* m_view = nullptr;
    int m_nextId = 1;
};

// The program's list (the window's thread).
alarm_popup_list& AlarmPopups();

void ShowAlarmPopup(const LatestEvent& event, const QString& text);
void CloseAllAlarmPopups();
int OpenAlarmPopupCount();

// Where a new pop-up of size goes, given the frames of the open ones (taken,
// oldest first, whatever their sizes): one step down and right of the newest
// when it fits there, else base (where the window would open) moved down and
// right in steps of step pixels, wrapping inside area so that it stays on
// screen, until every open pop-up keeps two steps of its title bar in sight
// beside or above the newer ones and the new one; on a screen too full for
// that, until its top-left corner is none of theirs.
QPoint PopupPlace(const QRect& area, const QSize& size, const QPoint& base, const QList<QRect>& taken, int step = 24);

} // namespace tessaly

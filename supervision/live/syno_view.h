#pragma once
#include "live/Global_Syno.h"
#include "live/syno_live.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <array>

// What the synoptic window shows and how its edits land in the page table,
// without widgets: sizes in pixels, positions in the file in twips.
namespace tessaly {

constexpr int kSynoWidth = 800;
constexpr int kSynoHeight = 716;
// The window's area under its menu: the picture (800 x 600 at most), the
// information line and the event area.
constexpr int kSynoAreaHeight = 666;
constexpr int kSynoPictureWidth = 800;
constexpr int kSynoPictureHeight = 600;
constexpr int kSynoPanelWidth = 80;
constexpr int kSynoPanelHeight = 19;
constexpr int kSynoEventsHeight = 51;
constexpr int kSynoInfoHeight = 15;
constexpr int kSynoEventLines = 3;

constexpr int TwipsToPixels(int twips)
{
    return (twips >= 0 ? twips + kTwipsPerPixel / 2 : twips - kTwipsPerPixel / 2) / kTwipsPerPixel;
}

// The picture box: the picture fitted to 800 x 600 with its proportions
// kept (800 x 600 without a picture).
QSize FitSynoPicture(QSize picture);
// The box's top-left corner, centred above the information line.
QPoint CentreSynoPicture(QSize box);

// The picture file of a page: "\" read as "/", and a path under the other
// system's install root ("C:\Tessaly\...") read under ours.
QString SynoPicturePath(const QString& imagePath);

// Page navigation runs over the pages in use (and the page shown).
struct syno_navigation {
    QList<int> pages; // in order
    int position = 1; // of the page shown, from 1
    bool buttonsVisible = false;
    bool previousEnabled = false;
    bool nextEnabled = false;
    QString caption; // "2 / 3"
    int previous = 0; // page numbers; 0 when none
    int next = 0;
};
syno_navigation SynoNavigation(const syno_table& pages, int current);

// How a panel looks at one refresh.
struct syno_panel_look {
    QString caption;
    QString tooltip;
    bool red = false;
    // No value read yet: the panel says so, neither white nor red.
    bool noValue = false;
};
// The caption of a panel whose value has not been read yet.
inline constexpr char16_t kSynoNoValue[] = u"---";
// record: the panel's recorder; wasRed: the panel's colour at the previous
// refresh (alarm states blink, faults stay red, state 0 is white); read:
// whether a value of the channel has been read.
syno_panel_look SynoPanelLook(const LoggerRecord& record, int channel, bool wasRed, bool read = true);
// The tooltip a panel gets when shown: its channel's name.
QString SynoPanelName(const LoggerRecord& record, int channel);
// The information line over a panel: the recorder's name and the channel's alarm summary.
QString SynoHoverText(const LoggerRecord& record, int channel);

struct syno_event_line {
    QString text;
    bool red = false;
};
// The three event lines from the scroll position first (from 1); empty
// entries are skipped.
std::array<syno_event_line, kSynoEventLines> SynoEventLines(const QList<syno_event>& events, int first,
                                                            const syno_live_source& live);
// The scroll control's maximum for n events (minimum 1).
int SynoScrollMaximum(int eventCount);

// A click at (x, y) pixels of the window's area: the top-left corner, in
// twips, of a panel centred there.
QPoint SynoPanelPlace(QPoint clickPixels);

int CountFreePanels(const SynoPage& page);
// Index 0..49 of the first panel not in use; -1 when none.
int FirstFreePanel(const SynoPage& page);

} // namespace tessaly

#include "core/Global_Connected_Devices.h"

#include <QStringList>

namespace tessaly {

// The entries of the channel choice: one per recorder slot 1..20 ("-" for a
// free slot: IdSlave 255), and the channels of a slot ("-" for a channel
// not in use). device finds a slot's link (FindDevice by default).
QStringList SynoDeviceEntries(const syno_live_source& live,
                              const std::function<DeviceRecord(std::uint8_t)>& device = {});
QStringList SynoChannelEntries(const syno_live_source& live, int slot);

} // namespace tessaly

/*
 * Computes the synoptic window's layout and texts from records, a syno_live_source and the
 * synoptic constants. This covers fitting and centring the picture, page navigation, each panel's
 * caption, tooltip and colour, the lines of the events list and its scroll range, and the device
 * and channel lists of the choosers. The window draws what these functions return.
 */
#include "live/syno_view.h"

#include "core/Global_Channel_Table.h"
#include "core/Global_Channel_Texts.h"
#include "core/IDevices_Models.h"
#include "core/recorder_notes.h"
#include "platform/paths.h"
#include "program_state/program_devices.h"

#include <cmath>

namespace tessaly {

namespace {
int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

// The longer side fills its box dimension and the other keeps the ratio. A picture 300 wide and
// 600 high gets kSynoPictureHeight as its height and half that as its width. An empty size gets
// the whole box.
QSize FitSynoPicture(QSize picture)
{
    if (picture.width() < 1 || picture.height() < 1)
        return {kSynoPictureWidth, kSynoPictureHeight};
    if (picture.height() > picture.width()) {
        const int h = kSynoPictureHeight;
        return {roundHalfEven(double(picture.width()) / picture.height() * h), h};
    }
    const int w = kSynoPictureWidth;
    return {w, roundHalfEven(double(picture.height()) / picture.width() * w)};
}

QPoint CentreSynoPicture(QSize box)
{
    // The vertical room excludes the events and information strips; a box larger than the room
    // gives a negative offset.
    const int free = kSynoAreaHeight - kSynoEventsHeight - kSynoInfoHeight;
    return {roundHalfEven((kSynoWidth - box.width()) / 2.0), roundHalfEven((free - box.height()) / 2.0)};
}

QString SynoPicturePath(const QString& imagePath)
{
    QString p = imagePath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // After backslashes become slashes, a path under this root is matched case-insensitively and
    // moved under the program's root; any other path is returned unchanged.
    const QString otherRoot = QStringLiteral("C:/Tessaly/");
    if (p.startsWith(otherRoot, Qt::CaseInsensitive))
        p = platform::rootPath(p.mid(otherRoot.size()));
    return p;
}

syno_navigation SynoNavigation(const syno_table& pages, int current)
{
    syno_navigation nav;
    nav.pages = VisibleSynoPageNumbers(pages);
    // A current page that is not visible is inserted in order so it has a position. With visible
    // pages {1,3,5} and current page 4: four pages, position 3, previous 3, next 5.
    if (!nav.pages.contains(current)) {
        nav.pages << current;
        std::sort(nav.pages.begin(), nav.pages.end());
    }
    const auto at = nav.pages.indexOf(current);
    nav.position = static_cast<int>(at) + 1;
    nav.buttonsVisible = nav.pages.size() > 1;
    nav.previousEnabled = at > 0;
    nav.nextEnabled = at + 1 < nav.pages.size();
    nav.previous = nav.previousEnabled ? nav.pages[at - 1] : 0;
    nav.next = nav.nextEnabled ? nav.pages[at + 1] : 0;
    nav.caption = QStringLiteral("%1 / %2").arg(nav.position).arg(nav.pages.size());
    return nav;
}

QString SynoPanelName(const LoggerRecord& record, int channel)
{
    return record.Voies.valid(channel) ? record.Voies(channel).Nom.trimmed() : QString();
}

syno_panel_look SynoPanelLook(const LoggerRecord& record, int channel, bool wasRed, bool read)
{
    syno_panel_look look;
    if (!record.Voies.valid(channel))
        return look;
    const ChannelRecord& c = record.Voies(channel);
    look.tooltip = c.Nom.trimmed();
    // With no value read, the panel gets the placeholder caption, is never red, and its tooltip
    // keeps only the name.
    if (!read) {
        // Nothing read since the start: the record's number is no reading.
        look.caption = QString::fromUtf16(kSynoNoValue);
        look.noValue = true;
        return look;
    }
    look.caption = ChannelValueText(record, channel);
    if (c.AlarmeValide)
        look.tooltip = (look.tooltip + QStringLiteral(" - ") + AlarmStateText(record, c.EtatCourant)).trimmed();
    // What is odd about the recorder, under the channel's own words (rich
    // text, which a tooltip wraps).
    if (const QStringList notes = RecorderNotes(record); !notes.isEmpty()) {
        QString rich = QStringLiteral("<p>") + look.tooltip.toHtmlEscaped() + QStringLiteral("</p>");
        for (const QString& note : notes)
            rich += QStringLiteral("<p>") + note.toHtmlEscaped() + QStringLiteral("</p>");
        look.tooltip = rich;
    }
    const int state = c.EtatCourant;
    // State zero is never red and a fault state is always red. Any other state flips against
    // wasRed, so calling this on each refresh makes the panel blink.
    if (IsCodeZero(record, state))
        look.red = false;
    else if (IsFaultStateCode(record, state))
        look.red = true;
    else
        look.red = !wasRed;
    return look;
}

QString SynoHoverText(const LoggerRecord& record, int channel)
{
    QString text = LoggerDisplayName(record, true);
    // What is odd about the recorder, in a few words beside its name, where
    // the line never cuts it off.
    if (const QStringList notes = RecorderShortNotes(record); !notes.isEmpty())
        text += QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + QLatin1Char(')');
    // The separator is added whenever there is a name, even when the channel is invalid.
    if (!text.isEmpty())
        text += QStringLiteral(" - ");
    if (record.Voies.valid(channel))
        text += ChannelAlarmSummary(record, record.Voies(channel));
    return text;
}

std::array<syno_event_line, kSynoEventLines> SynoEventLines(const QList<syno_event>& events, int first,
                                                            const syno_live_source& live)
{
    std::array<syno_event_line, kSynoEventLines> lines;
    std::size_t next = 0;
    // first is 1-based, and values below 1 start at the first entry. Empty entries and slots
    // without a record are skipped without using a line, and unused lines stay default.
    for (auto i = static_cast<qsizetype>(std::max(first, 1)) - 1; i < events.size() && next < lines.size(); ++i) {
        const syno_event& e = events[i];
        const LoggerRecord* r = live.recorder(e.slot);
        if (e.slot == 0 || !r)
            continue;
        lines[next].text = ChannelModuleText(*r, e.event) + QStringLiteral(" - ") + LoggerShownName(*r, true, e.slot);
        lines[next].red = ChannelCodeFlag(*r, e.event) == 255;
        ++next;
    }
    return lines;
}

int SynoScrollMaximum(int eventCount)
{
    // With kSynoEventLines + 3 events this gives 4; with kSynoEventLines or fewer events it gives
    // 1 + kSynoEventLines.
    return 1 + (eventCount > kSynoEventLines ? eventCount - kSynoEventLines : kSynoEventLines);
}

QPoint SynoPanelPlace(QPoint clickPixels)
{
    // The click is converted to twips and shifted by half the panel size so the panel is centred
    // on the click.
    const int hw = roundHalfEven(kTwipsPerPixel * kSynoPanelWidth / 2.0);
    const int hh = roundHalfEven(kTwipsPerPixel * kSynoPanelHeight / 2.0);
    return {clickPixels.x() * kTwipsPerPixel - hw, clickPixels.y() * kTwipsPerPixel - hh};
}

int CountFreePanels(const SynoPage& page)
{
    int n = 0;
    for (const SynoPanel& p : page.panels)
        n += p.visible ? 0 : 1;
    return n;
}

int FirstFreePanel(const SynoPage& page)
{
    // Panels are numbered from 1, but the result is 0-based; it is -1 when every panel is visible.
    for (int k = 1; k <= kSynoPanelCount; ++k)
        if (!page.panels(k).visible)
            return k - 1;
    return -1;
}

} // namespace tessaly

namespace tessaly {

QStringList SynoDeviceEntries(const syno_live_source& live, const std::function<DeviceRecord(std::uint8_t)>& device)
{
    QStringList out;
    for (int slot = 1; slot <= kMaxLoggers; ++slot) {
        const LoggerRecord* r = live.recorder(slot);
        // A missing record or a free slot still gets a "-" entry, keeping one entry per slot.
        if (!r || r->IdSlave == kFreeSlot) {
            out << QStringLiteral("-");
            continue;
        }
        const DeviceRecord d = device ? device(r->IdSlave) : FindDevice(r->IdSlave);
        QString text = ModelName(ModelTypeFromCode(d.Model));
        // Interface types 1 and 255 show the COM port and 2 and 3 show the IP address; any other
        // type shows only the MODBUS address.
        if (d.IfType == 1 || d.IfType == 255)
            text += QStringLiteral(" - COM %1").arg(d.ComPort);
        else if (d.IfType == 2 || d.IfType == 3)
            text += QStringLiteral(" - IP : %1").arg(d.IpAddress);
        text += QStringLiteral(" - ADR %1").arg(d.ModbusAddress);
        out << text;
    }
    return out;
}

QStringList SynoChannelEntries(const syno_live_source& live, int slot)
{
    QStringList out;
    const LoggerRecord* r = live.recorder(slot);
    if (!r)
        return out;
    // At most kMaxChannels entries; invalid channels show "-" so each entry stays at its channel's
    // position.
    for (int c = 1; c <= std::min<int>(r->NbVoies, kMaxChannels); ++c)
        out << (r->Voies(c).Valide ? r->Voies(c).Nom : QStringLiteral("-"));
    return out;
}

} // namespace tessaly

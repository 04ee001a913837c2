/*
 * Computes each refresh's tray_view from the recorder records: the alarm total, the alert kind,
 * the icon to show and the tip. tray_controller keeps the last view so that TrayState can
 * alternate the icon from the kind shown before; TrayAlertText turns the alert into one line for
 * desktops without a tray.
 */
#include "main_window/tray_state.h"

#include "core/Global_Texts.h"

namespace tessaly {

int AlarmTotal(const one_based<LoggerRecord, kMaxLoggers>& loggers)
{
    int total = 0;
    for (const LoggerRecord& r : loggers) {
        // Unconfigured slots are skipped, whatever their channel data.
        if (r.IdSlave == 255)
            continue;
        // The channel count is capped at kMaxChannels, so a larger NbVoies reads no more channels
        // than exist.
        const int channels = std::min<int>(r.NbVoies, kMaxChannels);
        for (int c = 1; c <= channels; ++c) {
            const ChannelRecord& ch = r.Voies(c);
            if (ch.Valide && ch.AlarmeValide)
                total += ch.EtatCourant;
        }
    }
    return total;
}

tray_view TrayState(
    const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk, tray_icon_kind shownBefore, const QString& title)
{
    tray_view v;
    v.alarmTotal = AlarmTotal(loggers);
    const bool alarms = v.alarmTotal > 0;
    // An alarm wins over a lost link.
    v.alert = alarms ? tray_icon_kind::alarm : (commOk ? tray_icon_kind::program : tray_icon_kind::link_lost);
    if (v.alert == tray_icon_kind::program)
        v.shown = tray_icon_kind::program;
    else
        v.shown = shownBefore == tray_icon_kind::program ? v.alert : tray_icon_kind::program;
    const QChar nl = QLatin1Char('\n');
    // Cut to kTrayTipLength characters, so a long title can push the lines after it out of the
    // tip.
    v.tip = (title + nl + ResText(alarms ? 1560 : 1561) + nl + ResText(commOk ? 1559 : 1558)).left(kTrayTipLength);
    return v;
}

QString TrayAlertText(const tray_view& view)
{
    switch (view.alert) {
    case tray_icon_kind::alarm:
        return ResText(1560);
    case tray_icon_kind::link_lost:
        return ResText(1558);
    case tray_icon_kind::program:
        break;
    }
    return QString();
}

tray_controller::tray_controller(QString title) : m_title(std::move(title))
{
    // Until the first refresh the tip is the title alone and the shown icon is the program's.
    m_view.tip = m_title.left(kTrayTipLength);
}

const tray_view& tray_controller::refresh(const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk)
{
    m_view = TrayState(loggers, commOk, m_view.shown, m_title);
    return m_view;
}

} // namespace tessaly

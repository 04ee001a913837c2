#pragma once
#include "core/one_based.h"
#include "core/records.h"

#include <QString>

// The tray icon's state, computed once a second from the recorder records:
// the alarm total, the icon to show next (blinking between the program icon
// and the alert icon) and the three-line tip.
namespace tessaly {

enum class tray_icon_kind { program, alarm, link_lost };

struct tray_view {
    int alarmTotal = 0;
    // The alert of the moment: alarm before link lost; program for none.
    tray_icon_kind alert = tray_icon_kind::program;
    // The icon to show now.
    tray_icon_kind shown = tray_icon_kind::program;
    // Title, alarm line, communication line; at most kTrayTipLength characters.
    QString tip;
    bool operator==(const tray_view&) const = default;
};

inline constexpr int kTrayTipLength = 63;

// The alarm states of the valid, alarm-enabled channels 1..NbVoies of the
// configured slots (IdSlave not 255), added up.
int AlarmTotal(const one_based<LoggerRecord, kMaxLoggers>& loggers);

// One refresh: shownBefore is the icon shown until now. With an alert the
// icon alternates between the program icon and the alert icon.
tray_view TrayState(
    const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk, tray_icon_kind shownBefore, const QString& title);

// The alert as one line for the window title and status line where the
// desktop has no tray; empty without an alert.
QString TrayAlertText(const tray_view& view);

// Keeps the icon shown between refreshes.
class tray_controller {
public:
    // Starts from the program icon with the title as tip.
    explicit tray_controller(QString title);
    const tray_view& refresh(const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk);
    const tray_view& view() const { return m_view; }
    const QString& title() const { return m_title; }

private:
    QString m_title;
    tray_view m_view;
};

} // namespace tessaly

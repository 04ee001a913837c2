#pragma once
#include "main_window/tray_state.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>

class QLabel;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;

namespace tessaly {

// The program's icons, drawn once: the program icon, the alarm icon and the
// lost-link icon.
const QIcon& TrayIcon(tray_icon_kind kind);
// How many icons were made since the program started (three at most).
int TrayIconsMade();

// The window part of the tray: the desktop's tray icon with its tip and
// pop-up menu where the desktop has a tray; where it has none, the alarm
// state shows in the window's title and in the status line instead.
class tray_icon : public QObject {
    Q_OBJECT
public:
    tray_icon(QMainWindow& window, QMenu* menu, QLabel* statusLabel, QString title);
    ~tray_icon() override;

    // True when the desktop has a tray.
    static bool desktop_has_tray();
    // Shows the icon with the program icon and the title as tip.
    void add();
    // One refresh: the icon and tip from the records (the blink).
    void refresh(const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk);
    // Takes the icon off the tray; also done when this object goes.
    void remove();

    bool shown() const;
    const tray_view& view() const { return m_controller.view(); }
    QSystemTrayIcon* system_icon() const { return m_icon; }

signals:
    // The icon was clicked while the main window was hidden.
    void restoreRequested();

private:
    QMainWindow& m_window;
    QPointer<QLabel> m_status;
    tray_controller m_controller;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace tessaly

/*
 * Draws the program's three tray icons in code and wraps the desktop's tray icon for the main
 * window. TrayIcon makes each icon on its first request and hands out a reference to a
 * function-local static, counting the makes for TrayIconsMade. tray_icon holds a QSystemTrayIcon
 * only when the desktop reports a tray; every method checks m_icon, and without one refresh writes
 * the tray_controller's alert into the window title and status label. add shows the icon; each
 * refresh then sets the alternating icon and the tip.
 */
#include "main_window/tray_icon.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace tessaly {

namespace {

// A function-local static counter, raised by each call of make.
int& iconsMade()
{
    static int n = 0;
    return n;
}

QPixmap drawn(tray_icon_kind kind, int size)
{
    QPixmap pm(size, size);
    // Transparent so that only the drawn shape shows in the tray.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QFont f = p.font();
    f.setBold(true);
    // The "!" glyph at 70 % of the size: 16 px gives 11 px (11.2 rounded).
    f.setPixelSize(qRound(s * 0.7));
    p.setFont(f);
    switch (kind) {
    case tray_icon_kind::program: {
        // A recorder's curve on the program's green.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0xC0, 0));
        // The half-pixel inset keeps the antialiased edge inside the pixmap.
        p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
        // At least 1.5 px wide; a 48 px icon gets 4 px.
        QPen pen(Qt::white, std::max(1.5, s / 12));
        p.setPen(pen);
        // Points as fractions of the size, so every size draws the same curve.
        const QPointF pts[] = {{s * 0.12, s * 0.70}, {s * 0.35, s * 0.40}, {s * 0.55, s * 0.60}, {s * 0.88, s * 0.22}};
        p.drawPolyline(pts, 4);
        break;
    }
    case tray_icon_kind::alarm:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD0, 0x10, 0x10));
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("!"));
        break;
    case tray_icon_kind::link_lost: {
        QPainterPath tri;
        tri.moveTo(s / 2, 0.5);
        tri.lineTo(s - 0.5, s - 0.5);
        tri.lineTo(0.5, s - 0.5);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF0, 0xB0, 0x00));
        p.drawPath(tri);
        p.setPen(Qt::black);
        // The text box starts 15 % down, lowering the "!" into the triangle's wider part.
        p.drawText(QRectF(0, s * 0.15, s, s * 0.85), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    }
    return pm;
}

QIcon make(tray_icon_kind kind)
{
    ++iconsMade();
    QIcon icon;
    // Five sizes in one QIcon, from which Qt picks per tray size.
    for (int size : {16, 22, 24, 32, 48})
        icon.addPixmap(drawn(kind, size));
    return icon;
}

} // namespace

const QIcon& TrayIcon(tray_icon_kind kind)
{
    // Each made when first shown: a start needs the program's alone.
    switch (kind) {
    case tray_icon_kind::alarm: {
        static const QIcon alarm = make(tray_icon_kind::alarm);
        return alarm;
    }
    case tray_icon_kind::link_lost: {
        static const QIcon lost = make(tray_icon_kind::link_lost);
        return lost;
    }
    case tray_icon_kind::program:
        break;
    }
    static const QIcon program = make(tray_icon_kind::program);
    return program;
}

int TrayIconsMade()
{
    return iconsMade();
}

tray_icon::tray_icon(QMainWindow& window, QMenu* menu, QLabel* statusLabel, QString title)
    : QObject(&window), m_window(window), m_status(statusLabel), m_controller(std::move(title))
{
    // No tray: m_icon stays null and the stored window, label and controller serve the title
    // fallback in refresh.
    if (!desktop_has_tray())
        return;
    // Parented to this object, so it also goes with it; remove deletes it earlier.
    m_icon = new QSystemTrayIcon(TrayIcon(tray_icon_kind::program), this);
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Context is the pop-up menu's click; any other activation asks for a restore only while
        // the window is hidden.
        if (reason != QSystemTrayIcon::Context && !m_window.isVisible())
            emit restoreRequested();
    });
}

tray_icon::~tray_icon()
{
    remove();
}

bool tray_icon::desktop_has_tray()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void tray_icon::add()
{
    if (!m_icon)
        return;
    m_icon->setIcon(TrayIcon(tray_icon_kind::program));
    m_icon->setToolTip(m_controller.view().tip);
    m_icon->show();
}

void tray_icon::refresh(const one_based<LoggerRecord, kMaxLoggers>& loggers, bool commOk)
{
    // The controller is refreshed even without a tray so that its state follows every call.
    const tray_view& v = m_controller.refresh(loggers, commOk);
    if (m_icon) {
        m_icon->setIcon(TrayIcon(v.shown));
        m_icon->setToolTip(v.tip);
        return;
    }
    // No tray: the alert, steady, in the title and the status line.
    const QString alert = TrayAlertText(v);
    // With an alert the title becomes the title, " - " and the alert text; without one, the title
    // alone.
    m_window.setWindowTitle(
        alert.isEmpty() ? m_controller.title() : m_controller.title() + QStringLiteral(" - ") + alert);
    if (m_status)
        m_status->setText(alert);
}

void tray_icon::remove()
{
    if (!m_icon)
        return;
    m_icon->hide();
    // Nulled after delete so the destructor's second remove does nothing.
    delete m_icon;
    m_icon = nullptr;
}

bool tray_icon::shown() const
{
    return m_icon && m_icon->isVisible();
}

} // namespace tessaly

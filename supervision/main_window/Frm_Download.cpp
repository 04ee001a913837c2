#include "main_window/Frm_Download.h"

#include "main_window/Form_Style.h"
#include "platform/clock.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {
// The bar's width: the window is 4680 twips wide, at 15 twips a pixel.
constexpr int kBarWidth = 265;
// Beside its title, a window manager's title bar holds the window's icon,
// its buttons and margins.
constexpr int kTitleBarRoom = 120;
} // namespace

Frm_Download::Frm_Download(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Téléchargement"));
    setModal(false);
    // Nothing to type in it: it never takes the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // The percentage, the bar and the remaining-time line one below the
    // other, as tall as the font makes them: the window fits them closely
    // and grows by one line when the remaining time is shown.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 10);
    layout->setSpacing(6);
    Lbl_Taux_Telechargement = new QLabel(QStringLiteral("0 %"), this);
    Lbl_Taux_Telechargement->setAlignment(Qt::AlignCenter);
    QFont bold = Lbl_Taux_Telechargement->font();
    bold.setBold(true);
    Lbl_Taux_Telechargement->setFont(bold);
    layout->addWidget(Lbl_Taux_Telechargement);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setMinimumWidth(kBarWidth);
    // The bar keeps its room while hidden, so the window does not jump.
    QSizePolicy keep = ProgressBar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar->setSizePolicy(keep);
    layout->addWidget(ProgressBar);
    Lbl_Tps_Restant = new QLabel(this);
    Lbl_Tps_Restant->setAlignment(Qt::AlignCenter);
    layout->addWidget(Lbl_Tps_Restant);
    Lbl_Tps_Restant->hide();
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Frm_Download::Load()
{
    if (m_loaded)
        return;
    ApplyFormStyle(this, false);
    progress_load(m_state, platform::app_clock().now());
    ProgressBar->setValue(0);
    // A new run shows its bar unless its caller hides it (a download's
    // phase does so after loading): one that ended hidden leaves no gap.
    ProgressBar->setVisible(true);
    Lbl_Taux_Telechargement->setText(QStringLiteral("0 %"));
    Lbl_Tps_Restant->clear();
    setLineShown(false);
    m_loaded = true;
    show();
    repaint();
}

void Frm_Download::Unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    hide();
}

void Frm_Download::setLineShown(bool shown)
{
    Lbl_Tps_Restant->setVisible(shown);
}

void Frm_Download::Affiche_Progress_Bar(bool visible)
{
    Load();
    ProgressBar->setVisible(visible);
    ProgressBar->repaint();
}

void Frm_Download::setCaptionText(const QString& caption)
{
    // The title first: a window this loads shows with it.
    setWindowTitle(caption);
    fitTitle(caption);
    Load();
}

void Frm_Download::fitTitle(const QString& caption)
{
    // Window managers write the title in a bold face of the desktop's font
    // and cut one too long for the bar in its middle: the window is as wide
    // as its whole title needs (within its screen), never narrower than the
    // bar's own width.
    QFont bold = font();
    bold.setBold(true);
    const QMargins m = layout()->contentsMargins();
    int bar = std::max(kBarWidth, QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarRoom - m.left() - m.right());
    const QScreen* s = screen();
    if (s)
        bar = std::min(bar, s->availableGeometry().width() - m.left() - m.right() - 2 * kTitleBarRoom);
    const int before = width();
    ProgressBar->setMinimumWidth(std::max(kBarWidth, bar));
    // Qt centres a dialog over its owner as it shows it. One already shown
    // (the title of a run's next phase) changes width about its centre and
    // stays inside its screen.
    if (!isVisible() || !s)
        return;
    layout()->activate();
    const QRect room = s->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveLeft(frame.left() - (width() - before) / 2);
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

void Frm_Download::Progress_Bar_Value(float& value)
{
    Load();
    const progress_update u = progress_report(m_state, value, platform::app_clock().now());
    if (u.repaint) {
        setLineShown(u.lineVisible);
        if (u.remaining)
            Lbl_Tps_Restant->setText(*u.remaining);
        ProgressBar->setValue(u.barValue);
        if (isVisible()) {
            Lbl_Taux_Telechargement->setText(u.percentText);
            Lbl_Taux_Telechargement->repaint();
        }
    }
    raise();
}

void Frm_Download::set_caption(const QString& caption)
{
    // An empty caption: the work that reported has ended.
    if (caption.isEmpty())
        Unload();
    else
        setCaptionText(caption);
}

void Frm_Download::set_percent(float percent)
{
    Progress_Bar_Value(percent);
}

} // namespace tessaly

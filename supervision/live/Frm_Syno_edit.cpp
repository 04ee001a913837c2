// Page editing of the synoptic window (edit mode only).
#include "live/Dlg_Choice_Ch_Name.h"
#include "live/Frm_Syno.h"
#include "live/syno_view.h"

#include "core/Global_Texts.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>

namespace tessaly {

namespace {
// Panel places are kept as 16-bit twips in the page table, so a value outside -32768..32767 is
// pinned to the nearest end instead of wrapping; for example, 40000 becomes 32767.
std::int16_t clampTwips(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}
} // namespace

// Both the area and the picture get the cursor, because the pointer can be over either one while a
// place is being chosen.
void Frm_Syno::set_cursor_mode(bool cross)
{
    const Qt::CursorShape shape = cross ? Qt::CrossCursor : Qt::ArrowCursor;
    Area->setCursor(shape);
    Background_Image->setCursor(shape);
}

// Ends a pending move or add. click_area calls it after every click and Escape calls it too, so a
// later click places nothing.
void Frm_Syno::cancel_pending()
{
    MovingPanel = false;
    AddingPanel = false;
    set_cursor_mode(false);
}

// An index outside 0..kSynoPanelCount-1 moves no label, but the page is still stored from all
// labels. The clamped twips go into properties so that StorePagePanels reads back the same values
// that were placed, not pixels converted back.
void Frm_Syno::PlacePanel(int index, int left, int top)
{
    if (index >= 0 && index < kSynoPanelCount) {
        QLabel* l = PV[static_cast<std::size_t>(index)];
        l->setProperty("left_twips", int(clampTwips(left)));
        l->setProperty("top_twips", int(clampTwips(top)));
        l->move(TwipsToPixels(clampTwips(left)), TwipsToPixels(clampTwips(top)));
        l->show();
        l->raise();
    }
    StorePagePanels();
}

// Copies every label into the current page: panel k (1-based) comes from PV[k-1]. Visibility is
// taken relative to Area, so the stored state follows the page's own show/hide even when the
// window is hidden. The recorder number is not written here; click_area sets it.
void Frm_Syno::StorePagePanels()
{
    SynoPage& page = m_pages(CurPage);
    for (int k = 1; k <= kSynoPanelCount; ++k) {
        const QLabel* l = PV[static_cast<std::size_t>(k - 1)];
        SynoPanel& p = page.panels(k);
        p.top = clampTwips(l->property("top_twips").toInt());
        p.left = clampTwips(l->property("left_twips").toInt());
        p.channel = static_cast<std::uint8_t>(l->property("channel").toInt());
        p.visible = l->isVisibleTo(Area);
    }
}

// Does nothing outside edit mode. A pending move and a pending add are each handled, then
// cancel_pending clears both flags whatever the outcome. SynoPanelPlace turns the pixel point into
// the place handed to PlacePanel.
void Frm_Syno::click_area(QPoint at)
{
    if (!m_editMode)
        return;
    const QPoint place = SynoPanelPlace(at);
    if (MovingPanel) {
        PlacePanel(SelectedPanel, place.x(), place.y());
        Lbl_Info->clear();
    }
    if (AddingPanel) {
        // The choice is asked before the pending state ends, so that a
        // second click meanwhile places nothing twice.
        AddingPanel = false;
        // A scripted chooser replaces the channel dialog when one is set.
        const auto choice = m_chooseChannel ? m_chooseChannel(this) : ChooseSynoChannel(this, m_live);
        const int i = FirstFreePanel(m_pages(CurPage));
        // Slot and channel must both be at least 1 and the page needs a free panel; FirstFreePanel
        // gives a 0-based index, and a negative one means none is free.
        if (choice && choice->second >= 1 && choice->first >= 1 && i >= 0) {
            ClearPanel(i);
            PlacePanel(i, place.x(), place.y());
            // PlacePanel has already stored the page with the label's previous channel property,
            // so the property and the panel are set here and stored again to keep the label and
            // the table in agreement.
            PV[static_cast<std::size_t>(i)]->setProperty("channel", choice->second);
            SynoPanel& p = m_pages(CurPage).panels(i + 1);
            p.channel = static_cast<std::uint8_t>(choice->second);
            p.recorder = static_cast<std::uint8_t>(choice->first);
            StorePagePanels();
            show_page_panels();
        }
        Lbl_Info->clear();
    }
    cancel_pending();
}

void Frm_Syno::keyPressEvent(QKeyEvent* event)
{
    // Escape only cancels while a move or add is pending; otherwise the key goes on to
    // QMainWindow.
    if (event->key() == Qt::Key_Escape && (MovingPanel || AddingPanel)) {
        cancel_pending();
        Lbl_Info->clear();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Frm_Syno::new_panel()
{
    if (!m_editMode)
        return;
    // Adding waits for the next click on the area, handled by click_area. Starting an add cancels
    // a pending move, and a full page gets a message instead.
    if (CountFreePanels(m_pages(CurPage)) > 0) {
        AddingPanel = true;
        MovingPanel = false;
        Lbl_Info->setText(ResText(1826));
        set_cursor_mode(true);
    } else {
        platform::prompt().message(ResText(1827), ResText(1800));
    }
}

void Frm_Syno::move_panel()
{
    // SelectedPanel is 0-based; an out-of-range selection leaves nothing pending.
    if (!m_editMode || SelectedPanel < 0 || SelectedPanel >= kSynoPanelCount)
        return;
    Lbl_Info->setText(ResText(1825));
    MovingPanel = true;
    AddingPanel = false;
    set_cursor_mode(true);
}

void Frm_Syno::remove_panel()
{
    if (!m_editMode)
        return;
    const auto answer = platform::prompt().message(ResText(1824), ResText(1813), platform::prompt_icon::Question,
                                                   platform::prompt_buttons::YesNo);
    // The label is hidden before StorePagePanels so its panel is stored as not visible, and only
    // then is the label reset by ClearPanel.
    if (answer == platform::prompt_answer::Yes && SelectedPanel >= 0 && SelectedPanel < kSynoPanelCount) {
        PV[static_cast<std::size_t>(SelectedPanel)]->hide();
        StorePagePanels();
        ClearPanel(SelectedPanel);
    }
}

void Frm_Syno::add_page()
{
    if (!m_editMode)
        return;
    // FirstFreeSynoPage gives a 1-based page number, below 1 when every page is in use.
    const int p = FirstFreeSynoPage(m_pages);
    if (p >= 1) {
        m_pages(p).visible = true;
        ShowSynoPage(p);
    } else {
        platform::prompt().message(ResText(1814), ResText(1800), platform::prompt_icon::Information);
    }
}

void Frm_Syno::delete_page()
{
    if (!m_editMode)
        return;
    const auto answer = platform::prompt().message(ResText(1812), ResText(1800), platform::prompt_icon::Question,
                                                   platform::prompt_buttons::YesNo);
    if (answer != platform::prompt_answer::Yes)
        return;
    // The current page is emptied first, so SynoNavigation looks for the page in use before it.
    // With none found, page 1 is shown, even when page 1 was the page just deleted.
    const int deleted = CurPage;
    ClearSynoPage(m_pages(deleted));
    // Back to the page in use before it, page 1 when none is.
    const syno_navigation nav = SynoNavigation(m_pages, deleted);
    ShowSynoPage(nav.previous > 0 ? nav.previous : 1);
}

void Frm_Syno::change_back_color()
{
    if (!m_editMode)
        return;
    const QColor start = back_color();
    // An invalid colour from the dialog means it was cancelled, and nothing changes. The chosen
    // colour is kept as decimal BGR in the page, and the page is redrawn with it.
    const auto chosen = m_chooseColor ? m_chooseColor(this, start)
                                      : [&]() -> std::optional<QColor> {
                                            const QColor c = QColorDialog::getColor(start, this, ResText(1811));
                                            return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
                                        }();
    if (!chosen)
        return;
    m_pages(CurPage).backColor = SynoBgr(*chosen);
    ShowSynoPage(CurPage);
}

QColor Frm_Syno::back_color() const
{
    return SynoColor(m_pages(CurPage).backColor);
}

void Frm_Syno::load_picture()
{
    if (!m_editMode)
        return;
    // Only .bmp files are offered, starting in the "syno" folder under the program root. The path
    // is stored as chosen, and a cancelled or empty choice changes nothing.
    const QString folder = platform::rootPath(QStringLiteral("syno"));
    const auto file = platform::prompt().choose_open_file(ResText(1815), folder,
                                                          ResText(1816) + QStringLiteral("(*.bmp)"));
    if (!file || file->isEmpty())
        return;
    m_pages(CurPage).imagePath = *file;
    ShowSynoPage(CurPage);
}

bool Frm_Syno::save()
{
    if (!m_editMode)
        return false;
    // repaint() draws the info text at once, because the save runs before control returns to the
    // event loop. Outside edit mode nothing is written and false is returned.
    setCursor(Qt::WaitCursor);
    Lbl_Info->setText(ResText(1817));
    Lbl_Info->repaint();
    QString why;
    const bool ok = SaveSynoDef(m_definition, m_pages, &why);
    unsetCursor();
    Lbl_Info->clear();
    // The message names the definition file and the reason given by SaveSynoDef.
    if (!ok)
        platform::prompt().message(QStringLiteral("%1\n%2").arg(m_definition, why), ResText(1822),
                                   platform::prompt_icon::Critical);
    return ok;
}

} // namespace tessaly

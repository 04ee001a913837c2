#pragma once
#include <QMargins>
#include <QRect>
#include <Qt>

class QScrollArea;
class QWidget;

// Owners of the secondary windows: a window opens over or beside the window it
// belongs to, inside the available area of the screen that shows that owner,
// and the window manager keeps it above that owner.
namespace tessaly::platform {

// The window a new dialog or message belongs to: the modal dialog in front,
// else the active window of the program, else fallback.
QWidget* current_owner(QWidget* fallback);

// The flags of a secondary window that must never stand behind its owner (a
// window that holds supervision's pause): the window manager keeps it above
// that owner whatever activates the owner (a dialog's kind, which tells it
// whom the window belongs to), with the title bar buttons of a plain window.
inline constexpr Qt::WindowFlags kAboveOwnerFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
    | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// A window that takes its owner's commands while it is open (the firmware
// update, as the live table and the synoptic do): the stacking of the alarm
// pop-ups keeps it in front of its owner and gives it the keyboard back when
// the owner is clicked.
void set_blocks_owner(QWidget* window);
bool blocks_owner(const QWidget* window);

enum class placement {
    over,   // centred over the owner
    beside  // left of the owner when there is room, else right, else over its far (right) side
};

// The one placement rule, in screen pixels. owner: the owner's frame; frame:
// the window's frame size (decorations included); room: the available area of
// the screen showing the owner (its own left and top edges, panels excluded).
// The result is the window's frame: inside room, its size cut to room when
// larger. Beside, the window stands `gap` pixels from the owner, centred on it
// vertically; without room on either side it stands over the owner's right
// part, `gap` in from its right edge and `gap` below its first `ownerTop`
// pixels (its title bar and menu bar), so that those and the left of its
// content (a graph's value axis) stay in sight.
QRect placed_frame(const QRect& owner, const QSize& frame, const QRect& room, placement how, int gap = 20,
                   int ownerTop = 0);

// The window's decorations: measured once it is shown, else those of its
// owner (the same window manager draws both), else none.
QMargins frame_margins(const QWidget* window, const QWidget* owner);

// The height of the owner's frame that a window beside it never covers: its
// decorations and, for a main window, its menu bar.
int owner_top(const QWidget* owner);

// Places a top-level window with a parent by placed_frame on its owner's
// screen, resized to fit that screen when larger. Plain windows (Qt::Window,
// Qt::Tool) call it before their first show (and again when brought back);
// dialogs are centred over their owner by Qt itself.
void place_over_owner(QWidget* window);
void place_beside_owner(QWidget* window);

// Places such a window by the rule and shows it in front of its owner. While
// the owner is shown but not yet on the screen (the window manager has not
// framed and placed it: a window opened during the owner's own start), the
// window waits for that and is then placed from the owner's real frame, so
// the first window stands where every later one does.
void show_over_owner(QWidget* window);
void show_beside_owner(QWidget* window);
// Shows such a window with its frame's top-left corner at `at` (a place the
// user chose before), kept inside the available area of the owner's screen;
// it waits for the owner as show_beside_owner does.
void show_at(QWidget* window, const QPoint& at);

// A main window takes no command while a window over it holds it (the live
// table, the synoptic): its menu bar and central area are off until every
// holder has let go (by this call, or by going). Answers whether the main
// window takes commands after the call.
bool hold_owner_input(QWidget* owner, const QObject* holder, bool held);

// A scroll area around content for a window that may be taller or wider than
// a screen: it asks for the content's whole size, so the window opens at that
// size where the screen has room, and scrolls once the placement cuts it to
// the screen.
QScrollArea* scroll_to_fit(QWidget* content, QWidget* parent);

} // namespace tessaly::platform

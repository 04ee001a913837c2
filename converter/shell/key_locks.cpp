#include "shell/key_locks.h"

#include <QGuiApplication>

// The X11 headers come last: their macros (None, Bool, Status...) clash with Qt's names.
#include <X11/XKBlib.h>

namespace tabulon {

namespace {

// One indicator by its name (their positions differ from keymap to keymap).
std::optional<bool> indicator(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return std::nullopt;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != False;
}

} // namespace

KeyLocks ReadKeyLocks()
{
    const auto* app = qGuiApp;
    const auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return {};
    return {indicator(display, "Caps Lock"), indicator(display, "Num Lock"), indicator(display, "Scroll Lock")};
}

} // namespace tabulon

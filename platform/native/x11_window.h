#pragma once

#include <QMargins>

#include <optional>

class QWindow;

// The few X11 window properties Qt does not keep up to date itself. Every
// call does nothing (or returns nothing) when the game does not run on X11.
namespace x11 {

bool available();

// Asks the window manager, as a pager would, to put a mapped window into the
// always-on-top state (again), or to take it out of it.
void requestAbove(QWindow *window, bool above = true);

// Asks the window manager, as an application does, to activate a mapped
// window in answer to the player's input at timestamp (X server time),
// active being the window that has the focus now.
void requestActivation(QWindow *window, unsigned long timestamp, QWindow *active);

// Whether the window manager lists the state atom (e.g. "_NET_WM_STATE_ABOVE")
// in the window's _NET_WM_STATE.
bool hasState(QWindow *window, const char *state);

// Caption buttons and functions through the Motif hints, which the window
// managers read when the window is mapped.
struct Functions {
    bool resize = false;
    bool minimise = false;
    bool maximise = false;
    bool close = false;
};
void setMotifHints(QWindow *window, const Functions &functions);

// The frame the window manager put around the window, from
// _NET_FRAME_EXTENTS; nothing when the window manager does not say.
std::optional<QMargins> frameExtents(QWindow *window);

// Whether the server gives the keyboard to no window at all: focus None, or
// PointerRoot, where no window manager or client has put it on a window.
bool keyboardFocusNowhere();
// Whether the server gives the keyboard to the window itself.
bool hasKeyboardFocus(QWindow *window);

// Unmaps the window and maps it again straight away, Qt none the wiser: the
// window manager treats it as a new window, and gives it the focus if it
// gives new windows the focus.
void remap(QWindow *window);

} // namespace x11

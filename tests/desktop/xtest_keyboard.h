#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Sends raw key codes to the X server as a physical keyboard does, through
// a connection of its own on a thread of its own: the pauses between the
// steps are real time while the caller's event loop keeps running. Kept
// apart from Qt code, since the X headers define names Qt uses.
class XTestKeyboard {
public:
    struct Step {
        int code; // X key code
        bool down;
        int pauseMs; // after this step
    };

    XTestKeyboard();
    ~XTestKeyboard();
    bool ok() const { return display_ != nullptr; }

    // Starts playing steps once the previous ones have been played.
    void play(std::vector<Step> steps);
    bool done() const { return done_; }
    // A left click at x, y on the screen, as a mouse makes it (the window
    // manager sees it too); returns once the server has taken it.
    void click(int x, int y);
    // Asks the window manager to activate window, as a pager or taskbar
    // does, and gives it the keyboard focus.
    void activate(unsigned long window);
    // The window that has the keyboard focus on the server now.
    unsigned long focus();
    // The top-level window the window manager lists for the process pid,
    // on the display the program runs on; 0 while there is none.
    unsigned long windowOfProcess(long long pid);
    // Whether the program owning window has answered a _NET_WM_PING within
    // timeoutMs. A program answers in turn with its other events, so by
    // then it has taken in every click and key sent before: the next click
    // cannot reach it in the same batch as an earlier one.
    bool pinged(unsigned long window, int timeoutMs);

private:
    void *display_ = nullptr;
    void *ownDisplay_ = nullptr; // the display the program runs on, for the pings
    long ping_ = 0;
    std::thread thread_;
    std::atomic<bool> done_{true};
};

#include "xtest_keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>

XTestKeyboard::XTestKeyboard()
{
    // Where a compositor reads its seat from another X server, the keys go
    // there, as from the keyboard the compositor listens to.
    Display *display = XOpenDisplay(std::getenv("TILVANE_SEAT_DISPLAY"));
    int event = 0, error = 0, major = 0, minor = 0;
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    display_ = display;
}

XTestKeyboard::~XTestKeyboard()
{
    if (thread_.joinable())
        thread_.join();
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
}

void XTestKeyboard::activate(unsigned long window)
{
    if (thread_.joinable())
        thread_.join();
    auto *display = static_cast<Display *>(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // source: a pager
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // And the keyboard focus outright, should the window manager still
    // decline.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
}

unsigned long XTestKeyboard::focus()
{
    if (thread_.joinable())
        thread_.join();
    Window window = 0;
    int revertTo = 0;
    XGetInputFocus(static_cast<Display *>(display_), &window, &revertTo);
    return window;
}

void XTestKeyboard::click(int x, int y)
{
    if (thread_.joinable())
        thread_.join();
    auto *display = static_cast<Display *>(display_);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XTestKeyboard::play(std::vector<Step> steps)
{
    if (thread_.joinable())
        thread_.join();
    done_ = false;
    thread_ = std::thread([this, steps = std::move(steps)] {
        auto *display = static_cast<Display *>(display_);
        for (const Step &step : steps) {
            XTestFakeKeyEvent(display, unsigned(step.code), step.down ? True : False, CurrentTime);
            // Wait until the server has taken the event, so the pause that
            // follows is the time the key really stays down or up.
            XSync(display, False);
            if (step.pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
        }
        done_ = true;
    });
}

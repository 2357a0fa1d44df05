/*
 * Acts on the X server as a user's keyboard and mouse would, through XTest, and asks the window
 * manager about windows. display_ carries the injected input and the focus queries; ownDisplay_,
 * opened on the default display the first time it is needed, carries the process lookup and the
 * pings. play runs its steps on a thread over display_, so each method that uses display_ first
 * joins that thread and never shares the connection with it. Calls that use display_ need ok() to
 * be true.
 */
#include "xtest_keyboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

XTestKeyboard::XTestKeyboard()
{
    // Where a compositor reads its seat from another X server, the keys go
    // there, as from the keyboard the compositor listens to.
    Display *display = XOpenDisplay(std::getenv("TILVANE_SEAT_DISPLAY"));
    int event = 0, error = 0, major = 0, minor = 0;
    // A display without XTest is closed and kept as none, so ok() reports false.
    if (display && !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        display = nullptr;
    }
    display_ = display;
}

XTestKeyboard::~XTestKeyboard()
{
    // Joining first keeps a playing thread from using display_ while it is closed; a joinable
    // std::thread would also end the program when destroyed.
    if (thread_.joinable())
        thread_.join();
    if (display_)
        XCloseDisplay(static_cast<Display *>(display_));
    if (ownDisplay_)
        XCloseDisplay(static_cast<Display *>(ownDisplay_));
}

void XTestKeyboard::activate(unsigned long window)
{
    // The activation comes after any keys still being played.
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
    // Returns once the server has handled both the request and the focus change.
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
    // Screen -1 moves the pointer on the screen it is on now.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    // Button 1 down then up: one full left click.
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XTestKeyboard::play(std::vector<Step> steps)
{
    if (thread_.joinable())
        thread_.join();
    // Cleared before the thread starts, so done() cannot report the previous run.
    done_ = false;
    // The thread holds this; the destructor's join keeps the object alive until the last step.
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

namespace {

// The 32-bit items of a window's property, empty where it has none.
std::vector<unsigned long> cardinals(Display *display, Window window, const char *name, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    // Up to 4096 items are read. A property of another type or format leaves items empty. Xlib
    // hands format-32 data back as an array of long, whatever the platform's long size, hence the
    // unsigned long reading.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32) {
        const auto *values = reinterpret_cast<const unsigned long *>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

} // namespace

unsigned long XTestKeyboard::windowOfProcess(long long pid)
{
    // Opened once and kept until the destructor closes it.
    if (!ownDisplay_)
        ownDisplay_ = XOpenDisplay(nullptr);
    auto *display = static_cast<Display *>(ownDisplay_);
    if (!display)
        return 0;
    // The first window in the window manager's client list whose _NET_WM_PID equals pid is the one
    // returned.
    for (const unsigned long window : cardinals(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::vector<unsigned long> owner = cardinals(display, window, "_NET_WM_PID", XA_CARDINAL);
        // A window without _NET_WM_PID never matches.
        if (!owner.empty() && (long long)(owner.front()) == pid)
            return window;
    }
    return 0;
}

bool XTestKeyboard::pinged(unsigned long window, int timeoutMs)
{
    if (!ownDisplay_)
        ownDisplay_ = XOpenDisplay(nullptr);
    auto *display = static_cast<Display *>(ownDisplay_);
    if (!display || window == 0)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer goes to the root window, to those who listen there.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    // Each ping gets a new number, so a late answer to an earlier ping is not taken for this one.
    event.xclient.data.l[1] = ++ping_; // told apart from earlier answers by it
    event.xclient.data.l[2] = long(window);
    // With no event mask the message goes to the window's owner only.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Every other queued event is read and dropped.
        while (XPending(display) > 0) {
            XEvent answer{};
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols
                && Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == ping_)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waits for data on the connection no longer than the time left: with timeoutMs 500 and
        // 200 ms gone, poll waits at most 300 ms before the queue is read again.
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1, int(left.count()));
    }
}

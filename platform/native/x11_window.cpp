#include "platform/native/x11_window.h"

#ifdef TILVANE_HAVE_XCB
#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace x11 {

namespace {

xcb_connection_t *connection()
{
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *app = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The names asked of the server here; each is answered once per connection.
constexpr std::array<const char *, 4> AtomNames{"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS",
                                                "_NET_FRAME_EXTENTS"};

// An atom never changes while the connection lasts, and asking for one is a
// round trip to a server that may be busy drawing the game's first frame:
// all of them are asked for together the first time one is wanted, and
// kept. Called on the window thread only.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    static xcb_connection_t *askedOf = nullptr;
    static std::array<xcb_atom_t, AtomNames.size()> atoms{};
    if (askedOf != c) {
        std::array<xcb_intern_atom_cookie_t, AtomNames.size()> cookies{};
        for (size_t i = 0; i < AtomNames.size(); ++i)
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(qstrlen(AtomNames[i])), AtomNames[i]);
        for (size_t i = 0; i < AtomNames.size(); ++i) {
            const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        askedOf = c;
    }
    for (size_t i = 0; i < AtomNames.size(); ++i)
        if (qstrcmp(AtomNames[i], name) == 0)
            return atoms[i];
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The window's X id, but only for a window that already exists on the
// server; creating one here would be a side effect callers do not expect.
xcb_window_t idOf(QWindow *window)
{
    return window && window->handle() ? xcb_window_t(window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t w, const char *name, xcb_atom_t type)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(c, name), type, 0, 64), nullptr));
}

} // namespace

bool available()
{
    return connection() != nullptr;
}

namespace {

// A client message about window to the window manager, as the window
// manager specification asks applications to send them.
void sendToWindowManager(QWindow *window, const char *type, std::array<quint32, 4> data)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = idOf(window);
    if (!c || w == XCB_WINDOW_NONE || !window->isVisible())
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = atom(c, type);
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

} // namespace

void requestAbove(QWindow *window, bool above)
{
    xcb_connection_t *c = connection();
    if (!c)
        return;
    // Add or remove the state, asked by an application.
    sendToWindowManager(window, "_NET_WM_STATE", {above ? 1u : 0u, atom(c, "_NET_WM_STATE_ABOVE"), 0, 1});
}

void requestActivation(QWindow *window, unsigned long timestamp, QWindow *active)
{
    // Asked by an application, at the player's input.
    sendToWindowManager(window, "_NET_ACTIVE_WINDOW",
                        {1, quint32(timestamp), active ? idOf(active) : xcb_window_t(XCB_WINDOW_NONE), 0});
}

bool hasState(QWindow *window, const char *state)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = idOf(window);
    if (!c || w == XCB_WINDOW_NONE)
        return false;
    const auto reply = property(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM);
    if (!reply || reply->format != 32)
        return false;
    const xcb_atom_t wanted = atom(c, state);
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

void setMotifHints(QWindow *window, const Functions &functions)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = idOf(window);
    if (!c || w == XCB_WINDOW_NONE)
        return;
    enum : uint32_t {
        HintFunctions = 1,
        HintDecorations = 2,
        FuncResize = 2,
        FuncMove = 4,
        FuncMinimise = 8,
        FuncMaximise = 16,
        FuncClose = 32,
        DecorBorder = 2,
        DecorResizeHandle = 4,
        DecorTitle = 8,
        DecorMenu = 16,
        DecorMinimise = 32,
        DecorMaximise = 64,
    };
    uint32_t func = FuncMove;
    uint32_t decor = DecorBorder | DecorTitle;
    if (functions.resize) {
        func |= FuncResize;
        decor |= DecorResizeHandle;
    }
    if (functions.minimise) {
        func |= FuncMinimise;
        decor |= DecorMinimise;
    }
    if (functions.maximise) {
        func |= FuncMaximise;
        decor |= DecorMaximise;
    }
    if (functions.close) {
        func |= FuncClose;
        decor |= DecorMenu;
    }
    const uint32_t hints[5] = {HintFunctions | HintDecorations, func, decor, 0, 0};
    const xcb_atom_t motif = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motif, motif, 32, 5, hints);
    xcb_flush(c);
}

std::optional<QMargins> frameExtents(QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = idOf(window);
    if (!c || w == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto reply = property(c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

namespace {

std::optional<xcb_window_t> keyboardFocus()
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? std::optional<xcb_window_t>(reply->focus) : std::nullopt;
}

} // namespace

bool keyboardFocusNowhere()
{
    const auto focus = keyboardFocus();
    return focus && (*focus == XCB_WINDOW_NONE || *focus == XCB_INPUT_FOCUS_POINTER_ROOT);
}

bool hasKeyboardFocus(QWindow *window)
{
    const xcb_window_t w = idOf(window);
    return w != XCB_WINDOW_NONE && keyboardFocus() == w;
}

void remap(QWindow *window)
{
    xcb_connection_t *c = connection();
    const xcb_window_t w = idOf(window);
    if (!c || w == XCB_WINDOW_NONE || !window->isVisible())
        return;
    xcb_unmap_window(c, w);
    xcb_map_window(c, w);
    xcb_flush(c);
}

} // namespace x11
#else
// No X11 on this system: as on a desktop without it, every call does
// nothing and finds nothing.
namespace x11 {

bool available()
{
    return false;
}
void requestAbove(QWindow *, bool) {}
void requestActivation(QWindow *, unsigned long, QWindow *) {}
bool hasState(QWindow *, const char *)
{
    return false;
}
void setMotifHints(QWindow *, const Functions &) {}
std::optional<QMargins> frameExtents(QWindow *)
{
    return std::nullopt;
}
bool keyboardFocusNowhere()
{
    return false;
}
bool hasKeyboardFocus(QWindow *)
{
    return false;
}
void remap(QWindow *) {}

} // namespace x11
#endif

/*
 * Gives a KeyStateTracker a reader of the window system's own keyboard state, together with the
 * native codes of the Control keys. On Windows the reader polls every virtual key; on X11 it sends
 * a keymap query over the application's existing connection. Both readers report every key up
 * while the application is not active. On other platforms, or in a process without an X11
 * connection, nothing is installed and the tracker goes by key events alone.
 */
#include "platform/native/native_key_state.h"

#include "platform/keys/key_codes.h"

#include <QGuiApplication>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(TILVANE_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

// Keys held while another program is active are none of the game's.
bool gameIsActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

#if defined(TILVANE_HAVE_XCB)
// The key codes that the server counts as the Control modifier.
QList<quint32> controlKeyCodes(xcb_connection_t *connection)
{
    QList<quint32> codes;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return codes;
    // The reply holds keycodes_per_modifier codes for each modifier in turn, so the Control row
    // starts at XCB_MAP_INDEX_CONTROL times that count; zero entries are unused slots.
    const int perModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t *keycodes = xcb_get_modifier_mapping_keycodes(reply);
    for (int i = 0; i < perModifier; ++i) {
        const xcb_keycode_t code = keycodes[XCB_MAP_INDEX_CONTROL * perModifier + i];
        if (code != 0)
            codes << code;
    }
    std::free(reply);
    return codes;
}
#endif

} // namespace

void UseNativeKeyboardState(KeyStateTracker &tracker)
{
#if defined(Q_OS_WIN)
    tracker.setKeyboardStateReader(
        [] {
            std::bitset<256> down;
            if (gameIsActive())
                for (int key = 1; key < 256; ++key)
                    down[key] = (GetAsyncKeyState(key) & KeyCodes::KeyDown) != 0;
            return std::optional<std::bitset<256>>(down);
        },
        {VK_CONTROL});
#elif defined(TILVANE_HAVE_XCB)
    // A program without a window (the settings writer) has a plain
    // QCoreApplication: no display, no keyboard to read.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    tracker.setKeyboardStateReader(
        [connection]() -> std::optional<std::bitset<256>> {
            std::bitset<256> down;
            // An inactive application answers an all-up set rather than nullopt, so the tracker
            // may let go of keys whose release happened elsewhere.
            if (!gameIsActive())
                return down;
            xcb_query_keymap_reply_t *reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
            // A failed request answers nullopt, meaning the state is unknown, and the tracker
            // keeps its keys as they are.
            if (!reply)
                return std::nullopt;
            // The keymap is one bit per key code, lowest bit first within each byte: code 10 is
            // bit 2 of byte 1.
            for (int code = 0; code < 256; ++code)
                down[code] = (reply->keys[code / 8] >> (code % 8)) & 1;
            std::free(reply);
            return down;
        },
        controlKeyCodes(connection));
#else
    (void)tracker;
    (void)gameIsActive;
#endif
}

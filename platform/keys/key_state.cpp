#include "platform/keys/key_state.h"

#include "platform/keys/key_codes.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// The letters and digits of a US keyboard by X key code (the evdev codes
// that X11 and Wayland both use): the digit row, then the three letter rows.
// Windows gives the US place itself.
[[maybe_unused]] int usKeyAt(quint32 code)
{
    static const struct {
        quint32 first;
        const char *keys;
    } rows[] = {
        {10, "1234567890"},
        {24, "QWERTYUIOP"},
        {38, "ASDFGHJKL"},
        {52, "ZXCVBNM"},
    };
    for (const auto &row : rows) {
        const quint32 length = quint32(qstrlen(row.keys));
        if (code >= row.first && code < row.first + length)
            return row.keys[code - row.first];
    }
    return 0;
}

} // namespace

KeyStateTracker::KeyStateTracker(QObject *parent) : QObject(parent) {}

void KeyStateTracker::setKeyboardStateReader(KeyboardStateReader reader, QList<quint32> controlCodes)
{
    reader_ = std::move(reader);
    controlCodes_ = std::move(controlCodes);
    readThisTurn_ = false;
}

void KeyStateTracker::dropReleasedKeys()
{
    if (!reader_ || readThisTurn_ || trustEvents_)
        return;
    const std::optional<std::bitset<256>> down = reader_();
    if (!down)
        return;
    // One read serves every query of this turn of the event loop (one tick
    // asks for several keys); the next turn reads again.
    readThisTurn_ = true;
    QMetaObject::invokeMethod(
        this, [this] { readThisTurn_ = false; }, Qt::QueuedConnection);
    // The window system may already know of a release whose event is still
    // on its way to us: a key it calls up is let go only when it is still
    // down here at the next read, after the events in between have arrived.
    QSet<quint32> upThere;
    for (auto it = physical_.begin(); it != physical_.end(); ++it) {
        if (it.key() >= 256 || !it->down || down->test(it.key()))
            continue;
        if (upBefore_.contains(it.key()))
            it->down = false;
        else
            upThere.insert(it.key());
    }
    upBefore_ = upThere;
}

bool KeyStateTracker::isDown(int virtualKey) const
{
    for (const Physical &p : std::as_const(physical_))
        if (p.down && p.virtualKey == virtualKey)
            return true;
    return false;
}

quint16 KeyStateTracker::query(int virtualKey)
{
    dropReleasedKeys();
    const bool down = isDown(virtualKey);
    const bool pressed = pressedSinceQuery_.remove(virtualKey);
    return (down ? KeyCodes::KeyDown : 0) | (pressed ? KeyCodes::KeyPressedSinceQuery : 0);
}

void KeyStateTracker::addPoller(QObject *poller, const QList<int> &virtualKeys)
{
    if (!poller)
        return;
    if (!pollers_.contains(poller))
        connect(poller, &QObject::destroyed, this, [this, poller] {
            pollers_.remove(poller);
            countPolledKeys();
        });
    pollers_[poller] += virtualKeys;
    countPolledKeys();
}

void KeyStateTracker::countPolledKeys()
{
    polled_.clear();
    for (const QList<int> &keys : std::as_const(pollers_))
        for (int key : keys)
            polled_.insert(key);
}

bool KeyStateTracker::hasActivity()
{
    // Keys nobody asks for (a letter typed into the window, a held Shift)
    // would otherwise keep a poller awake for good.
    for (int key : std::as_const(pressedSinceQuery_))
        if (polled_.contains(key))
            return true;
    dropReleasedKeys();
    for (const Physical &p : std::as_const(physical_))
        if (p.down && polled_.contains(p.virtualKey))
            return true;
    return false;
}

void KeyStateTracker::pressCode(quint32 code, int virtualKey)
{
    if (virtualKey == 0)
        return;
    physical_[code] = Physical{virtualKey, true};
    upBefore_.remove(code);
    pressedSinceQuery_.insert(virtualKey);
    emit activity();
}

void KeyStateTracker::press(int virtualKey)
{
    pressCode(NoCode + quint32(virtualKey), virtualKey);
}

void KeyStateTracker::release(int virtualKey)
{
    for (Physical &p : physical_)
        if (p.virtualKey == virtualKey)
            p.down = false;
}

void KeyStateTracker::releaseAll()
{
    for (Physical &p : physical_)
        p.down = false;
}

int KeyStateTracker::virtualKeyFor(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return KeyCodes::KeyF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return KeyCodes::KeyEscape;
    case Qt::Key_Control: return KeyCodes::KeyControl;
    case Qt::Key_Shift: return KeyCodes::KeyShift;
    case Qt::Key_Alt: return KeyCodes::KeyAlt;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyCodes::KeyReturn;
    case Qt::Key_Space: return KeyCodes::KeySpace;
    default: return 0;
    }
}

int KeyStateTracker::virtualKeyFor(int qtKey, quint32 nativeCode, quint32 nativeKey)
{
    const int byQt = virtualKeyFor(qtKey);
    // Function keys, Escape and the modifiers mean the same in every layout.
    if (byQt != 0 && !(byQt >= 'A' && byQt <= 'Z') && !(byQt >= '0' && byQt <= '9'))
        return byQt;
#ifdef Q_OS_WIN
    // Windows already gives letter keys of non-Latin layouts the virtual key
    // of their US place.
    (void)nativeCode;
    if ((nativeKey >= 'A' && nativeKey <= 'Z') || (nativeKey >= '0' && nativeKey <= '9'))
        return int(nativeKey);
#else
    // A Latin letter in the active layout is that letter (the key labelled Q
    // on a French keyboard is Q); any other symbol on a letter or digit key
    // is the key's US place.
    if (nativeKey >= 'A' && nativeKey <= 'Z')
        return int(nativeKey);
    if (nativeKey >= 'a' && nativeKey <= 'z')
        return int(nativeKey - 'a' + 'A');
    if (const int us = usKeyAt(nativeCode))
        return us;
#endif
    return byQt;
}

bool KeyStateTracker::pollIsOverdue(quint64 now) const
{
    if (now == 0)
        return false;
    // A key already up has nothing left for a late poll to see.
    for (int key : pressedSinceQuery_) {
        const auto at = pressedAt_.constFind(key);
        if (polled_.contains(key) && at != pressedAt_.cend() && now >= *at + OverduePressMs && isDown(key))
            return true;
    }
    return false;
}

quint32 KeyStateTracker::codeOf(const QKeyEvent *key)
{
#ifdef Q_OS_WIN
    // Windows' key state is asked by virtual key, and a key's virtual key
    // does not change between its press and its release.
    const quint32 code = key->nativeVirtualKey();
#else
    const quint32 code = key->nativeScanCode();
#endif
    if (code != 0 && code < 256)
        return code;
    return NoCode + quint32(virtualKeyFor(key->key()));
}

bool KeyStateTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // A key event first reaches the top-level window and then travels
        // through the widgets; counting it at the window counts it once.
        // Auto-repeat is a held key, not a new press.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!watched->isWindowType() || key->isAutoRepeat())
            break;
        const int virtualKey = virtualKeyFor(key->key(), key->nativeScanCode(), key->nativeVirtualKey());
        if ((key->modifiers() & Qt::ControlModifier) && virtualKey != KeyCodes::KeyControl) {
            // Ctrl went down while another program had the keyboard, or
            // before a window of ours was active: it is known only as a
            // modifier of this key.
            bool controlDown = false;
            for (const Physical &p : std::as_const(physical_))
                controlDown = controlDown || (p.down && p.virtualKey == KeyCodes::KeyControl);
            if (!controlDown) {
                const QList<quint32> codes =
                    controlCodes_.isEmpty() ? QList<quint32>{NoCode + KeyCodes::KeyControl} : controlCodes_;
                for (quint32 code : codes)
                    pressCode(code, KeyCodes::KeyControl);
            }
        }
        pressCode(codeOf(key), virtualKey);
        if (virtualKey != 0 && key->timestamp() != 0)
            pressedAt_[virtualKey] = key->timestamp();
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched->isWindowType() && !key->isAutoRepeat()) {
            auto it = physical_.find(codeOf(key));
            if (it != physical_.end() && it->down && pollIsOverdue(key->timestamp())) {
                // The keys as the events left them, not as they are by now.
                trustEvents_ = true;
                emit pollOverdue();
                trustEvents_ = false;
                it = physical_.find(codeOf(key));
            }
            if (it != physical_.end())
                it->down = false;
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        // A release that happens in another program never reaches us.
        releaseAll();
        break;
    case QEvent::WindowBlocked:
        // The release of a key pressed to open a modal window can still be
        // sent to the window that window now blocks, and a blocked window
        // gets no key events.
        releaseAll();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

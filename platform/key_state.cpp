/*
 * Tracks, for each virtual-key code, whether the key is down and whether it was pressed since the
 * last query. Input comes from key events an application-wide filter sees at top-level windows, or
 * from direct calls. press sets both bits and emits activity; release and releaseAll clear only
 * the down bit. query returns the pair as a word and clears the pressed bit, so a press between
 * two queries is reported exactly once, even if the key was already let go.
 */
#include "platform/key_state.h"

#include <QCoreApplication>
#include <QKeyEvent>

KeyStateTracker::KeyStateTracker(QObject *parent) : QObject(parent) {}

quint16 KeyStateTracker::query(int virtualKey)
{
    // A key never pressed has no entry and answers 0. Example: press then release before polling
    // gives 0x0001 at the first query and 0 at the next, since the entry stays with both bits
    // false.
    auto it = keys_.find(virtualKey);
    if (it == keys_.end())
        return 0;
    quint16 word = (it->down ? 0x8000 : 0) | (it->pressedSinceQuery ? 0x0001 : 0);
    it->pressedSinceQuery = false;
    return word;
}

bool KeyStateTracker::hasActivity() const
{
    for (const State &s : keys_)
        if (s.down || s.pressedSinceQuery)
            return true;
    return false;
}

void KeyStateTracker::press(int virtualKey)
{
    // 0 is what virtualKeyFor gives an unmapped key, so such keys never get an entry and never
    // wake a poller.
    if (virtualKey == 0)
        return;
    State &s = keys_[virtualKey];
    s.down = true;
    s.pressedSinceQuery = true;
    emit activity();
}

void KeyStateTracker::release(int virtualKey)
{
    auto it = keys_.find(virtualKey);
    if (it != keys_.end())
        it->down = false;
}

// Only the down bit is cleared: a press not yet queried is still reported once.
void KeyStateTracker::releaseAll()
{
    for (State &s : keys_)
        s.down = false;
}

int KeyStateTracker::virtualKeyFor(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Space: return 0x20;
    default: return 0;
    }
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
        // A Ctrl held before the window had focus shows up only as a modifier. 0x11 is the code
        // virtualKeyFor gives Control, and value() on a missing entry yields a default State,
        // which counts as up, so Ctrl is then pressed first.
        if ((key->modifiers() & Qt::ControlModifier) && !keys_.value(0x11).down)
            press(0x11);
        press(virtualKeyFor(key->key()));
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched->isWindowType() && !key->isAutoRepeat())
            release(virtualKeyFor(key->key()));
        break;
    }
    case QEvent::ApplicationDeactivate:
        // A release that happens in another program never reaches us.
        releaseAll();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <bitset>
#include <functional>
#include <optional>

class QKeyEvent;

// Keeps, for every key, the two bits of an asynchronous key query: "down
// now" and "pressed since the last query". It watches the key events that
// reach this program's own windows (an application-wide event filter), so
// keys typed into other programs never reach the game.
//
// A key is a physical key: a press is matched to its release by the native
// key code the window system gives both, never by the text or symbol the
// release carries, which changes with the layout and the modifiers held.
// Where the window system can say which keys are down (a keyboard state
// reader), a key that the reader calls up at two reads in a row is let go,
// so a release that never reached this program cannot leave a key down for
// good.
class KeyStateTracker : public QObject {
    Q_OBJECT
public:
    // Which native key codes are down now; nullopt when it cannot tell, and
    // every key up while none of this program's windows is active.
    using KeyboardStateReader = std::function<std::optional<std::bitset<256>>()>;

    explicit KeyStateTracker(QObject *parent = nullptr);

    quint16 query(int virtualKey);
    // poller asks for these keys from now until it is destroyed. Only the
    // keys of pollers still alive count for hasActivity and pollOverdue: a
    // press nobody open will ask about (an Escape in a window that closes
    // itself, once the settings window that polls Escape has gone) must not
    // keep a sleeping poll awake or make every release a late poll.
    void addPoller(QObject *poller, const QList<int> &virtualKeys);
    // True while a polled key is down, or was pressed and not queried since.
    bool hasActivity();

    // Feeds a key event by hand (used by the event filter and by tests).
    void press(int virtualKey);
    void release(int virtualKey);
    void releaseAll();

    // Reads the window system's key state at most once per turn of the
    // event loop. controlCodes are the native codes of the Control keys, for
    // a Ctrl that is seen only as a modifier of another key's press.
    void setKeyboardStateReader(KeyboardStateReader reader, QList<quint32> controlCodes);

    // Maps a Qt key to the virtual-key code the game polls; 0 for keys it
    // does not know.
    static int virtualKeyFor(int qtKey);
    // The virtual key of a key event: the key's Latin letter in the active
    // layout, or for a layout without Latin letters the letter or digit at
    // the key's place on a US keyboard, so shortcuts stay on the same
    // physical keys. nativeKey is the event's key symbol (X11, Wayland) or
    // virtual-key code (Windows); nativeCode its native key code.
    static int virtualKeyFor(int qtKey, quint32 nativeCode, quint32 nativeKey);

signals:
    // A key went down: pollers that sleep while nothing is pressed wake up.
    void activity();
    // A key is about to be let go while a polled key, still down, was
    // pressed OverduePressMs ago or more without being queried since: the
    // poll came late (a busy or starved program), and polling now, before
    // the release is applied, still finds the keys down as they were.
    void pollOverdue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Keys without a native code (made up by hand or by tests) are kept
    // under NoCode plus their virtual key.
    static constexpr quint32 NoCode = 0x10000;
    // Two intervals of the 10 ms poll: a press this long is one a timely
    // poll always sees.
    static constexpr quint64 OverduePressMs = 20;
    bool pollIsOverdue(quint64 now) const;
    bool isDown(int virtualKey) const;
    void countPolledKeys();
    static quint32 codeOf(const QKeyEvent *key);
    void pressCode(quint32 code, int virtualKey);
    void dropReleasedKeys();

    struct Physical {
        int virtualKey = 0;
        bool down = false;
    };
    QHash<quint32, Physical> physical_;
    QSet<int> pressedSinceQuery_;
    QHash<QObject *, QList<int>> pollers_;
    QSet<int> polled_;              // the keys of pollers_
    QHash<int, quint64> pressedAt_; // event time of the last press, by virtual key
    bool trustEvents_ = false;
    QSet<quint32> upBefore_; // down by events, up by the last read
    KeyboardStateReader reader_;
    QList<quint32> controlCodes_;
    bool readThisTurn_ = false;
};

#pragma once

#include <QHash>
#include <QObject>

// Keeps, for every key, the two bits of an asynchronous key query: "down
// now" and "pressed since the last query". It watches the key events that
// reach this program's own windows (an application-wide event filter), so
// keys typed into other programs never reach the game.
class KeyStateTracker : public QObject {
    Q_OBJECT
public:
    explicit KeyStateTracker(QObject *parent = nullptr);

    quint16 query(int virtualKey);
    // True while any key is down or a press has not been queried yet.
    bool hasActivity() const;

    // Feeds a key event by hand (used by the event filter and by tests).
    void press(int virtualKey);
    void release(int virtualKey);
    void releaseAll();

    // Maps a Qt key to the virtual-key code the game polls; 0 for keys it
    // does not know.
    static int virtualKeyFor(int qtKey);

signals:
    // A key went down: pollers that sleep while nothing is pressed wake up.
    void activity();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State {
        bool down = false;
        bool pressedSinceQuery = false;
    };
    QHash<int, State> keys_;
};

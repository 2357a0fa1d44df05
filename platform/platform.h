#pragma once

#include "platform/keys/key_codes.h"
#include "platform/native/clipboard_content.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QObject;
class QWidget;

// The few services the game takes from the operating system, behind one
// small interface. The game talks only to platform(); the real
// implementation sits on Qt, and tests install a recording one.
class Platform {
public:
    virtual ~Platform();

    // Virtual-key codes the game polls, and the two bits of a key state
    // word (platform/keys/key_codes.h).
    using Key = KeyCodes::Key;
    using enum KeyCodes::Key;
    static constexpr quint16 KeyDown = KeyCodes::KeyDown;
    static constexpr quint16 KeyPressedSinceQuery = KeyCodes::KeyPressedSinceQuery;

    // The asynchronous key state of one key: KeyDown while the key is down,
    // KeyPressedSinceQuery when it was pressed since the previous query of
    // that key. Only this program's own windows feed it.
    virtual quint16 asyncKeyState(int virtualKey) = 0;
    // True while a key is down or a press has not been queried yet: while
    // it is false, polling the keys finds nothing. A platform that cannot
    // tell says true, and its keys are polled all the time.
    virtual bool keyActivity() { return true; }
    // poller asks for these keys from now until it is destroyed. Presses of
    // keys that no living poller asks for neither count as key activity nor
    // make a poll overdue.
    virtual void addKeyPoller(QObject *poller, const QList<int> &virtualKeys)
    {
        (void)poller;
        (void)virtualKeys;
    }
    // Calls wake, in context's thread, whenever a key goes down, until
    // context is destroyed. A platform that cannot tell never calls it.
    virtual void watchKeyActivity(QObject *context, std::function<void()> wake)
    {
        (void)context;
        (void)wake;
    }

    // Calls poll, in context's thread, when key presses have waited too long
    // for a poll (see KeyStateTracker::pollOverdue). A platform that cannot
    // tell never calls it.
    virtual void watchOverdueKeys(QObject *context, std::function<void()> poll)
    {
        (void)context;
        (void)poll;
    }

    // Extended window style bits, kept per window. Only the layered bit is
    // used. Each returns false when the window system refused.
    static constexpr quint32 LayeredStyle = 0x00080000;
    virtual bool windowExStyle(QWidget *window, quint32 *style) = 0;
    virtual bool setWindowExStyle(QWidget *window, quint32 style) = 0;
    // Shows a layered window with the given opacity, 0 invisible, 255 opaque.
    virtual bool setLayeredAlpha(QWidget *window, quint8 alpha) = 0;
    // Puts the window into the always-on-top band without moving or sizing it.
    virtual void setTopMost(QWidget *window) = 0;
    // Keeps a full-screen window above the desktop's panels, or lets it go
    // back to where the window manager stacks it.
    virtual void keepAbovePanels(QWidget *window, bool above)
    {
        (void)window;
        (void)above;
    }

    // Called a moment after one of the game's own windows has closed over
    // window, which the game counts active again: where the window system
    // has since handed the keyboard to no window at all, so that no key
    // would reach the game, this has it hand the keyboard to window. Does
    // nothing where some window has the keyboard.
    virtual void reclaimKeyboard(QWidget *window) { (void)window; }

    // A press of the player's on window while one of the game's windows
    // standing over it (the preview) has the keyboard: the window manager is
    // asked to activate window, with the press's time.
    virtual void activateOnPress(QWidget *window, quint64 timestamp)
    {
        (void)window;
        (void)timestamp;
    }

    // The caption buttons a fixed-frame or tool window offers: a close
    // button only, or none at all. Minimise and maximise are never offered;
    // a window whose minimum and maximum sizes agree cannot be resized.
    enum class CaptionButtons { None, CloseOnly };
    virtual void setCaptionButtons(QWidget *window, CaptionButtons buttons)
    {
        (void)window;
        (void)buttons;
    }
    // The frame and caption the window system puts around the window, as it
    // reports them; none where it reports nothing.
    virtual QMargins frameMargins(QWidget *window);
    // False where the window system keeps the places of windows to itself
    // (Wayland): a window's position then means nothing.
    virtual bool reportsWindowPosition() { return true; }

    // Opens an address with the desktop's default handler; no result.
    virtual void openUrl(const QString &address) = 0;

    // The system's open-file dialog, modal to owner. nullopt on cancel.
    virtual std::optional<QString> openFileName(QWidget *owner, const QString &title, const QString &directory,
                                                const QString &filter) = 0;

    // What the game tells the player: a refusal of what was just asked (a
    // picture that cannot be opened or pasted), or a notice the game goes
    // on behind (its settings, records or game in progress cannot be kept).
    struct Notice {
        Notice(QString text, QString title = QString(), QWidget *refusing = nullptr)
            : text(std::move(text)), title(std::move(title)), refusing(refusing)
        {
        }
        // The game's own sentence, already in the game's language.
        QString text;
        // Empty for the game's name (NoticeTitle()).
        QString title;
        // The window whose command is refused: the refusal is modal to it.
        // Null for a notice, shown without blocking anything and closed by
        // the player at leisure.
        QWidget *refusing = nullptr;
    };
    // Shows notice laid out in the game's direction. Notices raised together
    // are shown one after another, never one over the other. The platform
    // on Qt logs it too; this one only logs it.
    virtual void showNotice(const Notice &notice);

    // Asks what the clipboard holds without making the caller wait on the
    // program that owns it, which may never answer: done is called later,
    // in context's thread, unless context is gone by then. A platform whose
    // clipboard answers at once reads it in this call and calls done from
    // the event loop.
    virtual void fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done);
    // What a clipboard's data offers the game, as fetchClipboard reports it.
    static ClipboardContent clipboardContentOf(const QMimeData *mime);

    // The system's hand cursor over a clickable control.
    virtual void setHandCursor(QWidget *control) = 0;

    // Lets the window system move the window with the pointer, as a drag by
    // its caption does.
    virtual void startSystemMove(QWidget *window) = 0;

    // The whole screen the window is on, in device-independent pixels; the
    // primary screen for no window.
    virtual QRect screenGeometry(const QWidget *window) = 0;

    // The process's current directory.
    virtual QString currentDirectory() = 0;

    // Ends the process after shutdown has run.
    virtual void endProcess() = 0;

    // Runs work on a thread of its own beside the window thread. Nobody
    // waits for it to end, not even the process's exit: work that reads
    // from a mount that stopped answering may never end.
    virtual void runBeside(std::function<void()> work);
};

Platform &platform();
// Installs impl as the platform layer and returns the previous one.
std::unique_ptr<Platform> installPlatform(std::unique_ptr<Platform> impl);

#pragma once

#include "platform/keys/key_state.h"
#include "platform/platform.h"

// The platform layer on top of Qt.
class QtPlatform : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;

    quint16 asyncKeyState(int virtualKey) override;
    bool keyActivity() override { return keys_.hasActivity(); }
    void addKeyPoller(QObject *poller, const QList<int> &virtualKeys) override { keys_.addPoller(poller, virtualKeys); }
    void watchKeyActivity(QObject *context, std::function<void()> wake) override;
    void watchOverdueKeys(QObject *context, std::function<void()> poll) override;
    bool windowExStyle(QWidget *window, quint32 *style) override;
    bool setWindowExStyle(QWidget *window, quint32 style) override;
    bool setLayeredAlpha(QWidget *window, quint8 alpha) override;
    void setTopMost(QWidget *window) override;
    void keepAbovePanels(QWidget *window, bool above) override;
    void reclaimKeyboard(QWidget *window) override;
    void activateOnPress(QWidget *window, quint64 timestamp) override;
    void setCaptionButtons(QWidget *window, CaptionButtons buttons) override;
    QMargins frameMargins(QWidget *window) override;
    bool reportsWindowPosition() override;
    void openUrl(const QString &address) override;
    std::optional<QString> openFileName(QWidget *owner, const QString &title, const QString &directory,
                                        const QString &filter) override;
    void showNotice(const Notice &notice) override;
    void fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done) override;
    void setHandCursor(QWidget *control) override;
    void startSystemMove(QWidget *window) override;
    QRect screenGeometry(const QWidget *window) override;
    QString currentDirectory() override;
    void endProcess() override;

    KeyStateTracker &keys() { return keys_; }

private:
    KeyStateTracker keys_;
    class CaptionHints;
    CaptionHints *captionHints_ = nullptr;
};

// Shows a notice of the game's in a message box: laid out in the game's
// direction under the game's title (or the refusal's own), each quoted path
// on one line, shortened in its middle when it is too long for the box;
// modal to the refused window for a refusal. Notices come one after another,
// the next once the one before has closed. What QtPlatform::showNotice
// shows; a test's platform may show its notices with it too.
void ShowNoticeBox(const Platform::Notice &notice);

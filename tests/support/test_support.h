#pragma once

#include "platform/keys/key_state.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "sound/game_sound.h"

#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <memory>
#include <optional>

// A platform layer that records what the game asked of the system and
// answers from a script: no browser, no dialog, no real keyboard.
class RecordingPlatform : public Platform {
public:
    quint16 asyncKeyState(int virtualKey) override;
    // Fixed words stand for keys held down for good.
    bool keyActivity() override { return !keyWords.isEmpty() || keys.hasActivity(); }
    void addKeyPoller(QObject *poller, const QList<int> &virtualKeys) override { keys.addPoller(poller, virtualKeys); }
    void watchKeyActivity(QObject *context, std::function<void()> wake) override;
    void watchOverdueKeys(QObject *context, std::function<void()> poll) override;
    bool windowExStyle(QWidget *window, quint32 *style) override;
    bool setWindowExStyle(QWidget *window, quint32 style) override;
    bool setLayeredAlpha(QWidget *window, quint8 alpha) override;
    void setTopMost(QWidget *window) override;
    void reclaimKeyboard(QWidget *window) override { keyboardReclaims << window; }
    void openUrl(const QString &address) override;
    std::optional<QString> openFileName(QWidget *owner, const QString &title, const QString &directory,
                                        const QString &filter) override;
    // A refusal goes to messages, a notice to notices.
    void showNotice(const Notice &notice) override;
    void setHandCursor(QWidget *control) override;
    void startSystemMove(QWidget *window) override;
    QRect screenGeometry(const QWidget *) override { return screen; }
    QString currentDirectory() override { return currentDir; }
    void endProcess() override { ++endProcessCalls; }
    QMargins frameMargins(QWidget *) override { return frame; }
    bool reportsWindowPosition() override { return reportsPositions; }
    // The clipboard of the application (QClipboard), or an owner that never
    // answers.
    void fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done) override;
    // Work meant to run beside the window thread runs at once, in the
    // caller's thread, unless held: then it waits in heldWork until the test
    // runs it, late, or never (a mount that never answers). With
    // besideOnThreads it runs on a thread of its own, as the game's does.
    void runBeside(std::function<void()> work) override
    {
        if (holdWorkBeside)
            heldWork.enqueue(std::move(work));
        else if (besideOnThreads)
            Platform::runBeside(std::move(work));
        else
            work();
    }

    // Script.
    QRect screen{0, 0, 1920, 1080};
    QString currentDir = QStringLiteral("/tmp");
    KeyStateTracker keys;                         // asyncKeyState reads this
    QHash<int, quint16> keyWords;                 // fixed words, read once each, win over keys
    QQueue<std::optional<QString>> dialogAnswers; // empty queue: cancel
    bool failStyleCalls = false;
    QMargins frame{2, 2, 2, 2};   // the frame reported: the one Qt's offscreen windows have
    bool reportsPositions = true; // false as under Wayland
    // What the clipboard's fetch finds; without it, QClipboard's content.
    std::optional<ClipboardContent> clipboardAnswer;
    // The clipboard's owner keeps the question unanswered, until
    // answerHeldClipboardFetches() lets the clipboard answer.
    bool clipboardSilent = false;
    void answerHeldClipboardFetches();
    bool holdWorkBeside = false;
    bool besideOnThreads = false;
    QQueue<std::function<void()>> heldWork;
    // Notices are shown in real message boxes too, as the game shows them.
    bool showNoticeBoxes = false;

    // Records.
    QStringList openedUrls;
    struct DialogCall {
        QWidget *owner;
        QString title, directory, filter;
    };
    QList<DialogCall> dialogCalls;
    QStringList messages;
    QStringList notices;
    QList<QWidget *> handCursorOn;
    QList<QWidget *> topMost;
    QList<QWidget *> keyboardReclaims;
    QList<QWidget *> systemMoves;
    QHash<QWidget *, quint32> styles;
    QHash<QWidget *, int> alphas; // last alpha per window
    int endProcessCalls = 0;
    int clipboardFetches = 0;
    QList<std::pair<QPointer<QObject>, std::function<void(ClipboardContent)>>> heldClipboardFetches;
};

// The sounds the game asked for, in order; nothing is heard.
class RecordingSoundOutput : public SoundOutput {
public:
    void play(GameSound sound) override { played << sound; }
    QList<GameSound> played;
};

// Installs a RecordingPlatform, a RecordingSoundOutput and a settings store
// on a file in a fresh temporary folder for the life of the fixture.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    RecordingPlatform &platform() { return *platform_; }
    RecordingSoundOutput &sounds() { return *sounds_; }
    QString settingsFile() const;
    // The settings file's [Settings] section as key=value lines, sorted,
    // after flushing pending writes.
    QStringList storedSettings() const;
    void writeSettingsFile(const QByteArray &contents);
    // Replaces the settings store by a new one on the fixture's file, or on
    // file, that reads it afresh as the next start of the game would. The
    // old store first writes what waits for it.
    void reopenSettings();
    void reopenSettings(const QString &file);
    // Creates a file inside the temporary folder and returns its path.
    QString file(const QString &name, const QByteArray &contents = QByteArray()) const;
    QString dir() const { return dir_.path(); }
    // XDG_DATA_HOME and XDG_CACHE_HOME while the fixture lives.
    QString dataHome() const { return dir_.filePath(QStringLiteral("data")); }
    QString cacheHome() const { return dir_.filePath(QStringLiteral("cache")); }

private:
    QTemporaryDir dir_;
    struct Home {
        const char *name;
        const char *folder;
        std::optional<QByteArray> saved;
    };
    Home homes_[2] = {{"XDG_DATA_HOME", "data", {}}, {"XDG_CACHE_HOME", "cache", {}}};
    RecordingPlatform *platform_ = nullptr;
    std::unique_ptr<Platform> previous_;
    RecordingSoundOutput *sounds_ = nullptr;
    std::unique_ptr<SoundOutput> previousSounds_;
    std::unique_ptr<SettingsStore> settings_;
    std::optional<CurrentSettingsStore> currentSettings_;
};

// Every key the game stores, spelt out here rather than taken from the
// game's own constants, so a misspelt constant shows up as a failure.
extern const QStringList AllSettingKeys;
// Each of AllSettingKeys with the value ReadSetting gives for it.
QHash<QString, QString> ReadAllSettings();

// The clock shows the time of day in the system's long time format. A test
// that checks its text makes that format a known one before the application
// exists: the C locale's, in UTC, as in "13:05:09 UTC".
void UseKnownTimeFormat();
// What the clock shows at time under UseKnownTimeFormat.
QString KnownClockText(const QTime &time);

/*
 * Test doubles and a fixture for the game's tests. RecordingPlatform answers each platform call
 * from fields a test sets beforehand and appends each request to a record list. TestEnvironment
 * installs it and a RecordingSoundOutput in place of the real ones, opens a settings store on an
 * INI file in a temporary folder, and points the XDG data and cache homes there; its destructor
 * undoes all of it. The remaining helpers read every stored setting and fix the locale and zone so
 * the clock's text can be predicted.
 */
#include "support/test_support.h"

#include "platform/qt_platform.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <utility>

const QStringList AllSettingKeys = {
    QStringLiteral("Installed"),     QStringLiteral("Trans"),     QStringLiteral("TransValue"),
    QStringLiteral("Play Sound"),    QStringLiteral("Level"),     QStringLiteral("PuzzleBorder"),
    QStringLiteral("OpenLastImage"), QStringLiteral("LastImage"), QStringLiteral("Top"),
    QStringLiteral("Left"),          QStringLiteral("2.6"),
};

// The result holds one entry per key in AllSettingKeys; a key never written gets whatever
// ReadSetting returns for a missing key.
QHash<QString, QString> ReadAllSettings()
{
    QHash<QString, QString> values;
    for (const QString &key : AllSettingKeys)
        values.insert(key, ReadSetting(key));
    return values;
}

// A fixed word in keyWords wins over the tracker for the same key and is not removed here, so it
// answers every call; any other key falls through to the KeyStateTracker.
quint16 RecordingPlatform::asyncKeyState(int virtualKey)
{
    if (keyWords.contains(virtualKey))
        return keyWords.value(virtualKey);
    return keys.query(virtualKey);
}

// Qt drops the connection when context is destroyed, and the callback runs in context's thread.
void RecordingPlatform::watchKeyActivity(QObject *context, std::function<void()> wake)
{
    QObject::connect(&keys, &KeyStateTracker::activity, context, std::move(wake));
}

void RecordingPlatform::watchOverdueKeys(QObject *context, std::function<void()> poll)
{
    QObject::connect(&keys, &KeyStateTracker::pollOverdue, context, std::move(poll));
}

// With failStyleCalls set, both this and setWindowExStyle fail and leave *style untouched;
// otherwise a window never set reads as 0, QHash's default value.
bool RecordingPlatform::windowExStyle(QWidget *window, quint32 *style)
{
    if (failStyleCalls)
        return false;
    *style = styles.value(window);
    return true;
}

bool RecordingPlatform::setWindowExStyle(QWidget *window, quint32 style)
{
    if (failStyleCalls)
        return false;
    styles[window] = style;
    return true;
}

// Alpha is recorded only on a window whose recorded style already has LayeredStyle, so the style
// must be set first: styles[w] = LayeredStyle then alpha 200 records 200, while without that style
// nothing is recorded and false comes back.
bool RecordingPlatform::setLayeredAlpha(QWidget *window, quint8 alpha)
{
    if (failStyleCalls || !(styles.value(window) & LayeredStyle))
        return false;
    alphas[window] = alpha;
    return true;
}

void RecordingPlatform::setTopMost(QWidget *window)
{
    topMost << window;
}

void RecordingPlatform::openUrl(const QString &address)
{
    openedUrls << address;
}

// Every call is recorded, cancelled ones too; an empty queue cancels without consuming anything,
// and a queued nullopt cancels while using up one answer.
std::optional<QString> RecordingPlatform::openFileName(QWidget *owner, const QString &title, const QString &directory,
                                                       const QString &filter)
{
    dialogCalls << DialogCall{owner, title, directory, filter};
    if (dialogAnswers.isEmpty())
        return std::nullopt;
    return dialogAnswers.dequeue();
}

// Every call counts in clipboardFetches, then takes one of three paths: held while
// clipboardSilent, QClipboard through the base class when no scripted answer is set, or the
// scripted content delivered through a queued call, so done never runs before control returns to
// the event loop.
void RecordingPlatform::fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done)
{
    ++clipboardFetches;
    if (clipboardSilent) {
        heldClipboardFetches.append({QPointer<QObject>(context), std::move(done)});
        return;
    }
    if (!clipboardAnswer) {
        Platform::fetchClipboard(context, std::move(done));
        return;
    }
    QMetaObject::invokeMethod(
        context, [content = *clipboardAnswer, done = std::move(done)] { done(content); }, Qt::QueuedConnection);
}

// std::exchange empties the held list before any answer starts, so a fetch made meanwhile lands in
// the fresh list rather than the one being walked; the QPointer check drops questions whose
// context has been destroyed.
void RecordingPlatform::answerHeldClipboardFetches()
{
    for (auto &[context, done] : std::exchange(heldClipboardFetches, {}))
        if (context)
            Platform::fetchClipboard(context, std::move(done));
}

void RecordingPlatform::showNotice(const Notice &notice)
{
    (notice.refusing ? messages : notices) << notice.text;
    if (showNoticeBoxes)
        ShowNoticeBox(notice);
}

void RecordingPlatform::setHandCursor(QWidget *control)
{
    handCursorOn << control;
}

void RecordingPlatform::startSystemMove(QWidget *window)
{
    systemMoves << window;
}

// Raw pointers are taken before ownership moves into the install calls, and the replaced platform
// and sound output are kept so the destructor can put them back.
TestEnvironment::TestEnvironment()
{
    auto recording = std::make_unique<RecordingPlatform>();
    platform_ = recording.get();
    previous_ = installPlatform(std::move(recording));
    auto sounds = std::make_unique<RecordingSoundOutput>();
    sounds_ = sounds.get();
    previousSounds_ = installSoundOutput(std::move(sounds));
    reopenSettings();
    // The game's data and cache folders (the pasted picture, the records of
    // won games, the kept board picture) lie in the fixture's folder too,
    // never in the user's.
    for (auto &[name, folder, saved] : homes_) {
        // An unset variable is remembered as nullopt, so the destructor unsets it again instead of
        // leaving it set to an empty value.
        saved = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv(name, QFile::encodeName(dir_.filePath(QString::fromLatin1(folder))));
    }
}

// The settings store goes first, so its pending writes land while the temporary folder still
// exists; dir_ is declared first and so is destroyed last, after this body.
TestEnvironment::~TestEnvironment()
{
    currentSettings_.reset();
    settings_.reset();
    installPlatform(std::move(previous_));
    installSoundOutput(std::move(previousSounds_));
    for (const auto &[name, folder, saved] : homes_) {
        if (saved)
            qputenv(name, *saved);
        else
            qunsetenv(name);
    }
}

void TestEnvironment::reopenSettings()
{
    reopenSettings(settingsFile());
}

// currentSettings_ was built on *settings_, so it must be reset first; the other order would leave
// it briefly on a destroyed store.
void TestEnvironment::reopenSettings(const QString &file)
{
    currentSettings_.reset();
    settings_.reset();
    settings_ = std::make_unique<SettingsStore>(file, SettingsStore::Backend::IniFile);
    currentSettings_.emplace(*settings_);
}

QString TestEnvironment::settingsFile() const
{
    return dir_.filePath(QStringLiteral("config/Tilvane/Tilvane.conf"));
}

// A separate QSettings reads the file, so only what FlushSettings put on disk shows; values come
// back as text and lines in sort order, so Level=3 comes before Trans=1.
QStringList TestEnvironment::storedSettings() const
{
    FlushSettings();
    QSettings file(settingsFile(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Settings"));
    QStringList lines;
    for (const QString &key : file.childKeys())
        lines << key + QLatin1Char('=') + file.value(key).toString();
    lines.sort();
    return lines;
}

void TestEnvironment::writeSettingsFile(const QByteArray &contents)
{
    // What waits in the old store lands before the file is replaced.
    currentSettings_.reset();
    settings_.reset();
    // On a fresh fixture the config folder does not exist yet.
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QFile f(settingsFile());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(contents);
    f.close();
    reopenSettings();
}

// Missing parent folders are made, so a name like sub/p.png works; f closes as it goes out of
// scope, after the path is computed.
QString TestEnvironment::file(const QString &name, const QByteArray &contents) const
{
    const QString path = dir_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(contents);
    return path;
}

void UseKnownTimeFormat()
{
    // The system locale and the time zone are read from the environment.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("TZ", "UTC");
}

// Adds the zone name to the C locale's 24-hour time, so 13:05:09 becomes "13:05:09 UTC".
QString KnownClockText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC");
}

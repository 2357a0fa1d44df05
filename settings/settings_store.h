#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The settings store: text values under application "Tilvane",
// section "Settings". A read sees every earlier write at once; writes reach
// the disk together shortly after (half a second at most while the event
// loop runs), at FlushSettings and when the application quits.
//
// When the file cannot be read or written (something other than a file in
// its place, a lock that stays taken, a read-only or full disk), the store
// keeps its values in memory for the rest of the run and tells the player
// once, through the platform layer's notice, naming the file and the reason.
namespace SettingKey {
inline constexpr const char *Installed = "Installed";
inline constexpr const char *Trans = "Trans";
inline constexpr const char *TransValue = "TransValue";
inline constexpr const char *PlaySound = "Play Sound";
inline constexpr const char *Level = "Level";
inline constexpr const char *PuzzleBorder = "PuzzleBorder";
inline constexpr const char *OpenLastImage = "OpenLastImage";
inline constexpr const char *LastImage = "LastImage";
inline constexpr const char *Top = "Top";
inline constexpr const char *Left = "Left";
} // namespace SettingKey

class SettingsStorePrivate;

// One settings store at one location. Reads come from memory, loaded from
// the location at the first of them; writes wait in memory and reach the
// location together shortly after, at flush() and when the store goes.
class SettingsStore {
public:
    enum class Backend {
        // An INI file at the location, read and written by the store's own
        // codec under a lock.
        IniFile,
        // The system's own settings store through QSettings::NativeFormat:
        // on Windows the registry key named by the location.
        Native,
        // No location at all: values live in memory for the life of the store.
        MemoryOnly,
    };

    SettingsStore(const QString &location, Backend backend);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    QString location() const;
    // The stored text of key, or the empty text when the key is absent.
    QString read(const QString &key);
    // Stores text under key, replacing any earlier value.
    void write(const QString &key, const QString &text);
    // Writes everything pending now. True when every value written so far
    // is at the location, false when the store keeps them in memory only.
    bool flush();
    // Stores text under key unless it is there already, reading the key and
    // writing it (with everything pending) in one step under the lock that
    // every copy of the program writes under: of copies that ask at the
    // same moment, one alone is answered true. True when this call stored
    // it and it is at the location; false when the key already held text,
    // or when the store cannot reach its location.
    bool claim(const QString &key, const QString &text);

private:
    std::unique_ptr<SettingsStorePrivate> d;
};

// The per-user store: on Linux the INI file
// $XDG_CONFIG_HOME/Tilvane/Tilvane.conf; on Windows the registry key
// HKEY_CURRENT_USER\Software\Tilvane.
QString DefaultSettingsLocation();
SettingsStore::Backend DefaultSettingsBackend();

// The texts an INI store at location holds under keys, in their order,
// read without a store: for a look at the settings before the program has
// its windows, when nobody could be told of a file that cannot be read.
// Empty texts when a key is not there, the file cannot be read, or the
// backend is not an INI file.
QStringList PeekStoredSettings(const QString &location, SettingsStore::Backend backend, const QStringList &keys);

// Makes a store the one the functions below act on, for the life of this
// object, and puts the previous one back when it goes. The store must
// outlive it. Scopes nest: the last one made is the first to go.
class CurrentSettingsStore {
public:
    explicit CurrentSettingsStore(SettingsStore &store);
    ~CurrentSettingsStore();
    CurrentSettingsStore(const CurrentSettingsStore &) = delete;
    CurrentSettingsStore &operator=(const CurrentSettingsStore &) = delete;

private:
    SettingsStore *previous_;
};

// The current store's read, write, flush and location. With no store made
// current, the values live in memory only and FlushSettings says false: a
// program that wants its settings kept says where, as main does.

// The stored text of key, or the empty text when the key is absent.
QString ReadSetting(const QString &key);
// Stores text under key, replacing any earlier value.
void WriteSetting(const QString &key, const QString &text);

// Writes everything pending to disk now. Called at shutdown and on the way
// out after a termination request. True when every value written so far
// is on disk, false when the store keeps them in memory only.
bool FlushSettings();

// The current store's claim: true for the one copy of the program that
// stores text under key first.
bool ClaimSetting(const QString &key, const QString &text);

// Where the current store lives; empty when it lives in memory only.
QString SettingsLocation();

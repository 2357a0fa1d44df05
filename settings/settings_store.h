#pragma once

#include <QString>

// The per-user settings store: text values under application "Tilvane",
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

// The stored text of key, or the empty text when the key is absent.
QString ReadSetting(const QString &key);
// Stores text under key, replacing any earlier value.
void WriteSetting(const QString &key, const QString &text);

// Writes everything pending to disk now. Called at shutdown and on the way
// out after a termination request. True when every value written so far
// is on disk, false when the store keeps them in memory only.
bool FlushSettings();

// Where the store lives. On Linux the INI file
// $XDG_CONFIG_HOME/Tilvane/Tilvane.conf; on Windows the registry key
// HKEY_CURRENT_USER\Software\Tilvane. Tests point it elsewhere.
QString SettingsLocation();
void SetSettingsLocationForTesting(const QString &iniFilePath);

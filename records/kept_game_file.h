#pragma once

#include "board/game_state.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <optional>

// The game in progress, kept in a file of the game's own beside the
// records, so that quitting, logging out, a crash or a power cut does not
// lose it: the next start puts it back on the board.

// A game left unfinished: its state, and the picture file it was played
// on (empty for the built-in picture), which the next start reads again.
struct KeptGame {
    GameState state;
    QString picturePath;
    friend bool operator==(const KeptGame &, const KeptGame &) = default;
};

// Where the game in progress is kept; empty when the system names no data
// folder.
QString KeptGameFilePath();

// No kept game's file comes near this; a larger one is not read at all.
inline constexpr qint64 MaxKeptGameFileBytes = 64 * 1024;

// The file's text: a line naming the format, a line with the picture
// file's path (percent-encoded, "-" for the built-in picture), then the
// state's own text (GameState::toText).
QByteArray KeptGameText(const KeptGame &game);
// The game a text holds; nothing unless it is exactly what KeptGameText
// writes for a valid state.
std::optional<KeptGame> KeptGameFromText(QByteArrayView text);

// The game kept at path, or nothing: no file, or one that is damaged, too
// large, unreadable, or something other than a file (a FIFO is not waited
// on). *why, when given, says why a file there was not taken.
std::optional<KeptGame> ReadKeptGameFile(const QString &path, QString *why = nullptr);

// Keeps game at path beside the calling thread, replacing the file whole
// (a crash mid-write leaves the previous game), readable by its owner
// alone. Writes are carried out one at a time and in the order asked:
// when several wait, only the latest is written, so an earlier state
// never lands over a later one. When the file cannot be written the game
// goes on and the player is told once in the run.
void KeepGameBeside(const QString &path, const KeptGame &game);
// Removes the kept game at path the same way (in order with the writes).
// Only a file is removed; whatever else stands there is left alone.
void ForgetKeptGameBeside(const QString &path);
// Waits at most wait for the writes asked for so far to be carried out
// (at shutdown); true when none is left.
bool FinishKeepingGames(std::chrono::milliseconds wait);

#pragma once

#include "board/game_state.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <memory>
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

// The kept game's file belongs to one copy of the game at a time: the
// copy that claims it first (a lock beside it, held as long as the copy
// runs) reads the game left there and keeps its own; another copy running
// meanwhile neither reads nor writes it, so neither copy's game is lost to
// the other's. Claiming and reading may wait on the disk, so both run
// beside the window's thread, once, in whichever thread asks first.
class KeptGameClaim {
public:
    explicit KeptGameClaim(QString path);
    ~KeptGameClaim(); // the file is let go
    KeptGameClaim(const KeptGameClaim &) = delete;
    KeptGameClaim &operator=(const KeptGameClaim &) = delete;

    const QString &path() const { return path_; }

    struct Found {
        bool held = false;            // this copy keeps its games in the file
        std::optional<KeptGame> game; // the game the file held when claimed
        QString why;                  // why something there was not taken as a game
    };
    // Claims the file and reads it the first time; later calls wait for
    // that and give what it found. Never called on the window's thread.
    const Found &settle();

private:
    struct Settling;
    QString path_;
    std::unique_ptr<Settling> d;
};

// The claim the program made before its window, so as to read the kept
// game's picture ahead; the window takes it, once (null when none was made).
void OfferStartClaim(std::shared_ptr<KeptGameClaim> claim);
std::shared_ptr<KeptGameClaim> TakeStartClaim();

// Keeps game in the claim's file beside the calling thread, replacing the
// file whole (a crash mid-write leaves the previous game), readable by its
// owner alone; nothing when another copy holds the file. Writes are carried
// out one at a time and in the order asked: when several wait, only the
// latest is written, so an earlier state never lands over a later one.
// When the file cannot be written the game goes on and the player is told
// once in the run.
void KeepGameBeside(const std::shared_ptr<KeptGameClaim> &claim, const KeptGame &game);
// Removes the kept game the same way (in order with the writes). Only a
// file is removed; whatever else stands there is left alone.
void ForgetKeptGameBeside(const std::shared_ptr<KeptGameClaim> &claim);
// The same, but only while lastKept is the last game asked to be kept in
// this run (nothing: while nothing has been asked yet, the file still
// holding what the claim found): a won game whose count has landed goes, a
// game started since stays.
void ForgetKeptGameBesideIfStill(const std::shared_ptr<KeptGameClaim> &claim, const std::optional<KeptGame> &lastKept);
// Waits at most wait for the writes asked for so far to be carried out
// (at shutdown); true when none is left.
bool FinishKeepingGames(std::chrono::milliseconds wait);

#pragma once

#include "board/records.h"

#include <QString>

#include <functional>

class QObject;

// The records file of this user: one record a line (GameRecords::toText),
// in the game's data folder beside the pasted picture. It is read only when
// a game is won, so a start of the game never waits on it.

// Where the records are kept; empty when the system names no data folder.
QString RecordsFilePath();

// Counts a won game: under the file's lock (another copy of the game may
// be winning at the same moment), the file is read afresh, the game weighed
// against what it holds and against the games won earlier in this run, and
// the whole written back in one step. When the file cannot be read or
// written, or is larger than any the game writes, this run's records stay
// in memory and the player is told once, naming the file and the reason;
// the file is then left as it is. It waits on the file, so the window's
// thread never calls it: see CountWonGameBeside.
RecordVerdict CountWonGame(const FinishedGame &game);

// The same on a thread beside the caller's, which never waits for it: a data
// folder on a mount that answers late, or never, holds up nothing. done is
// called with the verdict on the application's thread once it is known,
// unless receiver is gone by then (at once, when the platform layer runs
// the work in the calling thread).
void CountWonGameBeside(const FinishedGame &game, QObject *receiver, std::function<void(const RecordVerdict &)> done);

// A file larger than this is none of the game's making (no records file it
// writes comes near it): it is not read and never replaced.
inline constexpr qint64 MaxRecordsFileBytes = 16 << 20;

// Reads the records the file at path holds; an absent file holds none.
// Only a regular file is read, and never waited on. False, with the reason,
// when something else is in its place, it cannot be read, or it is larger
// than MaxRecordsFileBytes (then *tooLarge is set, and nothing is read).
bool ReadRecordsFile(const QString &path, GameRecords *records, QString *why, bool *tooLarge = nullptr);
// Replaces the file at path with records, whole; on failure the old file
// stays as it was and *why says why.
bool WriteRecordsFile(const QString &path, const GameRecords &records, QString *why);
// Adds records to the file at path under its lock, so that writers in
// other copies of the game (or other threads) merging at the same time
// each keep theirs: read, merged, replaced whole. *merged is what the file
// holds now. False, the file left as it was, when it cannot be locked,
// read or written; *tooLarge as for ReadRecordsFile.
bool MergeIntoRecordsFile(const QString &path, const GameRecords &records, GameRecords *merged, QString *why,
                          bool *tooLarge = nullptr);

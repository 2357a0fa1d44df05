#pragma once

#include "board/records.h"

#include <QString>

// The records file of this user: one record a line (GameRecords::toText),
// in the game's data folder beside the pasted picture. It is read only when
// a game is won, so a start of the game never waits on it.

// Where the records are kept; empty when the system names no data folder.
QString RecordsFilePath();

// Counts a won game: the file is read afresh (another copy of the game may
// have written since), the game weighed against what it holds and against
// the games won earlier in this run, and the whole written back in one
// step. When the file cannot be read or written, this run's records stay
// in memory and the player is told once, naming the file and the reason;
// the file is then left as it is.
RecordVerdict CountWonGame(const FinishedGame &game);

// A file larger than this is read up to here: no records file the game
// writes comes near it.
inline constexpr qint64 MaxRecordsFileBytes = 16 << 20;

// Reads the records the file at path holds; an absent file holds none.
// Only a regular file is read, and never waited on. False, with the reason,
// when something else is in its place or it cannot be read.
bool ReadRecordsFile(const QString &path, GameRecords *records, QString *why);
// Replaces the file at path with records, whole; on failure the old file
// stays as it was and *why says why.
bool WriteRecordsFile(const QString &path, const GameRecords &records, QString *why);

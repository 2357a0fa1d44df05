#pragma once

class QLockFile;

#include <QByteArray>
#include <QString>

#include <initializer_list>

class QFile;
class QFileDevice;

// File-system calls that must never block the game: a FIFO or a device can
// stand where a regular file is expected, and opening one for reading waits
// for a writer that never comes.

// Reads the regular file at path whole (a symbolic link is followed). An
// absent file reads as empty with *exists false. Anything else in its
// place (a folder, a FIFO, a device) is refused without waiting, as is a
// file that cannot be read; *error then says why and false is returned.
// With a sizeLimit of 0 or more, a file larger than that is not read at
// all, and one that grows past it while it is read is read no further than
// one byte past it: false, with *tooLarge set and *error giving its size.
// Every bounded file of the game is read here.
bool ReadRegularFile(const QString &path, QByteArray *contents, bool *exists, QString *error, qint64 sizeLimit = -1,
                     bool *tooLarge = nullptr);

// Opens path into *file for reading only when it names a regular file. The
// type is checked on the opened file itself, so a path swapped for a FIFO or
// a device after a check is still never read. Otherwise false, with *reason
// saying in a few words why: the file does not exist, it is not a regular
// file, or it cannot be read.
bool OpenRegularFile(const QString &path, QFile *file, QString *reason);

// Why a file call failed, for the player. The common failures are told in
// the game's own words (no such file or folder, access denied, a read-only
// disk, a full disk, a file larger than the system allows); anything else in
// the system's words. code is the system's error number: errno on POSIX
// systems, GetLastError() on Windows.
QString SystemErrorText(int code);
// The same for a file whose call has failed, from the error it keeps.
QString FileErrorText(const QFileDevice &file);

// A file's size for the player to read, in bytes, KB, MB or GB of 1024, with
// the given number of decimals, in the game's language.
QString DataSizeText(qint64 bytes, int decimals);

// Reads exactly count bytes from file into memory at into; false when
// fewer are there or the read fails.
bool ReadExactly(QFile &file, char *into, qint64 count);

// Replaces the file at path with contents, whole: written unbuffered to a
// new file beside it, so a short write (a full disk, a size limit) shows in
// the count and is never committed as a cut file, then put in the old one's
// place in one step. On any failure the old file is left as it was and
// *error says why. A symbolic link at path is written through.
bool SaveFileWhole(const QString &path, const QByteArray &contents, QString *error);
// How a saved file may be seen. Shared: as the user's files are made, and
// a symbolic link at the path is written through (a dotfile manager links
// the settings). Private, for a copy of the player's picture: readable and
// writable by its owner alone, and a symbolic link at the path is replaced
// by the file, never followed to wherever it points.
enum class SavedFile { Shared, Private };
// The same for contents given in parts, written one after the other.
bool SaveFileWhole(const QString &path, std::initializer_list<QByteArrayView> parts, QString *error,
                   SavedFile kind = SavedFile::Shared);

// True when nothing but a regular file (or nothing at all) is at path.
// Otherwise false, with *error saying what is there.
bool IsRegularFileOrAbsent(const QString &path, QString *error);

// A writer killed between creating its lock file and writing its owner into
// it leaves the file empty. Such a lock names nobody, so it would only count
// as abandoned after half a minute. An empty lock that nobody holds (its
// owner keeps a file lock on it while it lives) and that stays empty a
// moment later is removed.
void RemoveAbandonedLockFile(const QString &lockPath);

// Makes the folder of the file at path and takes the file's lock
// (path.lock) into *lock, waiting up to waitMs for another copy of the game
// to let it go; false, with why, when it cannot.
bool LockFileForChange(const QString &path, QLockFile *lock, int waitMs, QString *why);

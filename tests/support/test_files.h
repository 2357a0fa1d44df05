#pragma once

// File-system shapes the tests put in a file's place, and a way to tell
// whether a file was replaced, written once for every system the tests
// build on.

#include <QString>

// True where the file system has named pipes (every Unix): then
// MakeNamedPipe can put one in a file's place.
bool HasNamedPipes();
// Creates a named pipe nobody writes to at path. False when it cannot, and
// always on systems without named pipes.
bool MakeNamedPipe(const QString &path);

// Tells one file from the next that takes its name: it changes when the
// file at path is replaced whole (renamed over), even when the system hands
// the freed inode number straight back. Empty when nothing is there.
QString FileVersion(const QString &path);

// The most memory the process has held at once since RestartPeakMemory (or
// since it started), in KiB; -1 where the system does not say. Memory, not
// time, tells whether a file was read: it holds on a loaded machine.
qint64 PeakMemoryKiB();
// Starts the peak afresh from what the process holds now; false where the
// system cannot.
bool RestartPeakMemory();

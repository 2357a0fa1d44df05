#pragma once

#include "platform/native/clipboard_content.h"

#include <chrono>
#include <functional>

// Reads the X clipboard on a connection of its own, as any other client
// would: it blocks the calling thread, so it runs beside the window's.
// Each answer of the clipboard's owner is waited for at most patience (a
// transfer in pieces waits that long for each piece); an owner that keeps
// silent gives NoAnswer. Copied files win over picture data; a transfer
// larger than maxBytes is dropped. cancelled is asked every few
// milliseconds and ends the wait at once.
ClipboardContent FetchX11Clipboard(std::chrono::milliseconds patience, qint64 maxBytes,
                                   const std::function<bool()> &cancelled);

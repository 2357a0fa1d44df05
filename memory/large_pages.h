#pragma once

#include <QtGlobal>

// Asks the system for large pages for the whole large pages inside the
// size bytes at data, not yet touched: a hint, for buffers of many
// megabytes about to be filled. Filling a buffer in small pages costs a
// fault every few kilobytes, which on virtual machines adds up to more than
// the filling itself. Its failure changes nothing but the speed.
void AdviseLargePages(void *data, qsizetype size);

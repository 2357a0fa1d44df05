#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

// Asks the system for large pages for the whole large pages inside the
// size bytes at data, not yet touched: a hint, for buffers of many
// megabytes about to be filled. Filling a buffer in small pages costs a
// fault every few kilobytes, which on virtual machines adds up to more than
// the filling itself. Its failure changes nothing but the speed.
void AdviseLargePages(void *data, qsizetype size);

// A new array of size bytes about to be filled, the same way: one of a
// megabyte or more begins on a large page. Its bytes are as they come. An
// empty array when the memory cannot be had.
QByteArray LargePageBytes(qsizetype size);

// A new image of size and format for pixels about to be filled: one of a
// megabyte or more begins on a large page and is asked of the system in
// large pages, where it offers them. Its pixels are as they come: fill
// them. A null image when the memory cannot be had.
QImage LargePageImage(QSize size, QImage::Format format);

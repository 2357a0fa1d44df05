#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <future>
#include <optional>

// The colour behind the board, which a transparent picture shows through.
inline constexpr int BoardBackColour = 0xE0E0E0;

// What the board's fit needs to know of the window: its inner height and
// the screen's width (twips), and the screen's density.
struct BoardFit {
    double windowHeight = 0;
    double screenWidth = 0;
    qreal density = 1;
};

// Where the board's picture came from when it was read from a file: its
// full size, the size it was read at and, when that is smaller, the file's
// picture bytes, kept in memory. A layout for another window size decodes
// it again from these bytes, never from the file, which may have changed or
// gone since. A picture read at its full size keeps no bytes: the picture
// itself is then the whole picture. (For a 24-megapixel photograph the
// bytes are a few megabytes, the decoded picture 96.)
struct PictureOrigin {
    QByteArray data;
    QSize fullSize;
    QSize readSize;
    qint64 key = 0; // the picture's cache key when read
    // RecordPicture::ContentKey of the file's bytes, worked out beside the
    // window's thread so that opening a picture does not wait for it.
    std::shared_future<QByteArray> contentKey;
};

// A picture read for the board, with what a later fit needs to read it
// again, or why it could not be read.
struct BoardPictureRead {
    QImage picture;
    PictureOrigin origin;
    QString why;
};

// Reads a picture file for the board (see ReadPictureFile). A picture the
// board's fit would scale down is decoded straight to the size the fit
// gives it, not at its full size first. Transparent pixels show the board's
// back colour. Safe on any thread: it touches no window. The content key
// is worked out beside the caller at once, or, with KeyLater, only when
// WorkOutContentKey is called or the key is first asked for.
enum class ContentKeyStart { Now, KeyLater };
// fileBytes, when given, are the picture's bytes already read from path
// (by ReadJpegFileBytes): the file is not read again.
BoardPictureRead ReadBoardPictureFor(const BoardFit &fit, const QString &path,
                                     ContentKeyStart keyStart = ContentKeyStart::Now,
                                     std::optional<QByteArray> fileBytes = std::nullopt);
// A start's reading of the last picture from its file's bytes (as
// ReadJpegFileBytes gives them), when the board's picture of those bytes
// was kept for this fit (see kept_picture.h): the kept pixels, with the
// content key already worked out, as ReadBoardPictureFor would have given
// them. Nothing when no such picture is kept.
std::optional<BoardPictureRead> ReadKeptBoardPictureFor(const BoardFit &fit, const QByteArray &fileBytes);
// Works out a content key left for later beside the calling thread; one
// already worked out, or under way, is left as it is.
void WorkOutContentKey(const std::shared_future<QByteArray> &key);
// The same for a picture file's bytes in memory.
BoardPictureRead ReadBoardPictureDataFor(const BoardFit &fit, const QByteArray &data);

// Before a layout: the board's picture, read at a reduced size for another
// window size or density, decoded again for fit from the bytes its origin
// keeps in memory, so the board shows what the full picture fitted to the
// window would show; the new origin keeps those bytes and the content key.
// The file is not read again. Nothing when there is nothing to read again:
// picture is not the one origin was read for, its origin keeps no bytes, it
// was read at the size fit gives it, or it cannot be decoded again.
std::optional<BoardPictureRead> RereadBoardPictureFor(const BoardFit &fit, const PictureOrigin &origin,
                                                      const QImage &picture);

// Keeps the board's picture for the next start beside the calling thread,
// when the next start would have to decode it again: a JPEG read at a
// reduced size, picture still the one origin was read for, and
// nextStartReopensIt (asked last) true. True when it has set off keeping it.
bool KeepBoardPictureFor(const PictureOrigin &origin, const QImage &picture,
                         const std::function<bool()> &nextStartReopensIt);

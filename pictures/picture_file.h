#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

// Reads a picture file for the board. Only regular files are read; the
// format is taken from the content; pictures whose header claims more than
// MaxPicturePixels, or more than the file's data can fill, are refused before
// anything is decoded, and so is a picture whose data ends before its
// picture does. Returns a null image on any failure, with a short reason in
// *why when given. Of an icon file, the largest picture is read.
//
// reducedSize, when given, is asked with the picture's full size (as it
// shows, after any turn its file asks for) and may answer a smaller size
// to decode to instead: JPEG pictures then decode at a fraction of the
// cost and memory. An empty answer reads the picture at its full size.
//
// data, when given, receives the bytes of the file that make the picture
// (what follows a JPEG's end is left out), from which ReadPictureData can
// decode it again without the file.
QImage ReadPictureFile(const QString &path, QString *why = nullptr,
                       const std::function<QSize(QSize fullSize)> &reducedSize = {}, QByteArray *data = nullptr);
// The same for a picture file's bytes already in memory.
QImage ReadPictureData(const QByteArray &data, QString *why = nullptr,
                       const std::function<QSize(QSize fullSize)> &reducedSize = {});
// The bytes of a JPEG file that make its picture, read and checked as
// ReadPictureFile reads them, for ReadPictureData to decode; nothing when
// the file is not a JPEG or cannot be read. It touches the file alone, not
// Qt's image readers, so it may run before the application object exists.
std::optional<QByteArray> ReadJpegFileBytes(const QString &path);
// True when bytes begin as a JPEG file does.
bool IsJpegData(QByteArrayView bytes);

inline constexpr qint64 MaxPicturePixels = 100'000'000;
// A JPEG's own data ends within this many bytes of the file's start, or it
// is refused: the search for its end reads no further.
inline constexpr qint64 MaxJpegFileBytes = 128 << 20;
// The largest picture stored without compression, with room for its header.
inline constexpr qint64 MaxPictureFileBytes = MaxPicturePixels * 4 + (1 << 20);
// Entries of an icon file looked at for the largest.
inline constexpr int MaxIconEntries = 256;

#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Reads a picture file for the board. Only regular files are read; the
// format is taken from the content; pictures whose header claims more than
// MaxPixels are refused before anything is decoded. Returns a null image on
// any failure, with a short reason in *why when given.
//
// reducedSize, when given, is asked with the picture's full size (as it
// shows, after any turn its file asks for) and may answer a smaller size
// to decode to instead: JPEG pictures then decode at a fraction of the
// cost and memory. An empty answer reads the picture at its full size.
QImage ReadPictureFile(const QString &path, QString *why = nullptr,
                       const std::function<QSize(QSize fullSize)> &reducedSize = {});

inline constexpr qint64 MaxPicturePixels = 100'000'000;

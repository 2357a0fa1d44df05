#pragma once

#include <QImage>
#include <QString>

// Reads a picture file for the board. Only regular files are read; the
// format is taken from the content; pictures whose header claims more than
// MaxPixels are refused before anything is decoded. Returns a null image on
// any failure, with a short reason in *why when given.
QImage ReadPictureFile(const QString &path, QString *why = nullptr);

inline constexpr qint64 MaxPicturePixels = 100'000'000;

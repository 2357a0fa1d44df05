#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

class QImage;

// Picture files made by the tests: encoded by Qt, or written byte by byte.

// image encoded in format; stops the test program when Qt cannot write it.
QByteArray Encoded(const QImage &image, const char *format);

// The mean difference of the colour channels of a and b (of one size), 0 to
// 255.
double MeanDifference(const QImage &a, const QImage &b);

// count bytes from a generator seeded with seed: the same every run.
QByteArray RandomBytes(int count, quint32 seed);

// A picture of one colour, encoded in format ("BMP", "JPG", "PNG", ...).
QByteArray EncodedPicture(const char *format, QSize size = QSize(400, 300), QRgb colour = qRgb(10, 120, 200));

// Little-endian 16- and 32-bit values written into a file image at byte at,
// for headers made by hand.
void put16le(QByteArray &b, qsizetype at, quint32 v);
void put32le(QByteArray &b, qsizetype at, quint32 v);

// Qt reads GIF but does not write it. A GIF of size whose pixels are
// indices (one byte each, below 128) into palette (128 RGB triples), with
// extensions (whole blocks, such as a graphic control) before the image.
// The codes are 8 bits with a clear code every 100 pixels, so no code ever
// widens and every code is one byte.
QByteArray Gif128(QSize size, const QByteArray &palette, const QByteArray &extensions, const QByteArray &indices);

// A BMP header that claims width x height pixels and carries no pixels.
QByteArray BmpHeaderClaiming(int width, int height);

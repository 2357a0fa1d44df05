#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

// A photograph far larger than the board is read here straight to the size
// the board wants: the decoder scales by eighths on the way, and each row
// it gives is averaged into the smaller picture at once, so the picture is
// never held at a size in between. Only YCbCr, RGB and grey JPEGs are read
// here; others (CMYK, say) and readers built without the JPEG library are
// left to the general decoder.
struct JpegRead {
    enum class Outcome {
        Read,       // picture holds the reduced picture
        Damaged,    // the data is broken or ends early
        NotHandled, // a kind this reader leaves to the general decoder
    };
    Outcome outcome = Outcome::NotHandled;
    QImage picture;
};

// Reads the JPEG in file, whose stored picture (before any turn its
// metadata asks for) is larger than size in at least one direction and no
// smaller in either, at size. The turn is left to the caller.
JpegRead ReadReducedJpeg(QByteArrayView file, QSize size);

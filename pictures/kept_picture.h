#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The board's picture of the last photograph, kept between starts.
//
// A start that reopens a large photograph spends most of its time decoding
// it, yet the board shows only the small picture made from it for the
// screen. That picture is kept in the cache folder with what it was made
// from and for, and a start that finds the same bytes and the same fit
// reads it back instead of decoding the photograph again. One picture is
// kept: the last one written. Anything in the file that does not match, in
// any way, means there is nothing kept, and the photograph is decoded.

// What a kept picture was made from and for.
struct KeptPictureKey {
    QByteArray contentKey; // RecordPicture::ContentKey of the picture file's bytes
    qint64 dataSize = 0;   // how many bytes those were
    QSize fullSize;        // the picture's own size
    QSize readSize;        // the smaller size it was read at for the board
    qreal density = 1;     // the screen density it was read for

    friend bool operator==(const KeptPictureKey &, const KeptPictureKey &) = default;
};

// Where the picture is kept: in the user's cache folder.
QString KeptPicturePath();

// Writes picture (readSize, RGB32) under key to file, whole or not at all,
// creating its folder; like the player's own picture, the file is for its
// owner's eyes only. A picture kept there under the same key is left as it
// is. False when nothing was written.
bool KeepPicture(const QString &file, const KeptPictureKey &key, const QImage &picture);

// What the picture kept in file was made from, when file holds one.
std::optional<KeptPictureKey> KeptPictureKeyIn(const QString &file);

// The picture kept in file, when it is there whole and wanted accepts what
// it was kept under (then also given in *key); otherwise a null image. Its
// device pixel ratio is left at 1.
QImage ReadKeptPicture(const QString &file, const std::function<bool(const KeptPictureKey &)> &wanted,
                       KeptPictureKey *key);

/*
 * Keeps one decoded board picture in a cache file and reads it back. The file is a QDataStream
 * header (byte order, the key's fields, pixel byte count), followed by the raw RGB32 pixels.
 * readHeader accepts a file only when every field is plausible and the file's size is exactly the
 * header plus the pixels. Both KeptPictureKeyIn and ReadKeptPicture go through readHeader.
 * KeepPicture skips writing when the same key is already kept, and saves the header and pixels in
 * one call.
 */
#include "pictures/kept_picture.h"

#include "memory/large_pages.h"
#include "pictures/picture_file.h"
#include "platform/system/files.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// The file: a header written with QDataStream, then the picture's pixels as
// they lie in memory (hence the byte order in the header).
constexpr quint32 Magic = 0x544C4B50; // "TLKP"
// Raised whenever the way the board's pictures are made changes, so a
// picture kept by an earlier version is made afresh.
constexpr quint32 Version = 1;
// The header is parsed from at most this many bytes; a longer one reads past the end and is
// refused.
constexpr qint64 MaxHeaderBytes = 256;
constexpr QImage::Format KeptFormat = QImage::Format_RGB32;

QByteArray headerFor(const KeptPictureKey &key, qint64 pixelBytes)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // A fixed stream version lets writer and reader agree on how QSize and QByteArray are encoded.
    out.setVersion(QDataStream::Qt_6_0);
    // The field order must match readHeader's exactly.
    out << Magic << Version << quint8(QSysInfo::ByteOrder) << key.dataSize << key.contentKey << key.fullSize
        << key.readSize << double(key.density) << pixelBytes;
    return header;
}

// Four bytes a pixel, so rows need no padding.
qint64 pixelBytesFor(QSize size)
{
    // For example, 1920 by 1080 gives 8,294,400 bytes.
    return qint64(size.height()) * size.width() * 4;
}

bool plausible(const KeptPictureKey &key)
{
    const QSize full = key.fullSize, read = key.readSize;
    // Only a reduced picture is kept: read may be no larger than full in either direction and must
    // differ from it.
    return key.contentKey.size() == 32 && key.dataSize > 0 && full.width() > 0 && full.height() > 0
           && qint64(full.width()) * full.height() <= MaxPicturePixels && read.width() > 0 && read.height() > 0
           && read.width() <= full.width() && read.height() <= full.height() && read != full && key.density >= 1
           && key.density <= 16;
}

struct Header {
    KeptPictureKey key;
    qint64 headerBytes = 0;
};

// The header of the open file, when it is a whole kept picture's: the
// pixels it announces are all there and nothing follows them.
std::optional<Header> readHeader(QFile &file)
{
    // A file shorter than this yields fewer bytes, and the stream then fails.
    QByteArray start = file.read(MaxHeaderBytes);
    QBuffer buffer(&start);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    quint8 byteOrder = 0;
    Header header;
    double density = 0;
    qint64 pixelBytes = 0;
    in >> magic >> version >> byteOrder >> header.key.dataSize >> header.key.contentKey >> header.key.fullSize
        >> header.key.readSize >> density >> pixelBytes;
    header.key.density = density;
    // Where the pixels begin.
    header.headerBytes = buffer.pos();
    // A cut-short file, or one with extra bytes, fails the size test.
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version
        || byteOrder != quint8(QSysInfo::ByteOrder) || !plausible(header.key)
        || pixelBytes != pixelBytesFor(header.key.readSize) || file.size() != header.headerBytes + pixelBytes)
        return std::nullopt;
    return header;
}

} // namespace

QString KeptPicturePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/last-picture.kept");
}

std::optional<KeptPictureKey> KeptPictureKeyIn(const QString &file)
{
    QFile kept;
    QString reason;
    if (!OpenRegularFile(file, &kept, &reason))
        return std::nullopt;
    const std::optional<Header> header = readHeader(kept);
    if (!header)
        return std::nullopt;
    return header->key;
}

QImage ReadKeptPicture(const QString &file, const std::function<bool(const KeptPictureKey &)> &wanted,
                       KeptPictureKey *key)
{
    QFile kept;
    QString reason;
    if (!OpenRegularFile(file, &kept, &reason))
        return QImage();
    const std::optional<Header> header = readHeader(kept);
    // wanted is asked before any pixels are read. The seek is needed because the header read went
    // past the header's end.
    if (!header || !wanted(header->key) || !kept.seek(header->headerBytes))
        return QImage();
    QImage picture = LargePageImage(header->key.readSize, KeptFormat);
    // The size test means the image has no row padding, so the pixels are read in one run.
    if (picture.isNull() || picture.sizeInBytes() != pixelBytesFor(header->key.readSize)
        || !ReadExactly(kept, reinterpret_cast<char *>(picture.bits()), picture.sizeInBytes()))
        return QImage();
    *key = header->key;
    return picture;
}

bool KeepPicture(const QString &file, const KeptPictureKey &key, const QImage &picture)
{
    if (!plausible(key) || picture.size() != key.readSize || picture.format() != KeptFormat
        || picture.sizeInBytes() != pixelBytesFor(key.readSize))
        return false;
    // An empty optional never equals key, so a missing or unreadable file is written.
    if (KeptPictureKeyIn(file) == key)
        return false;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QString why;
    // Header and pixels are passed as two pieces of the one file.
    return SaveFileWhole(file,
                         {QByteArrayView(headerFor(key, picture.sizeInBytes())),
                          QByteArrayView(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes())},
                         &why, SavedFile::Private);
}

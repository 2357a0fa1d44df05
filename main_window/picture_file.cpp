#include "main_window/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Room for the largest picture accepted, decoded to 32-bit pixels, in the
// reader's unit (MiB). Qt's default is lower and would refuse large
// photographs; anything beyond this is refused without being allocated.
constexpr int AllocationLimitMiB = int((MaxPicturePixels * 4 + (1 << 20) - 1) / (1 << 20));

// Opens path for reading only when it names a regular file. The type is
// checked on the opened file itself, so a path swapped for a FIFO or a
// device after the check is still never read; the open does not wait for a
// FIFO's writer.
bool openRegularFile(const QString &path, QFile *file, QString *reason)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ENOENT ? QStringLiteral("the file does not exist")
                                  : QStringLiteral("the file cannot be read");
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = QStringLiteral("the file cannot be read");
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = QStringLiteral("the file does not exist");
        return false;
    }
    if (!info.isFile()) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("the file cannot be read");
        return false;
    }
    return true;
#endif
}

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

// A JPEG may carry anything after its end (phones append a video), so its
// end is found by walking its segments to the end-of-image marker.
bool jpegReachesItsEnd(QFile &file)
{
    const qint64 at = file.pos();
    file.seek(0);
    QByteArray chunk;
    int index = 0;
    auto next = [&](int *byte) {
        if (index >= chunk.size()) {
            chunk = file.read(1 << 16);
            index = 0;
            if (chunk.isEmpty())
                return false;
        }
        *byte = quint8(chunk.at(index++));
        return true;
    };
    auto skip = [&](qint64 count) {
        const qint64 buffered = chunk.size() - index;
        if (count <= buffered) {
            index += int(count);
            return true;
        }
        const qint64 target = file.pos() + (count - buffered);
        chunk.clear();
        index = 0;
        return target <= file.size() && file.seek(target);
    };
    auto found = [&](bool result) {
        file.seek(at);
        return result;
    };

    int a = 0, b = 0;
    if (!next(&a) || !next(&b) || a != 0xFF || b != 0xD8)
        return found(false);
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            int byte = 0;
            do {
                if (!next(&byte))
                    return found(false);
            } while (byte != 0xFF);
            do {
                if (!next(&byte))
                    return found(false);
            } while (byte == 0xFF);
            marker = byte;
        }
        const int m = marker;
        marker = -1;
        if (m == 0xD9)
            return found(true);
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0x00)
            continue;
        int hi = 0, lo = 0;
        if (!next(&hi) || !next(&lo))
            return found(false);
        const int length = (hi << 8) | lo;
        if (length < 2 || !skip(length - 2))
            return found(false);
        if (m != 0xDA)
            continue;
        // Entropy-coded data: runs until a marker other than a stuffed
        // zero or a restart.
        for (;;) {
            if (index >= chunk.size()) {
                chunk = file.read(1 << 16);
                index = 0;
                if (chunk.isEmpty())
                    return found(false);
            }
            const char *from = chunk.constData() + index;
            const void *hit = std::memchr(from, 0xFF, size_t(chunk.size() - index));
            if (!hit) {
                index = chunk.size();
                continue;
            }
            index += int(static_cast<const char *>(hit) - from) + 1;
            int byte = 0;
            do {
                if (!next(&byte))
                    return found(false);
            } while (byte == 0xFF);
            if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7))
                continue;
            marker = byte;
            break;
        }
    }
}

// Qt's decoders fill in what a cut-off file lacks and report success. A
// file that ends before its picture does is refused here instead: a
// half-downloaded photo is not the player's picture.
bool endsWhereItsPictureEnds(QFile &file, const QByteArray &format)
{
    const qint64 size = file.size();
    if (format == "bmp") {
        // Uncompressed rows: the pixels must all be there.
        const qint64 at = file.pos();
        file.seek(0);
        const QByteArray header = file.read(34);
        file.seek(at);
        if (header.size() < 34)
            return false;
        const qint64 offset = littleEndian32(header, 10);
        const qint64 width = qint32(littleEndian32(header, 18));
        const qint64 height = qint32(littleEndian32(header, 22));
        const int bitCount = quint8(header.at(28)) | (quint8(header.at(29)) << 8);
        const quint32 compression = littleEndian32(header, 30);
        if (littleEndian32(header, 14) < 40 || (compression != 0 && compression != 3) || width <= 0)
            return true;
        const qint64 rowBytes = ((width * bitCount + 31) / 32) * 4;
        return offset + rowBytes * (height < 0 ? -height : height) <= size;
    }
    if (format == "jpeg")
        return jpegReachesItsEnd(file);
    if (format == "gif") {
        // A GIF ends with its trailer byte; some writers pad the file after it.
        const qint64 tail = std::min<qint64>(size, 4096);
        const qint64 at = file.pos();
        file.seek(size - tail);
        const QByteArray last = file.read(tail);
        file.seek(at);
        int end = last.size();
        while (end > 0 && (last.at(end - 1) == '\0' || last.at(end - 1) == '\n' || last.at(end - 1) == '\r'))
            --end;
        return end > 0 && last.at(end - 1) == 0x3B;
    }
    return true;
}


} // namespace

QImage ReadPictureFile(const QString &path, QString *why, const std::function<QSize(QSize)> &reducedSize)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    if (path.isEmpty())
        return fail(QStringLiteral("the file does not exist"));
    QFile file;
    QString reason;
    if (!openRegularFile(path, &file, &reason))
        return fail(reason);

    // Reading from the device leaves the name out: the format is decided by
    // the content alone.
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // Vector drawings have no pixel size of their own and may pull in other
    // files while they render; the board wants a raster picture.
    if (format.isEmpty() || format.startsWith("svg"))
        return fail(QStringLiteral("its content is not in a picture format"));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("its picture has no size"));
    // The header's claim is checked before a pixel is decoded; the
    // allocation limit below holds even when a decoder finds a larger
    // picture than its header said (an icon's embedded frame, say).
    if (qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail(QStringLiteral("the picture has more than %1 million pixels").arg(MaxPicturePixels / 1000000));
    if (reducedSize) {
        // The reader scales before it turns the picture as its file asks.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? size.transposed() : size;
        const QSize wanted = reducedSize(shown);
        if (!wanted.isEmpty() && wanted.width() <= shown.width() && wanted.height() <= shown.height()
            && wanted != shown)
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    if (!endsWhereItsPictureEnds(file, format))
        return fail(QStringLiteral("the file ends before its picture does"));
    QImageReader::setAllocationLimit(AllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("the picture is damaged or incomplete"));
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        return fail(QStringLiteral("the picture has more than %1 million pixels").arg(MaxPicturePixels / 1000000));
    return image;
}

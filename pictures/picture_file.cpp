#include "pictures/picture_file.h"

#include "memory/large_pages.h"
#include "pictures/bmp_file.h"
#include "pictures/jpeg_file.h"
#include "platform/system/files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Room for the largest picture accepted, decoded to 32-bit pixels, in the
// reader's unit (MiB). Qt's default is lower and would refuse large
// photographs; anything beyond this is refused without being allocated.
constexpr int AllocationLimitMiB = int((MaxPicturePixels * 4 + (1 << 20) - 1) / (1 << 20));

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

// A JPEG may carry anything after its end (phones append a video), so its
// end is found by walking its segments to the end-of-image marker. The walk
// reads at most limit bytes: a header followed by gigabytes of anything is
// given up on after a fraction of a second, not read to its end. Returns the
// offset just past the end marker, or -1.
qint64 jpegEnd(QIODevice &device, qint64 limit)
{
    const qint64 at = device.pos();
    device.seek(0);
    QByteArray chunk;
    int index = 0;
    qint64 consumed = 0; // bytes read into chunk so far
    auto refill = [&] {
        if (consumed >= limit)
            return false;
        chunk = device.read(std::min<qint64>(1 << 16, limit - consumed));
        index = 0;
        consumed += chunk.size();
        return !chunk.isEmpty();
    };
    auto next = [&](int *byte) {
        if (index >= chunk.size() && !refill())
            return false;
        *byte = quint8(chunk.at(index++));
        return true;
    };
    auto skip = [&](qint64 count) {
        const qint64 buffered = chunk.size() - index;
        if (count <= buffered) {
            index += int(count);
            return true;
        }
        const qint64 target = consumed + (count - buffered);
        chunk.clear();
        index = 0;
        consumed = target;
        return target <= limit && target <= device.size() && device.seek(target);
    };
    auto found = [&](qint64 result) {
        device.seek(at);
        return result;
    };

    int a = 0, b = 0;
    if (!next(&a) || !next(&b) || a != 0xFF || b != 0xD8)
        return found(-1);
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            int byte = 0;
            do {
                if (!next(&byte))
                    return found(-1);
            } while (byte != 0xFF);
            do {
                if (!next(&byte))
                    return found(-1);
            } while (byte == 0xFF);
            marker = byte;
        }
        const int m = marker;
        marker = -1;
        if (m == 0xD9)
            return found(consumed - (chunk.size() - index));
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0x00)
            continue;
        int hi = 0, lo = 0;
        if (!next(&hi) || !next(&lo))
            return found(-1);
        const int length = (hi << 8) | lo;
        if (length < 2 || !skip(length - 2))
            return found(-1);
        if (m != 0xDA)
            continue;
        // Entropy-coded data: runs until a marker other than a stuffed
        // zero or a restart.
        for (;;) {
            if (index >= chunk.size() && !refill())
                return found(-1);
            const char *from = chunk.constData() + index;
            const void *hit = std::memchr(from, 0xFF, size_t(chunk.size() - index));
            if (!hit) {
                index = int(chunk.size());
                continue;
            }
            index += int(static_cast<const char *>(hit) - from) + 1;
            int byte = 0;
            do {
                if (!next(&byte))
                    return found(-1);
            } while (byte == 0xFF);
            if (byte == 0x00 || (byte >= 0xD0 && byte <= 0xD7))
                continue;
            marker = byte;
            break;
        }
    }
}

// Most JPEG files end with their end marker, perhaps padded: that is found
// in the file's last bytes without reading the rest. Returns the offset
// just past the marker, or -1 when the tail does not end with one.
qint64 jpegEndInTail(QIODevice &device)
{
    const qint64 size = device.size();
    const qint64 tail = std::min<qint64>(size, 1 << 16);
    const qint64 at = device.pos();
    device.seek(size - tail);
    const QByteArray last = device.read(tail);
    device.seek(at);
    qsizetype end = last.size();
    while (end > 0
           && (last.at(end - 1) == '\0' || last.at(end - 1) == '\n' || last.at(end - 1) == '\r'
               || last.at(end - 1) == ' '))
        --end;
    if (end < 2 || quint8(last.at(end - 2)) != 0xFF || quint8(last.at(end - 1)) != 0xD9)
        return -1;
    return size - tail + end;
}

// Uncompressed BMP rows have a fixed size, so a header claims at least
// that many bytes of pixels: a file shorter than its claim is refused
// before a pixel is allocated. Compressed ones may legitimately be tiny.
bool bmpRowsFit(const QByteArray &header, qint64 size)
{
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
    const qint64 rows = height < 0 ? -height : height;
    const qint64 room = size - offset;
    // Divides rather than multiplies: the product of a hostile header's row
    // size and height does not fit in 64 bits.
    return room >= 0 && (rows == 0 || rowBytes <= room / rows);
}

// A GIF's first picture must be all there: its compressed codes, counted
// without being drawn, must make as many pixels as its frame claims, and
// the file must go on to its trailer. Qt's decoder leaves a frame that runs
// short blank and reports success.
bool gifIsWhole(const QByteArray &data)
{
    const auto byte = [&data](qsizetype at) { return at < data.size() ? int(quint8(data.at(at))) : -1; };
    if (data.size() < 13)
        return false;
    qsizetype at = 13;
    if (byte(10) & 0x80)
        at += 3 * (qsizetype(2) << (byte(10) & 7));
    // Skips a chain of sub-blocks; false when it runs off the end.
    const auto skipBlocks = [&](qsizetype *pos) {
        for (;;) {
            const int length = byte(*pos);
            if (length < 0)
                return false;
            *pos += 1 + length;
            if (length == 0)
                return true;
        }
    };
    bool framesSeen = false;
    for (;;) {
        const int introducer = byte(at);
        if (introducer == 0x3B)
            return framesSeen;
        if (introducer == 0x21) {
            at += 2;
            if (!skipBlocks(&at))
                return false;
            continue;
        }
        if (introducer != 0x2C || at + 10 > data.size())
            return false;
        const qint64 pixels = qint64(byte(at + 5) | (byte(at + 6) << 8)) * (byte(at + 7) | (byte(at + 8) << 8));
        const int flags = byte(at + 9);
        at += 10;
        if (flags & 0x80)
            at += 3 * (qsizetype(2) << (flags & 7));
        const int minimum = byte(at++);
        if (minimum < 1 || minimum > 11)
            return false;
        const qsizetype codesAt = at;
        if (!skipBlocks(&at))
            return false;
        if (!framesSeen) {
            // The first frame is the one shown: count what its codes make.
            const int clear = 1 << minimum;
            std::vector<qint64> length(4096, 1);
            int codeSize = minimum + 1;
            int nextCode = clear + 2;
            int previous = -1;
            qint64 made = 0;
            quint32 bits = 0;
            int bitCount = 0;
            qsizetype block = codesAt;
            qsizetype blockEnd = codesAt;
            bool ended = false;
            while (!ended && made < pixels) {
                while (bitCount < codeSize) {
                    if (block >= blockEnd) {
                        const int blockLength = byte(blockEnd);
                        if (blockLength <= 0) {
                            ended = true;
                            break;
                        }
                        block = blockEnd + 1;
                        blockEnd = block + blockLength;
                    }
                    bits |= quint32(byte(block++)) << bitCount;
                    bitCount += 8;
                }
                if (ended)
                    break;
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minimum + 1;
                    nextCode = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == clear + 1)
                    break;
                if (previous < 0) {
                    if (code > clear)
                        break;
                    made += length[code];
                } else {
                    if (code > nextCode)
                        break;
                    const qint64 added = length[previous] + 1;
                    made += code == nextCode ? added : length[code];
                    if (nextCode < 4096) {
                        length[nextCode++] = added;
                        if (nextCode == (1 << codeSize) && codeSize < 12)
                            ++codeSize;
                    }
                }
                previous = code;
            }
            if (made < pixels)
                return false;
        }
        framesSeen = true;
    }
}

// Qt's JPEG decoder fills in what is missing from a picture whose data
// ends early and reports success; it says so only in a warning. While a
// picture is decoded on a thread, that thread's decoder warnings are
// caught here instead of being printed; every other message goes on to the
// handler that was there before.
thread_local bool *prematureEndSeen = nullptr;
std::atomic<QtMessageHandler> passMessagesOn{nullptr};

void watchDecoderMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (prematureEndSeen && context.category && std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0) {
        if (message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            *prematureEndSeen = true;
        return;
    }
    if (const QtMessageHandler next = passMessagesOn.load())
        next(type, context, message);
}

class DecoderWatch {
public:
    DecoderWatch()
    {
        const QtMessageHandler previous = qInstallMessageHandler(watchDecoderMessages);
        if (previous != watchDecoderMessages)
            passMessagesOn.store(previous);
        prematureEndSeen = &seen_;
    }
    ~DecoderWatch() { prematureEndSeen = nullptr; }
    DecoderWatch(const DecoderWatch &) = delete;
    DecoderWatch &operator=(const DecoderWatch &) = delete;
    bool prematureEnd() const { return seen_; }

private:
    bool seen_ = false;
};

// A JPEG is known by its first three bytes, and only the JPEG plugin is
// asked to read it. Left to find the format itself, a reader offers data it
// has no file name for to every image plugin installed, loading each of
// them to ask, before the one that reads it: more than a picture's opening
// should cost, and at start-up more than the whole window's making.
bool isJpeg(QIODevice &device)
{
    return IsJpegData(device.peek(3));
}

QByteArray pictureFormat(QIODevice &device)
{
    if (isJpeg(device))
        return QByteArrayLiteral("jpeg");
    return QImageReader(&device).format();
}

// The picture as its file asks it to be shown, turned and mirrored the
// way Qt's reader does it.
QImage shownAsAsked(const QImage &image, QImageIOHandler::Transformations how)
{
    using T = QImageIOHandler;
    if (how == T::TransformationNone)
        return image;
    if (how == T::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    QImage result = image.mirrored(how & T::TransformationMirror, how & T::TransformationFlip);
    if (how & T::TransformationRotate90)
        result = result.transformed(QTransform().rotate(90));
    return result;
}

QImage fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return QImage();
}

QString endsEarly()
{
    return QCoreApplication::translate("PictureFile", "the file ends before its picture does");
}

} // namespace

namespace {

// Reads count bytes from file into a new buffer; a null array when fewer
// are there. A buffer of many megabytes is asked of the system in large
// pages where it offers them: filling it and reading it back then cost a
// fraction of what they do in small pages, the more so on virtual machines.
QByteArray readLargeBlock(QFile &file, qint64 count)
{
    if (count < 0 || count > qint64(std::numeric_limits<qsizetype>::max() / 2))
        return QByteArray();
    QByteArray block = LargePageBytes(qsizetype(count));
    if (block.size() != count || !ReadExactly(file, block.data(), count))
        return QByteArray();
    return block;
}

enum class Formats { Any, JpegOnly };

// Opens path and reads the part of the file that is its picture, checked
// as far as that can be done without decoding. False, with the reason,
// when it cannot be; with JpegOnly, also for a file of any other format.
bool readPictureBytes(const QString &path, Formats formats, QByteArray *bytes, QString *why)
{
    if (path.isEmpty()) {
        *why = QCoreApplication::translate("PictureFile", "the file does not exist");
        return false;
    }
    QFile file;
    if (!OpenRegularFile(path, &file, why))
        return false;
    if (formats == Formats::JpegOnly && !isJpeg(file)) {
        *why = QCoreApplication::translate("PictureFile", "it is not a JPEG file");
        return false;
    }

    // How much of the file is the picture, found from its header and tail
    // with bounded reads: only that part is read into memory.
    const qint64 size = file.size();
    const QByteArray format = pictureFormat(file);
    file.seek(0);
    qint64 extent = size;
    if (format == "jpeg") {
        extent = jpegEndInTail(file);
        if (extent < 0 || extent > MaxJpegFileBytes)
            extent = jpegEnd(file, MaxJpegFileBytes);
        if (extent < 0) {
            *why = endsEarly();
            return false;
        }
    } else if (format == "bmp") {
        const QByteArray header = file.read(34);
        file.seek(0);
        if (!bmpRowsFit(header, size)) {
            *why = endsEarly();
            return false;
        }
    }
    if (extent > MaxPictureFileBytes) {
        *why = QCoreApplication::translate("PictureFile", "the file is larger than any picture it may hold");
        return false;
    }
    *bytes = readLargeBlock(file, extent);
    if (bytes->size() != extent) {
        *why = QCoreApplication::translate("PictureFile", "the file cannot be read");
        return false;
    }
    return true;
}

} // namespace

QImage ReadPictureFile(const QString &path, QString *why, const std::function<QSize(QSize)> &reducedSize,
                       QByteArray *data)
{
    QByteArray bytes;
    QString reason;
    if (!readPictureBytes(path, Formats::Any, &bytes, &reason))
        return fail(why, reason);
    QImage image = ReadPictureData(bytes, why, reducedSize);
    if (data)
        *data = image.isNull() ? QByteArray() : bytes;
    return image;
}

std::optional<QByteArray> ReadJpegFileBytes(const QString &path)
{
    QByteArray bytes;
    QString why;
    if (!readPictureBytes(path, Formats::JpegOnly, &bytes, &why))
        return std::nullopt;
    return bytes;
}

bool IsJpegData(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

QImage ReadPictureData(const QByteArray &data, QString *why, const std::function<QSize(QSize)> &reducedSize)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);

    QImageReader reader(&buffer);
    if (isJpeg(buffer)) {
        reader.setFormat("jpeg");
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // Vector drawings have no pixel size of their own and may pull in other
    // files while they render; the board wants a raster picture.
    if (format.isEmpty() || format.startsWith("svg"))
        return fail(why, QCoreApplication::translate("PictureFile", "its content is not in a picture format"));
    if (format == "ico") {
        // An icon file holds one picture in several sizes, usually the
        // smallest first: the board wants the largest.
        int best = 0;
        qint64 bestPixels = -1;
        const int count = std::min(reader.imageCount(), MaxIconEntries);
        for (int i = 0; i < count; ++i) {
            if (!reader.jumpToImage(i))
                continue;
            const QSize entry = reader.size();
            const qint64 pixels = qint64(entry.width()) * entry.height();
            if (entry.isValid() && pixels > bestPixels) {
                best = i;
                bestPixels = pixels;
            }
        }
        if (count > 1)
            reader.jumpToImage(best);
    }
    QSize size = reader.size();
    // A BMP stored top row first says so with a negative height.
    if (format == "bmp" && size.height() < 0)
        size.setHeight(-size.height());
    if (!size.isValid() || size.isEmpty())
        return fail(why, QCoreApplication::translate("PictureFile", "its picture has no size"));
    // The header's claim is checked before a pixel is decoded; the
    // allocation limit below holds even when a decoder finds a larger
    // picture than its header said (an icon's embedded frame, say).
    if (qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail(why, QCoreApplication::translate("PictureFile", "the picture has more than %1 million pixels")
                             .arg(MaxPicturePixels / 1000000));
    if ((format == "bmp" && !bmpRowsFit(data.left(34), data.size())) || (format == "gif" && !gifIsWhole(data)))
        return fail(why, endsEarly());
    // A JPEG's end is found by walking all its data. The reduced read below
    // finds a short file itself, so it walks only to tell the player which
    // of the two it was; Qt's reader needs the walk first.
    const auto jpegEndsEarly = [&] { return format == "jpeg" && jpegEnd(buffer, data.size()) < 0; };
    QSize readSize = size;
    if (reducedSize) {
        // The reader scales before it turns the picture as its file asks.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? size.transposed() : size;
        const QSize wanted = reducedSize(shown);
        if (!wanted.isEmpty() && wanted.width() <= shown.width() && wanted.height() <= shown.height()
            && wanted != shown) {
            readSize = turned ? wanted.transposed() : wanted;
            reader.setScaledSize(readSize);
        }
    }
    if (format == "jpeg" && readSize != size) {
        const JpegRead jpeg = ReadReducedJpeg(data, readSize);
        if (jpeg.outcome == JpegRead::Outcome::Damaged)
            return fail(why, jpegEndsEarly()
                                 ? endsEarly()
                                 : QCoreApplication::translate("PictureFile", "the picture is damaged or incomplete"));
        if (jpeg.outcome == JpegRead::Outcome::Read)
            return shownAsAsked(jpeg.picture, reader.transformation());
    }
    if (jpegEndsEarly())
        return fail(why, endsEarly());
    if (format == "bmp") {
        // The common kind is read here in one pass, straight to the size
        // wanted; Qt's reader would decode it whole first and then scale.
        const std::optional<BmpLayout> layout = CommonBmpLayout(data);
        if (layout && QSize(layout->width, layout->height) == size) {
            QImage image = ReadCommonBmp(data, *layout, readSize);
            if (image.isNull())
                return fail(why, QCoreApplication::translate("PictureFile", "the picture is damaged or incomplete"));
            return image;
        }
    }
    QImageReader::setAllocationLimit(AllocationLimitMiB);
    QImage image;
    {
        const DecoderWatch watch;
        image = reader.read();
        if (watch.prematureEnd())
            return fail(why, QCoreApplication::translate("PictureFile", "the picture is damaged or incomplete"));
    }
    if (image.isNull())
        return fail(why, QCoreApplication::translate("PictureFile", "the picture is damaged or incomplete"));
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        return fail(why, QCoreApplication::translate("PictureFile", "the picture has more than %1 million pixels")
                             .arg(MaxPicturePixels / 1000000));
    return image;
}

#include "pictures/board_picture.h"

#include "pictures/kept_picture.h"
#include "pictures/picture_file.h"

#include "board/board.h"
#include "board/records.h"
#include "board/twips.h"

#include <QColor>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <chrono>

namespace {

// The size the board's fit gives a picture of fullSize (device-independent
// pixels); the full size when it keeps its own.
QSize boardReadSize(const BoardFit &fit, QSize fullSize)
{
    const QSize fitted =
        Board::fittedPixelSize(twips::fromPixels(fullSize.width()), twips::fromPixels(fullSize.height()),
                               fit.windowHeight, fit.screenWidth, fit.density);
    return fitted.isEmpty() ? fullSize : fitted;
}

// A transparent picture shows the board's back colour through it, as a
// picture box shows its own.
QImage overBackColour(const QImage &picture)
{
    if (!picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(picture.devicePixelRatio());
    flat.fill(QColor(QRgb(BoardBackColour)));
    QPainter p(&flat);
    p.drawImage(QPointF(0, 0), picture);
    p.end();
    return flat;
}

// Decodes a picture, from its file or from its bytes in memory, at the
// size the board's fit gives it.
template <typename Read>
BoardPictureRead readForBoard(const BoardFit &fit, Read read)
{
    BoardPictureRead result;
    QSize fullSize;
    QImage picture = read(
        [&fit, &fullSize](QSize full) {
            fullSize = full;
            return boardReadSize(fit, full);
        },
        &result.why);
    if (picture.isNull())
        return result;
    if (picture.size() != fullSize) {
        // Already the fitted picture: the fit finds it exactly as large as
        // the window allows and keeps it as it is.
        picture.setDevicePixelRatio(std::max<qreal>(1, fit.density));
    }
    result.picture = overBackColour(picture);
    result.origin = {QByteArray(), fullSize, picture.size(), result.picture.cacheKey(), {}};
    return result;
}

// The records' name for a picture's content, worked out by whoever asks for
// it first: a digest of a large photograph's bytes takes a good part of the
// time of opening it, and it is needed only when a game is won.
std::shared_future<QByteArray> contentKeyOf(const QByteArray &bytes)
{
    return std::async(std::launch::deferred, [bytes] { return RecordPicture::ContentKey(bytes); }).share();
}

} // namespace

BoardPictureRead ReadBoardPictureDataFor(const BoardFit &fit, const QByteArray &data)
{
    BoardPictureRead result =
        readForBoard(fit, [&data](auto reducedSize, QString *why) { return ReadPictureData(data, why, reducedSize); });
    if (!result.picture.isNull() && result.origin.readSize != result.origin.fullSize)
        result.origin.data = data;
    return result;
}

std::optional<BoardPictureRead> ReadKeptBoardPictureFor(const BoardFit &fit, const QByteArray &fileBytes)
{
    KeptPictureKey kept;
    QByteArray contentKey;
    QImage picture = ReadKeptPicture(
        KeptPicturePath(),
        [&](const KeptPictureKey &key) {
            // The cheap checks first: the digest of a photograph's bytes
            // takes a good part of the time of reading the kept pixels.
            if (key.dataSize != fileBytes.size() || key.density != std::max<qreal>(1, fit.density)
                || boardReadSize(fit, key.fullSize) != key.readSize)
                return false;
            contentKey = RecordPicture::ContentKey(fileBytes);
            return contentKey == key.contentKey;
        },
        &kept);
    if (picture.isNull())
        return std::nullopt;
    picture.setDevicePixelRatio(std::max<qreal>(1, fit.density));
    BoardPictureRead result;
    result.picture = picture;
    std::promise<QByteArray> worked;
    worked.set_value(std::move(contentKey));
    result.origin = {fileBytes, kept.fullSize, kept.readSize, picture.cacheKey(), worked.get_future().share()};
    return result;
}

bool KeepBoardPictureFor(const PictureOrigin &origin, const QImage &picture,
                         const std::function<bool()> &nextStartReopensIt)
{
    // Only a JPEG is read ahead at a start (ReadJpegFileBytes).
    if (origin.key != picture.cacheKey() || origin.data.isEmpty() || !IsJpegData(origin.data) || !nextStartReopensIt())
        return false;
    QThreadPool::globalInstance()->start([origin, picture, file = KeptPicturePath()] {
        KeepPicture(
            file,
            {origin.contentKey.get(), origin.data.size(), origin.fullSize, origin.readSize, picture.devicePixelRatio()},
            picture);
    });
    return true;
}

void WorkOutContentKey(const std::shared_future<QByteArray> &key)
{
    if (key.valid() && key.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        QThreadPool::globalInstance()->start([key] { key.get(); });
}

BoardPictureRead ReadBoardPictureFor(const BoardFit &fit, const QString &path, ContentKeyStart keyStart,
                                     std::optional<QByteArray> fileBytes)
{
    QByteArray data;
    BoardPictureRead result = readForBoard(fit, [&](auto reducedSize, QString *why) {
        if (!fileBytes)
            return ReadPictureFile(path, why, reducedSize, &data);
        data = std::move(*fileBytes);
        return ReadPictureData(data, why, reducedSize);
    });
    if (result.picture.isNull())
        return result;
    result.origin.contentKey = contentKeyOf(data);
    if (keyStart == ContentKeyStart::Now)
        WorkOutContentKey(result.origin.contentKey);
    // Only a picture read at a reduced size may need its bytes again.
    if (result.origin.readSize != result.origin.fullSize)
        result.origin.data = data;
    return result;
}

std::optional<BoardPictureRead> RereadBoardPictureFor(const BoardFit &fit, const PictureOrigin &origin,
                                                      const QImage &picture)
{
    // Only the picture in play is read again; an origin of another picture
    // waits until its picture is (start-up reads the last picture before
    // the first layouts, which still show the built-in one).
    if (origin.data.isEmpty() || origin.key != picture.cacheKey())
        return std::nullopt;
    if (boardReadSize(fit, origin.fullSize) == origin.readSize)
        return std::nullopt;
    BoardPictureRead read = readForBoard(
        fit, [&origin](auto reducedSize, QString *why) { return ReadPictureData(origin.data, why, reducedSize); });
    if (read.picture.isNull() || read.origin.fullSize != origin.fullSize)
        return std::nullopt;
    read.origin.data = origin.data;
    read.origin.contentKey = origin.contentKey;
    return read;
}

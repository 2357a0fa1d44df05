#include "main_window/mod_main.h"

#include "main_window/frm_main.h"
#include "main_window/picture_file.h"
#include "platform/files.h"
#include "platform/platform.h"

#include "board/records.h"
#include "board/twips.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <future>
#include <memory>

QString OpenDialogFilter()
{
    // The first entry stays the default; the second lists what the image
    // plugins installed here can read, which the picture reader accepts by
    // content. Vector drawings are refused by the reader, so not offered.
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        if (format.startsWith("svg"))
            continue;
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    }
    patterns.removeDuplicates();
    return QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif);;All pictures (%1)")
        .arg(patterns.join(QLatin1Char(' ')));
}

BoardFit CurrentBoardFit(const FrmMain &main)
{
    return {main.scaleHeightTwips(), main.screenWidthTwips(), main.board.devicePixelRatio()};
}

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
    flat.fill(QColor(QRgb(FrmMain::BackColour)));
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

// The records' name for a picture's content, worked out on a pool thread:
// a digest of a large photograph's bytes takes a good part of the time of
// opening it, and it is needed only when a game is won.
std::shared_future<QByteArray> contentKeyLater(const QByteArray &bytes)
{
    auto promise = std::make_shared<std::promise<QByteArray>>();
    std::shared_future<QByteArray> key = promise->get_future().share();
    QThreadPool::globalInstance()->start([promise, bytes] { promise->set_value(RecordPicture::ContentKey(bytes)); });
    return key;
}

} // namespace

BoardPictureRead ReadBoardPictureFor(const BoardFit &fit, const QString &path)
{
    QByteArray data;
    BoardPictureRead result = readForBoard(
        fit, [&path, &data](auto reducedSize, QString *why) { return ReadPictureFile(path, why, reducedSize, &data); });
    if (result.picture.isNull())
        return result;
    result.origin.contentKey = contentKeyLater(data);
    // Only a picture read at a reduced size may need its bytes again.
    if (result.origin.readSize != result.origin.fullSize)
        result.origin.data = data;
    return result;
}

QImage ReadBoardPicture(FrmMain &main, const QString &path, QString *why)
{
    BoardPictureRead read = ReadBoardPictureFor(CurrentBoardFit(main), path);
    if (why)
        *why = read.why;
    if (!read.picture.isNull())
        main.Pic1Origin = std::move(read.origin);
    return read.picture;
}

void RefreshBoardPicture(FrmMain &main)
{
    FrmMain::PictureOrigin &origin = main.Pic1Origin;
    // Only the picture in play is read again; an origin of another picture
    // waits until its picture is (start-up reads the last picture before
    // the first layouts, which still show the built-in one).
    if (origin.data.isEmpty() || origin.key != main.Pic1.cacheKey())
        return;
    const BoardFit fit = CurrentBoardFit(main);
    if (boardReadSize(fit, origin.fullSize) == origin.readSize)
        return;
    BoardPictureRead read = readForBoard(
        fit, [&origin](auto reducedSize, QString *why) { return ReadPictureData(origin.data, why, reducedSize); });
    if (read.picture.isNull() || read.origin.fullSize != origin.fullSize)
        return;
    main.Pic1 = read.picture;
    main.board.assignPicture(read.picture);
    read.origin.data = origin.data;
    read.origin.contentKey = origin.contentKey;
    origin = std::move(read.origin);
}

void OpenImage(FrmMain &main)
{
    const std::optional<QString> chosen =
        platform().openFileName(&main, QStringLiteral("Open File"), platform().currentDirectory(), OpenDialogFilter());
    if (!chosen || chosen->isEmpty())
        return;
    // The dialog hands back the exact path: no padding to trim, and a name
    // may really begin or end with a space.
    OpenImageFile(main, *chosen);
}

void OpenImageFile(FrmMain &main, const QString &path)
{
    // A file that is not a picture is refused before anything changes: the
    // game goes on and the path in use stays the one stored at exit.
    QString why;
    const QImage picture = ReadBoardPicture(main, path, &why);
    if (picture.isNull()) {
        platform().showMessage(
            &main, QStringLiteral("Open File"),
            QStringLiteral("\"%1\" could not be opened as a picture: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }

    main.board.assignPicture(picture);
    main.Pic1 = picture;
    main.lblImgPath.setText(path);
    main.UnloadPriview();
    main.lblThumbMode.setText(QStringLiteral("0"));
    main.Priview()->LoadImage();
    main.Timer1.stop();
    main.lblTimer.setText(QStringLiteral("0"));
    main.FormLoad_For_OpenDialog();
}

QString PastedPicturePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pasted.png");
}

bool PasteImage(FrmMain &main)
{
    const QMimeData *mime = platform().clipboardData();
    if (!mime)
        return false;
    // A copied file is opened where it is: its path is the one reopened.
    if (mime->hasUrls()) {
        const QList<QUrl> urls = mime->urls();
        if (urls.size() == 1 && urls.constFirst().isLocalFile()) {
            OpenImageFile(main, urls.constFirst().toLocalFile());
            return true;
        }
    }
    if (!mime->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return false;

    const auto refuse = [&main](const QString &why) {
        platform().showMessage(&main, QStringLiteral("Paste"),
                               QStringLiteral("The pasted picture could not be opened: %1.").arg(why));
    };
    // Refused before it replaces the last pasted picture, which the game
    // may be showing and the next start may reopen.
    if (qint64(image.width()) * image.height() > MaxPicturePixels) {
        refuse(QStringLiteral("the picture has more than %1 million pixels").arg(MaxPicturePixels / 1000000));
        return true;
    }
    const QString path = PastedPicturePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole or not at all: a half-written file would be what the
    // next start finds, and a failed write leaves the last one as it was.
    QByteArray png;
    QBuffer buffer(&png);
    QString why;
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        refuse(QStringLiteral("it cannot be encoded as PNG"));
        return true;
    }
    if (!SaveFileWhole(path, png, &why)) {
        refuse(QStringLiteral("it cannot be saved as \"%1\" (%2)").arg(QDir::toNativeSeparators(path), why));
        return true;
    }
    OpenImageFile(main, path);
    return true;
}

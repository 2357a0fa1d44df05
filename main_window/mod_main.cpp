#include "main_window/mod_main.h"

#include "main_window/frm_main.h"
#include "main_window/picture_file.h"
#include "platform/platform.h"

#include "board/twips.h"

#include <QDir>

#include <algorithm>

QString OpenDialogFilter()
{
    return QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)");
}

namespace {

// The size the board's fit gives a picture of fullSize (device-independent
// pixels) in the window as it is now; the full size when it keeps its own.
QSize boardReadSize(const FrmMain &main, QSize fullSize)
{
    const QSize fitted = Board::fittedPixelSize(twips::fromPixels(fullSize.width()),
                                                twips::fromPixels(fullSize.height()),
                                                main.scaleHeightTwips(), main.board.devicePixelRatio());
    return fitted.isEmpty() ? fullSize : fitted;
}

QImage readForBoard(FrmMain &main, const QString &path, QString *why, QSize *fullSize)
{
    QImage picture = ReadPictureFile(path, why, [&main, fullSize](QSize full) {
        *fullSize = full;
        return boardReadSize(main, full);
    });
    if (!picture.isNull() && picture.size() != *fullSize) {
        // Already the fitted picture: the fit finds it exactly as tall as the
        // window and keeps it as it is.
        picture.setDevicePixelRatio(std::max<qreal>(1, main.board.devicePixelRatio()));
    }
    return picture;
}

} // namespace

QImage ReadBoardPicture(FrmMain &main, const QString &path, QString *why)
{
    QSize fullSize;
    const QImage picture = readForBoard(main, path, why, &fullSize);
    main.Pic1Origin = {};
    if (!picture.isNull())
        main.Pic1Origin = {path, fullSize, picture.size(), picture.cacheKey()};
    return picture;
}

void RefreshBoardPicture(FrmMain &main)
{
    FrmMain::PictureOrigin &origin = main.Pic1Origin;
    if (origin.path.isEmpty())
        return;
    if (origin.key != main.Pic1.cacheKey()) {
        origin = {}; // Pic1 came from elsewhere since
        return;
    }
    if (boardReadSize(main, origin.fullSize) == origin.readSize)
        return;
    QSize fullSize;
    const QImage picture = readForBoard(main, origin.path, nullptr, &fullSize);
    // A file gone or replaced since leaves the picture in play as it is.
    if (picture.isNull() || fullSize != origin.fullSize)
        return;
    main.Pic1 = picture;
    main.board.assignPicture(picture);
    origin = {origin.path, fullSize, picture.size(), picture.cacheKey()};
}

void OpenImage(FrmMain &main)
{
    const std::optional<QString> chosen = platform().openFileName(
        &main, QStringLiteral("Open File"), platform().currentDirectory(), OpenDialogFilter());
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
        platform().showMessage(&main, QStringLiteral("Open File"),
                               QStringLiteral("\"%1\" could not be opened as a picture: %2.")
                                   .arg(QDir::toNativeSeparators(path), why));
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

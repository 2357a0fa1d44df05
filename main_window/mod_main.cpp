#include "main_window/mod_main.h"

#include "main_window/frm_main.h"
#include "main_window/picture_file.h"
#include "platform/platform.h"

#include <QDir>

void OpenLink(const QString &address)
{
    platform().openUrl(address);
}

QString OpenDialogFilter()
{
    return QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)");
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
    const QImage picture = ReadPictureFile(path, &why);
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

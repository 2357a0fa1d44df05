#include "main_window/mod_main.h"

#include "board/records.h"
#include "main_window/frm_main.h"
#include "pictures/picture_file.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "settings/settings_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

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
    return QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif);;")
           + QCoreApplication::translate("OpenPicture", "All pictures (%1)").arg(patterns.join(QLatin1Char(' ')));
}

BoardFit CurrentBoardFit(const FrmMain &main)
{
    return {main.scaleHeightTwips(), main.screenWidthTwips(), main.board.devicePixelRatio()};
}

bool KeepBoardPicture(const FrmMain &main)
{
    return KeepBoardPictureFor(main.SourcePictureOrigin, main.SourcePicture, [] {
        return ReadSetting(QString::fromLatin1(SettingKey::OpenLastImage)) == QLatin1String("1");
    });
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

namespace {

// The picture in play from now on, as an opened picture file replaces it:
// the game in progress ends and the preview is reloaded hidden.
void showOpenedPicture(FrmMain &main, const BoardPictureRead &read, const QString &path)
{
    main.board.assignPicture(read.picture);
    main.SourcePicture = read.picture;
    main.SourcePictureOrigin = read.origin;
    main.keepPictureLater();
    main.picturePath = path;
    main.UnloadPreview();
    main.previewShown = false;
    main.Preview()->LoadImage();
    main.session.resetClock();
    main.LayOutBoard();
}

QString cannotOpen(const QString &path, const QString &why)
{
    return QCoreApplication::translate("OpenPicture", "\"%1\" could not be opened as a picture: %2.")
        .arg(QDir::toNativeSeparators(path), why);
}

void refusePaste(FrmMain &main, const QString &text)
{
    platform().showNotice({text, QCoreApplication::translate("OpenPicture", "Paste"), &main});
}

void onPoolThread(std::function<void()> job)
{
    QThreadPool::globalInstance()->start(std::move(job));
}

// Runs work beside the window's thread (on a thread of the pool unless run
// says otherwise), then land with its result on the window's thread,
// unless the window is gone or a command has taken over since (see
// FrmMain::pictureRequest).
template <typename Result>
void readBeside(FrmMain &main, std::function<Result()> work, std::function<void(FrmMain &, Result)> land,
                void (*run)(std::function<void()>) = onPoolThread)
{
    const quint64 request = *main.pictureRequest;
    ++main.picturesUnderWay;
    run([window = QPointer<FrmMain>(&main), request, work, land] {
        Result result = work();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown())
            return;
        QMetaObject::invokeMethod(
            app,
            [window, request, land, result = std::move(result)] {
                if (!window)
                    return;
                --window->picturesUnderWay;
                if (*window->pictureRequest == request)
                    land(*window, result);
            },
            Qt::QueuedConnection);
    });
}

// Picture data from the clipboard: read for the board and kept as
// PastedPicturePath(), in PNG, all on a thread beside the window's. The
// file is replaced only once the picture is known to be good, and only while
// the paste is still wanted. why says what went wrong; an empty picture
// with no why is a paste given up for a later command.
BoardPictureRead readPastedPicture(const BoardFit &fit, const ClipboardContent &content,
                                   const std::shared_ptr<std::atomic<quint64>> &requests, quint64 request)
{
    BoardPictureRead result;
    QByteArray data = content.data;
    if (data.isEmpty()) {
        // A picture handed over already decoded (by a program of this
        // process's own toolkit): it goes through the same reader.
        if (qint64(content.image.width()) * content.image.height() > MaxPicturePixels) {
            result.why = QCoreApplication::translate("PictureFile", "the picture has more than %1 million pixels")
                             .arg(MaxPicturePixels / 1000000);
            return result;
        }
        QBuffer buffer(&data);
        if (!buffer.open(QIODevice::WriteOnly) || !content.image.save(&buffer, "PNG")) {
            result.why = QCoreApplication::translate("OpenPicture", "it cannot be encoded as PNG");
            return result;
        }
    }
    result = ReadBoardPictureDataFor(fit, data);
    if (result.picture.isNull())
        return result;
    QBuffer probe(&data);
    probe.open(QIODevice::ReadOnly);
    if (QImageReader(&probe).format() != "png") {
        // Kept in PNG whatever the owner sent, so the file is what its name says.
        QByteArray png;
        QBuffer buffer(&png);
        const QImage full = ReadPictureData(data);
        if (full.isNull() || !buffer.open(QIODevice::WriteOnly) || !full.save(&buffer, "PNG")) {
            result = BoardPictureRead();
            result.why = QCoreApplication::translate("OpenPicture", "it cannot be encoded as PNG");
            return result;
        }
        data = png;
        if (!result.origin.data.isEmpty())
            result.origin.data = data;
    }
    // Known by the bytes kept in the file, as every picture is by its
    // file's: the next start that reopens the file finds the same key.
    std::promise<QByteArray> key;
    key.set_value(RecordPicture::ContentKey(data));
    result.origin.contentKey = key.get_future().share();
    if (*requests != request)
        return BoardPictureRead();
    const QString path = PastedPicturePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole or not at all: a half-written file would be what the
    // next start finds, and a failed write leaves the last one as it was.
    // A copy of the player's picture, it is the player's alone.
    QString why;
    if (!SaveFileWhole(path, {QByteArrayView(data)}, &why, SavedFile::Private)) {
        result = BoardPictureRead();
        result.why = QCoreApplication::translate("OpenPicture", "it cannot be saved as \"%1\" (%2)")
                         .arg(QDir::toNativeSeparators(path), why);
    }
    return result;
}

void landClipboard(FrmMain &main, const ClipboardContent &content)
{
    using Kind = ClipboardContent::Kind;
    switch (content.kind) {
    case Kind::Nothing: return;
    case Kind::NoAnswer:
        refusePaste(main, QCoreApplication::translate("OpenPicture",
                                                      "The program that holds the clipboard does not answer, so "
                                                      "nothing was pasted. Copy the picture again, or close that "
                                                      "program."));
        return;
    case Kind::Files: {
        if (content.urls.size() > 1) {
            refusePaste(main, QCoreApplication::translate(
                                  "OpenPicture", "The clipboard holds %1 copied files; copy one picture to paste it.")
                                  .arg(content.urls.size()));
            return;
        }
        // A copied file is opened where it is: its path is the one reopened.
        const QString path = content.urls.constFirst().toLocalFile();
        readBeside<BoardPictureRead>(
            main, [fit = CurrentBoardFit(main), path] { return ReadBoardPictureFor(fit, path); },
            [path](FrmMain &main, const BoardPictureRead &read) {
                if (read.picture.isNull()) {
                    refusePaste(main, cannotOpen(path, read.why));
                    return;
                }
                showOpenedPicture(main, read, path);
                main.CenterBoard();
                main.PaintBackground();
            });
        return;
    }
    case Kind::Picture:
        readBeside<BoardPictureRead>(
            main,
            [fit = CurrentBoardFit(main), content, requests = main.pictureRequest,
             request = quint64(*main.pictureRequest)] { return readPastedPicture(fit, content, requests, request); },
            [](FrmMain &main, const BoardPictureRead &read) {
                if (read.picture.isNull()) {
                    if (!read.why.isEmpty())
                        refusePaste(main, QCoreApplication::translate("OpenPicture",
                                                                      "The pasted picture could not be opened: %1.")
                                              .arg(read.why));
                    return;
                }
                showOpenedPicture(main, read, PastedPicturePath());
                main.CenterBoard();
                main.PaintBackground();
            });
        return;
    }
}

} // namespace

void OpenImageFile(FrmMain &main, const QString &path)
{
    // Whatever it brings, it is the player's latest choice of picture.
    ++*main.pictureRequest;
    // A large picture takes a good part of a second to read: the game goes
    // on meanwhile, and the picture lands once it is read.
    readBeside<BoardPictureRead>(
        main, [fit = CurrentBoardFit(main), path] { return ReadBoardPictureFor(fit, path); },
        [path](FrmMain &main, const BoardPictureRead &read) {
            // A file that is not a picture is refused without changing
            // anything: the game goes on and the path in use stays the one
            // stored at exit.
            if (read.picture.isNull()) {
                platform().showNotice(
                    {cannotOpen(path, read.why), QCoreApplication::translate("OpenPicture", "Open picture"), &main});
                return;
            }
            showOpenedPicture(main, read, path);
            main.CenterBoard();
            main.PaintBackground();
        },
        [](std::function<void()> job) { platform().runBeside(std::move(job)); });
}

QString PastedPicturePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pasted.png");
}

void PasteImage(FrmMain &main)
{
    const quint64 request = ++*main.pictureRequest;
    ++main.picturesUnderWay;
    platform().fetchClipboard(&main, [&main, request](const ClipboardContent &content) {
        --main.picturesUnderWay;
        if (*main.pictureRequest == request)
            landClipboard(main, content);
    });
}

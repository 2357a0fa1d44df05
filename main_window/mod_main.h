#pragma once

#include "ui/open_link.h"

#include <QByteArray>
#include <QString>

#include <future>
#include <optional>

class FrmMain;
class QImage;
struct BoardPictureRead;

// The open-picture command without the re-centring and the background: the
// file dialog, then the chosen file opened as OpenImageFile opens it.
void OpenImage(FrmMain &main);
// Opens a picture file (chosen in the dialog, or dropped on the window). It
// is read beside the window's thread while the game goes on; when it is
// ready, the picture replaces the board's, re-centred with the background
// repainted, the preview reloaded hidden and the game in progress ended,
// or a message says why it cannot. A picture whose reading the player has
// overtaken by opening, dropping, pasting or shuffling lands nowhere.
void OpenImageFile(FrmMain &main, const QString &path);

// Ctrl+V. The clipboard is asked, and what it holds read, beside the
// window's thread; the picture lands when it is ready, re-centred with the
// background repainted, unless the player has opened, dropped, pasted or
// shuffled since. One copied local file opens as OpenImageFile opens it;
// picture data is first saved as PastedPicturePath() (replacing the last
// one), so that the next start can reopen it. Whatever cannot be taken
// (several files, a picture refused, an owner that does not answer) is
// refused with a message that says why; a clipboard holding neither (text,
// nothing) changes nothing.
void PasteImage(FrmMain &main);
QString PastedPicturePath();

// What the board's fit needs to know of the window: its inner height and
// the screen's width (twips), and the screen's density.
struct BoardFit {
    double windowHeight = 0;
    double screenWidth = 0;
    qreal density = 1;
};
BoardFit CurrentBoardFit(const FrmMain &main);

// Reads a picture file for the board (see ReadPictureFile). A picture the
// board's fit would scale down is decoded straight to the size the fit
// gives it, not at its full size first. Transparent pixels show the board's
// back colour. Safe on any thread: it touches no window. The content key
// is worked out beside the caller at once, or, with KeyLater, only when
// WorkOutContentKey is called or the key is first asked for.
enum class ContentKeyStart { Now, KeyLater };
// fileBytes, when given, are the picture's bytes already read from path
// (by ReadJpegFileBytes): the file is not read again.
BoardPictureRead ReadBoardPictureFor(const BoardFit &fit, const QString &path,
                                     ContentKeyStart keyStart = ContentKeyStart::Now,
                                     std::optional<QByteArray> fileBytes = std::nullopt);
// A start's reading of the last picture from its file's bytes (as
// ReadJpegFileBytes gives them), when the board's picture of those bytes
// was kept for this fit (see kept_picture.h): the kept pixels, with the
// content key already worked out, as ReadBoardPictureFor would have given
// them. Nothing when no such picture is kept.
std::optional<BoardPictureRead> ReadKeptBoardPictureFor(const BoardFit &fit, const QByteArray &fileBytes);
// Keeps the board's picture for the next start beside the window's thread,
// when the next start may reopen it and would have to decode it again: a
// JPEG read at a reduced size, while the game reopens its last picture.
// True when it has set off keeping it.
bool KeepBoardPicture(const FrmMain &main);
// Works out a content key left for later beside the calling thread; one
// already worked out, or under way, is left as it is.
void WorkOutContentKey(const std::shared_future<QByteArray> &key);
// The same for a picture file's bytes in memory.
BoardPictureRead ReadBoardPictureDataFor(const BoardFit &fit, const QByteArray &data);
// The same for the window as it is now; Pic1Origin then keeps what
// RefreshBoardPicture needs to decode it again for another size.
QImage ReadBoardPicture(FrmMain &main, const QString &path, QString *why = nullptr);
// Before a layout: a Pic1 read at a reduced size for another window size
// or density is decoded again for the present one from the bytes kept in
// memory, so the board shows what the full picture fitted to the window
// would show. The file is not read again.
void RefreshBoardPicture(FrmMain &main);

// The filters of the open dialog: "Images" first (the default), then "All
// pictures", every raster format the installed image plugins read.
QString OpenDialogFilter();

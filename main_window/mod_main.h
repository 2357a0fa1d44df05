#pragma once

#include "pictures/board_picture.h"
#include "ui/open_link.h"

#include <QByteArray>
#include <QString>

class FrmMain;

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

// The board's fit for the window as it is now.
BoardFit CurrentBoardFit(const FrmMain &main);
// Keeps the board's picture for the next start beside the window's thread,
// when the next start may reopen it and would have to decode it again: a
// JPEG read at a reduced size, while the game reopens its last picture.
// True when it has set off keeping it.
bool KeepBoardPicture(const FrmMain &main);

// The filters of the open dialog: "Images" first (the default), then "All
// pictures", every raster format the installed image plugins read.
QString OpenDialogFilter();

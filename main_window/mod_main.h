#pragma once

#include "ui/open_link.h"

#include <QString>

class FrmMain;
class QImage;

// The open-picture command without the re-centring and the background: the
// file dialog, the new picture into the board, the preview reloaded hidden,
// the game in progress ended.
void OpenImage(FrmMain &main);
// The same for a file chosen another way (dropped on the window): the
// picture replaces the board's, or a message says why it cannot.
void OpenImageFile(FrmMain &main, const QString &path);

// Reads a picture file for the board (see ReadPictureFile). A picture taller
// than the window is decoded straight to the size the board's fit to the
// window's height gives it, not at its full size first; Pic1Origin keeps what
// RefreshBoardPicture needs to read it again for another height.
QImage ReadBoardPicture(FrmMain &main, const QString &path, QString *why = nullptr);
// Before a layout: a Pic1 read at a reduced size for another window height
// or density is read again for the present one, so the board shows what the
// full picture fitted to the window would show.
void RefreshBoardPicture(FrmMain &main);

// The filter of the open dialog: one entry, "Images".
QString OpenDialogFilter();

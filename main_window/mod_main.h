#pragma once

#include <QString>

class FrmMain;

// Opens an address with the desktop's default handler. Nothing is reported.
void OpenLink(const QString &address);

// The open-picture command without the re-centring and the background: the
// file dialog, the new picture into the board, the preview reloaded hidden,
// the game in progress ended.
void OpenImage(FrmMain &main);
// The same for a file chosen another way (dropped on the window): the
// picture replaces the board's, or a message says why it cannot.
void OpenImageFile(FrmMain &main, const QString &path);

// The filter of the open dialog: one entry, "Images".
QString OpenDialogFilter();

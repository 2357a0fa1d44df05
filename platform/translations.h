#pragma once

#include <QtCore/qnamespace.h>

// The game speaks Persian: its own sentences (notices, refusals, reasons)
// are written in English in the code and shown through the Persian
// translation built into the program. Qt's own words (the open dialog, a
// message box's buttons) follow the desktop's language when Qt has a
// translation for it. Installed once, before the first window; the English
// source stands in only when the built-in translation cannot be loaded.
void InstallTranslations();

// The direction of the game's own sentences, for the windows that show them.
Qt::LayoutDirection GameTextDirection();

#pragma once

#include <QByteArray>
#include <QRgb>
#include <QSize>

class FrmMain;

// A picture of one colour, encoded in format ("BMP", "JPG", "PNG", ...).
QByteArray EncodedPicture(const char *format, QSize size = QSize(400, 300), QRgb colour = qRgb(10, 120, 200));

// A BMP header that claims width x height pixels and carries no pixels.
QByteArray BmpHeaderClaiming(int width, int height);

// Starts the game and plays into it: shuffled by a fixed script, one pair
// swapped, the clock at "37" and running, several tiles still away from
// home, so an unchanged game is told apart from a new layout.
void StartPlaying(FrmMain &frm);

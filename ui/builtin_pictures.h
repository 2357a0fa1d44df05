#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The built-in pictures, from the program's resources. On a screen with more
// than one device pixel per pixel the "@2x" drawing is taken where there is
// one, marked with its ratio, so it shows at the same size, only sharper.
QImage BuiltInImage(const QString &name, qreal devicePixelRatio);
QPixmap BuiltInPixmap(const QString &name, qreal devicePixelRatio);

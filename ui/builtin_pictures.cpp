#include "ui/builtin_pictures.h"

#include "memory/large_pages.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

// Read with the format their names give: a reader left to find the format
// itself offers a PNG to every image plugin installed, and loads each of
// them to ask, before it tries its own PNG decoder.
QImage readBuiltIn(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    // Decoded into an image made in large pages: the reader fills an image
    // of the right size and format that it is given.
    QImage image;
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid)
        image = LargePageImage(size, format);
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace

QImage BuiltInImage(const QString &name, qreal devicePixelRatio)
{
    const QString path = QStringLiteral(":/") + name;
    if (devicePixelRatio > 1) {
        const QFileInfo info(path);
        const QString highDensity =
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix();
        if (QFileInfo::exists(highDensity)) {
            QImage image = readBuiltIn(highDensity);
            if (!image.isNull()) {
                image.setDevicePixelRatio(2);
                return image;
            }
        }
    }
    return readBuiltIn(path);
}

QPixmap BuiltInPixmap(const QString &name, qreal devicePixelRatio)
{
    return QPixmap::fromImage(BuiltInImage(name, devicePixelRatio));
}

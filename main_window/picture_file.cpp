#include "main_window/picture_file.h"

#include <QFileInfo>
#include <QImageReader>

QImage ReadPictureFile(const QString &path, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    const QFileInfo info(path);
    // A FIFO, a device or a directory is never opened: reading one could
    // block or never end.
    if (path.isEmpty() || !info.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a regular file"));

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("it is not a picture"));
    if (qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail(QStringLiteral("the picture is too large"));
    // Room for the largest picture accepted, as 32-bit pixels.
    QImageReader::setAllocationLimit(int(MaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("it could not be read as a picture"));
    return image;
}

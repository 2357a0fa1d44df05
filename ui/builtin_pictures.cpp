#include "ui/builtin_pictures.h"

#include <QFileInfo>

QImage BuiltInImage(const QString &name, qreal devicePixelRatio)
{
    const QString path = QStringLiteral(":/") + name;
    if (devicePixelRatio > 1) {
        const QFileInfo info(path);
        const QString highDensity =
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("@2x.") + info.suffix();
        QImage image(highDensity);
        if (!image.isNull()) {
            image.setDevicePixelRatio(2);
            return image;
        }
    }
    return QImage(path);
}

QPixmap BuiltInPixmap(const QString &name, qreal devicePixelRatio)
{
    return QPixmap::fromImage(BuiltInImage(name, devicePixelRatio));
}

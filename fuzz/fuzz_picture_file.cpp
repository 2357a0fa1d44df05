// Feeds arbitrary bytes to the picture reader as a file on disk, the way a
// renamed, truncated or crafted picture reaches the game.
#include "pictures/picture_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
QString scratchPath;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    scratchPath =
        QDir::temp().filePath(QStringLiteral("tilvane-fuzz-picture-%1.img").arg(QCoreApplication::applicationPid()));
    std::atexit([] { QFile::remove(scratchPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(scratchPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // At full size, and reduced as the board asks for a picture larger than
    // it shows (the reduced readings of BMP and JPEG pictures are paths of
    // their own).
    for (const bool reduced : {false, true}) {
        QString why;
        QSize wanted;
        const auto third = [&wanted](QSize full) {
            wanted = QSize(std::max(1, full.width() / 3), std::max(1, full.height() / 3));
            return wanted;
        };
        const QImage image = reduced ? ReadPictureFile(scratchPath, &why, third) : ReadPictureFile(scratchPath, &why);
        if (image.isNull()) {
            // Every refusal says why.
            if (why.isEmpty())
                std::abort();
        } else if (qint64(image.width()) * image.height() > MaxPicturePixels) {
            std::abort();
        }
    }
    return 0;
}

#include "main_window/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Room for the largest picture accepted, decoded to 32-bit pixels, in the
// reader's unit (MiB). Qt's default is lower and would refuse large
// photographs; anything beyond this is refused without being allocated.
constexpr int AllocationLimitMiB = int((MaxPicturePixels * 4 + (1 << 20) - 1) / (1 << 20));

// Opens path for reading only when it names a regular file. The type is
// checked on the opened file itself, so a path swapped for a FIFO or a
// device after the check is still never read; the open does not wait for a
// FIFO's writer.
bool openRegularFile(const QString &path, QFile *file, QString *reason)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ENOENT ? QStringLiteral("the file does not exist")
                                  : QStringLiteral("the file cannot be read");
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = QStringLiteral("the file cannot be read");
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = QStringLiteral("the file does not exist");
        return false;
    }
    if (!info.isFile()) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("the file cannot be read");
        return false;
    }
    return true;
#endif
}

} // namespace

QImage ReadPictureFile(const QString &path, QString *why, const std::function<QSize(QSize)> &reducedSize)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    if (path.isEmpty())
        return fail(QStringLiteral("the file does not exist"));
    QFile file;
    QString reason;
    if (!openRegularFile(path, &file, &reason))
        return fail(reason);

    // Reading from the device leaves the name out: the format is decided by
    // the content alone.
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    // Vector drawings have no pixel size of their own and may pull in other
    // files while they render; the board wants a raster picture.
    if (format.isEmpty() || format.startsWith("svg"))
        return fail(QStringLiteral("its content is not in a picture format"));
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return fail(QStringLiteral("its picture has no size"));
    // The header's claim is checked before a pixel is decoded; the
    // allocation limit below holds even when a decoder finds a larger
    // picture than its header said (an icon's embedded frame, say).
    if (qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail(QStringLiteral("the picture has more than %1 million pixels").arg(MaxPicturePixels / 1000000));
    if (reducedSize) {
        // The reader scales before it turns the picture as its file asks.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize shown = turned ? size.transposed() : size;
        const QSize wanted = reducedSize(shown);
        if (!wanted.isEmpty() && wanted.width() <= shown.width() && wanted.height() <= shown.height()
            && wanted != shown)
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    QImageReader::setAllocationLimit(AllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("the picture is damaged or incomplete"));
    if (qint64(image.width()) * image.height() > MaxPicturePixels)
        return fail(QStringLiteral("the picture has more than %1 million pixels").arg(MaxPicturePixels / 1000000));
    return image;
}

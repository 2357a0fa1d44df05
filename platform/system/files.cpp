#include "platform/system/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The failures a player meets with the game's files, each told in the
// game's words whatever the system's language.
enum class Failure { NoSuchFile, AccessDenied, ReadOnlyDisk, DiskFull, TooLarge };

struct KnownError {
    int code;
    Failure failure;
};

// The system's numbers for them.
constexpr KnownError KnownErrors[] = {
#ifdef Q_OS_WIN
    {ERROR_FILE_NOT_FOUND, Failure::NoSuchFile},  {ERROR_PATH_NOT_FOUND, Failure::NoSuchFile},
    {ERROR_ACCESS_DENIED, Failure::AccessDenied}, {ERROR_WRITE_PROTECT, Failure::ReadOnlyDisk},
    {ERROR_DISK_FULL, Failure::DiskFull},         {ERROR_HANDLE_DISK_FULL, Failure::DiskFull},
    {ERROR_FILE_TOO_LARGE, Failure::TooLarge},
#else
    {ENOENT, Failure::NoSuchFile},  {EACCES, Failure::AccessDenied}, {EPERM, Failure::AccessDenied},
    {EROFS, Failure::ReadOnlyDisk}, {ENOSPC, Failure::DiskFull},
#ifdef EDQUOT
    {EDQUOT, Failure::DiskFull},
#endif
    {EFBIG, Failure::TooLarge},
#endif
};

QString failureText(Failure failure)
{
    switch (failure) {
    case Failure::NoSuchFile: return QCoreApplication::translate("Files", "there is no such file or folder");
    case Failure::AccessDenied: return QCoreApplication::translate("Files", "the system denies access to it");
    case Failure::ReadOnlyDisk: return QCoreApplication::translate("Files", "the disk it is on is read-only");
    case Failure::DiskFull: return QCoreApplication::translate("Files", "there is no space left on the disk");
    case Failure::TooLarge: return QCoreApplication::translate("Files", "it would be larger than the system allows");
    }
    return QString();
}

// The game's words for a failure it knows; empty for any other.
QString knownFailure(int code)
{
    for (const KnownError &known : KnownErrors)
        if (known.code == code)
            return failureText(known.failure);
    return QString();
}

QString knownFailure(const QFileDevice &file)
{
    // A file keeps only the system's words for its failure, which Qt takes
    // from the error number: the number is found again by its words.
    const QString told = file.errorString();
    for (const KnownError &known : KnownErrors)
        if (told == qt_error_string(known.code))
            return failureText(known.failure);
    return QString();
}

// Why a file cannot be opened for reading, in the game's words whatever
// the failure.
template <typename Error>
QString readFailure(const Error &error)
{
    const QString known = knownFailure(error);
    return known.isEmpty() ? QCoreApplication::translate("Files", "the file cannot be read") : known;
}

#ifdef Q_OS_UNIX
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("Files", "a folder stands in its place");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("Files", "a pipe stands in its place");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("Files", "a socket stands in its place");
    return QCoreApplication::translate("Files", "it is not a regular file");
}

QString systemError(int code)
{
    if (code == ENOTDIR)
        return QCoreApplication::translate("Files", "a file stands in the place of one of its folders");
    return SystemErrorText(code);
}
#endif

} // namespace

QString SystemErrorText(int code)
{
    const QString known = knownFailure(code);
    return known.isEmpty() ? qt_error_string(code) : known;
}

QString FileErrorText(const QFileDevice &file)
{
    const QString known = knownFailure(file);
    return known.isEmpty() ? file.errorString() : known;
}

QString DataSizeText(qint64 bytes, int decimals)
{
    if (bytes < 1024)
        return QCoreApplication::translate("Files", "%1 bytes").arg(bytes);
    const char *const units[] = {QT_TRANSLATE_NOOP("Files", "%1 KB"), QT_TRANSLATE_NOOP("Files", "%1 MB"),
                                 QT_TRANSLATE_NOOP("Files", "%1 GB")};
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; unit < 2 && value >= 1024; ++unit)
        value /= 1024;
    return QCoreApplication::translate("Files", units[unit]).arg(QLocale::c().toString(value, 'f', decimals));
}

namespace {

// Reads file from where it stands to its end, or to one byte past limit
// when limit is 0 or more: a file that grew past the limit since its size
// was judged shows as too large without being read whole. The buffer is
// made for the size the file had, not for the limit.
bool readToEnd(QFile &file, qint64 sizeJudged, qint64 limit, QByteArray *contents)
{
    if (limit < 0) {
        *contents = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    const qint64 most = limit + 1;
    qint64 read = 0;
    contents->resize(qMin(qMax(sizeJudged, qint64(0)) + 1, most));
    for (;;) {
        if (read == contents->size()) {
            if (read == most)
                break;
            contents->resize(qMin(qMax(read * 2, qint64(64 * 1024)), most));
        }
        const qint64 got = file.read(contents->data() + read, contents->size() - read);
        if (got < 0) {
            contents->clear();
            return false;
        }
        if (got == 0)
            break;
        read += got;
    }
    contents->resize(read);
    return true;
}

} // namespace

bool ReadRegularFile(const QString &path, QByteArray *contents, bool *exists, QString *error, qint64 sizeLimit,
                     bool *tooLarge)
{
    contents->clear();
    *exists = false;
    if (tooLarge)
        *tooLarge = false;
    const auto refuseSize = [&](qint64 size) {
        contents->clear();
        if (tooLarge)
            *tooLarge = true;
        *error = QCoreApplication::translate("Files", "it is %1, more than the %2 it may be")
                     .arg(DataSizeText(size, 1), DataSizeText(sizeLimit, 0));
        return false;
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so a FIFO opens at once instead of waiting for a
    // writer; what was opened is then checked before a byte is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        *exists = true;
        *error = systemError(errno);
        return false;
    }
    *exists = true;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = systemError(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = kindOf(st.st_mode);
        ::close(fd);
        return false;
    }
    const qint64 size = st.st_size;
    // Judged by its size before a byte is read: a sparse file of gigabytes
    // costs nothing to make and seconds and gigabytes to read.
    if (sizeLimit >= 0 && size > sizeLimit) {
        ::close(fd);
        return refuseSize(size);
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = FileErrorText(file);
        return false;
    }
#else
    file.setFileName(path);
    if (!file.exists())
        return true;
    *exists = true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = FileErrorText(file);
        return false;
    }
    const qint64 size = file.size();
    if (sizeLimit >= 0 && size > sizeLimit)
        return refuseSize(size);
#endif
    if (!readToEnd(file, size, sizeLimit, contents)) {
        *error = FileErrorText(file);
        return false;
    }
    if (sizeLimit >= 0 && contents->size() > sizeLimit)
        return refuseSize(qMax(file.size(), qint64(contents->size())));
    return true;
}

bool OpenRegularFile(const QString &path, QFile *file, QString *reason)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so a FIFO opens at once instead of waiting for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason =
            errno == ENOENT ? QCoreApplication::translate("Files", "the file does not exist") : readFailure(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = QCoreApplication::translate("Files", "it is not a regular file");
        return false;
    }
    // A regular file: its reads may block as QFile expects them to.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = readFailure(*file);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = QCoreApplication::translate("Files", "the file does not exist");
        return false;
    }
    if (!info.isFile()) {
        *reason = QCoreApplication::translate("Files", "it is not a regular file");
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = readFailure(*file);
        return false;
    }
    return true;
#endif
}

bool IsRegularFileOrAbsent(const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || (*error = systemError(errno), false);
    if (S_ISREG(st.st_mode))
        return true;
    *error = kindOf(st.st_mode);
    return false;
#else
    (void)path;
    (void)error;
    return true;
#endif
}

void RemoveAbandonedLockFile(const QString &lockPath)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(lockPath);
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != 0)
        return;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return;
    // A lock being taken is empty for a moment too, between its making and
    // its owner naming itself in it: it is left alone unless it stays empty
    // and unheld a good while, and only that very file is removed, not one
    // that took its name meanwhile (a lock given back and taken again).
    struct stat opened {};
    const auto sameEmptyFile = [&] {
        struct stat now {};
        return ::fstat(fd, &opened) == 0 && opened.st_size == 0 && ::lstat(name.constData(), &now) == 0
               && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino;
    };
    if (sameEmptyFile() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        QThread::msleep(100);
        if (sameEmptyFile() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
    }
    ::close(fd);
#else
    (void)lockPath;
#endif
}

bool SaveFileWhole(const QString &path, const QByteArray &contents, QString *error)
{
    return SaveFileWhole(path, {QByteArrayView(contents)}, error);
}

bool SaveFileWhole(const QString &path, std::initializer_list<QByteArrayView> parts, QString *error, SavedFile kind)
{
    const bool ownerOnly = kind == SavedFile::Private;
    // QSaveFile writes where a link points; the link goes first, so the new
    // file takes its own place.
    if (ownerOnly && QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        *error = QCoreApplication::translate("Files", "a link stands in its place and cannot be removed");
        return false;
    }
    // A buffered QSaveFile flushes at commit and takes a short write there
    // for success; unbuffered, the count written tells.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = FileErrorText(file);
        return false;
    }
    // Set on the new file before anything is in it.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = FileErrorText(file);
        file.cancelWriting();
        return false;
    }
    for (QByteArrayView part : parts) {
        if (file.write(part.data(), part.size()) != part.size()) {
            *error = file.error() == QFileDevice::NoError
                         ? QCoreApplication::translate("Files", "the disk took only part of it")
                         : FileErrorText(file);
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        *error = FileErrorText(file);
        return false;
    }
    return true;
}

bool ReadExactly(QFile &file, char *into, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 got = file.read(into + done, count - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool LockFileForChange(const QString &path, QLockFile *lock, int waitMs, QString *why)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("Files", "its folder \"%1\" cannot be created")
                   .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString lockPath = lock->fileName();
    QString lockWhy;
    if (!IsRegularFileOrAbsent(lockPath, &lockWhy)) {
        *why = QCoreApplication::translate("Files", "its lock file \"%1\" is unusable (%2)")
                   .arg(QDir::toNativeSeparators(lockPath), lockWhy);
        return false;
    }
    RemoveAbandonedLockFile(lockPath);
    if (!lock->tryLock(waitMs)) {
        *why = lock->error() == QLockFile::LockFailedError
                   ? QCoreApplication::translate("Files", "its lock file \"%1\" stays taken")
                         .arg(QDir::toNativeSeparators(lockPath))
                   : QCoreApplication::translate("Files", "its lock file \"%1\" cannot be created")
                         .arg(QDir::toNativeSeparators(lockPath));
        return false;
    }
    return true;
}

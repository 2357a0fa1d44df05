#include "support/test_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

bool HasNamedPipes()
{
#ifdef Q_OS_UNIX
    return true;
#else
    return false;
#endif
}

bool MakeNamedPipe(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString FileVersion(const QString &path)
{
#ifdef Q_OS_UNIX
    // A replaced file has a new inode or, when the number comes back at
    // once, a new change time.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
#ifdef Q_OS_MACOS
    const auto &changed = st.st_ctimespec;
#else
    const auto &changed = st.st_ctim;
#endif
    return QStringLiteral("%1:%2.%3").arg(st.st_ino).arg(changed.tv_sec).arg(changed.tv_nsec);
#else
    // Elsewhere a file made by a rename over the old name has its own
    // creation time.
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return QStringLiteral("%1:%2")
        .arg(info.birthTime().toMSecsSinceEpoch())
        .arg(info.lastModified().toMSecsSinceEpoch());
#endif
}

qint64 PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

bool RestartPeakMemory()
{
    // Linux: "5" sets the peak back to what is resident now.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

#include "platform/platform.h"

#include "platform/qt_platform.h"
#include "platform/system/notice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMetaObject>
#include <QMimeData>
#include <QtGlobal>

#include <thread>

namespace {
std::unique_ptr<Platform> &current()
{
    static std::unique_ptr<Platform> instance;
    return instance;
}

// The services below this layer (the settings store) raise their notices
// through it, in every program that has it: the game shows them, a test's
// platform records them.
[[maybe_unused]] const bool noticesShownByPlatform = [] {
    SetNoticeShower([](const QString &text) { platform().showNotice({text}); });
    return true;
}();
} // namespace

Platform::~Platform() = default;

void Platform::showNotice(const Notice &notice)
{
    qWarning("%s: %s", qPrintable(notice.title.isEmpty() ? NoticeTitle() : notice.title), qPrintable(notice.text));
}

ClipboardContent Platform::clipboardContentOf(const QMimeData *mime)
{
    ClipboardContent content;
    if (!mime)
        return content;
    // Copied files are opened where they are; a web address with a picture
    // is no file, and the picture is taken instead.
    if (mime->hasUrls()) {
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile())
                content.urls << url;
        if (!content.urls.isEmpty()) {
            content.kind = ClipboardContent::Kind::Files;
            return content;
        }
    }
    // The encoded bytes are read by the game's own picture reader, with its
    // limits, rather than decoded here by the clipboard.
    if (mime->hasFormat(QStringLiteral("image/png"))) {
        content.data = mime->data(QStringLiteral("image/png"));
        if (!content.data.isEmpty()) {
            content.kind = ClipboardContent::Kind::Picture;
            return content;
        }
    }
    for (const QString &format : mime->formats()) {
        if (!format.startsWith(QLatin1String("image/")) || format.contains(QLatin1String("svg"))
            || !QImageReader::supportedMimeTypes().contains(format.toLatin1()))
            continue;
        content.data = mime->data(format);
        if (!content.data.isEmpty()) {
            content.kind = ClipboardContent::Kind::Picture;
            return content;
        }
    }
    if (mime->hasImage()) {
        content.image = qvariant_cast<QImage>(mime->imageData());
        if (!content.image.isNull())
            content.kind = ClipboardContent::Kind::Picture;
    }
    return content;
}

void Platform::fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    ClipboardContent content = clipboardContentOf(clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr);
    QMetaObject::invokeMethod(
        context, [content = std::move(content), done = std::move(done)] { done(content); }, Qt::QueuedConnection);
}

QMargins Platform::frameMargins(QWidget *window)
{
    (void)window;
    return QMargins();
}

void Platform::runBeside(std::function<void()> work)
{
    std::thread(std::move(work)).detach();
}

Platform &platform()
{
    if (!current())
        current() = std::make_unique<QtPlatform>();
    return *current();
}

std::unique_ptr<Platform> installPlatform(std::unique_ptr<Platform> impl)
{
    std::unique_ptr<Platform> previous = std::move(current());
    current() = std::move(impl);
    return previous;
}

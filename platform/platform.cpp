#include "platform/platform.h"

#include "platform/qt_platform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtGlobal>

#include <thread>

namespace {
std::unique_ptr<Platform> &current()
{
    static std::unique_ptr<Platform> instance;
    return instance;
}
} // namespace

Platform::~Platform() = default;

void Platform::showNotice(const QString &title, const QString &text)
{
    qWarning("%s: %s", qPrintable(title), qPrintable(text));
}

const QMimeData *Platform::clipboardData()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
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

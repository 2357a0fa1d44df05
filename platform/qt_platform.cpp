#include "platform/qt_platform.h"

#include "platform/native_key_state.h"
#include "platform/session.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace {
const char *const ExStyleProperty = "tilvane_exstyle";
}

QtPlatform::QtPlatform()
{
    if (qApp)
        qApp->installEventFilter(&keys_);
    UseNativeKeyboardState(keys_);
}

QtPlatform::~QtPlatform()
{
    if (qApp)
        qApp->removeEventFilter(&keys_);
}

void QtPlatform::watchKeyActivity(QObject *context, std::function<void()> wake)
{
    QObject::connect(&keys_, &KeyStateTracker::activity, context, std::move(wake));
}

void QtPlatform::watchOverdueKeys(QObject *context, std::function<void()> poll)
{
    QObject::connect(&keys_, &KeyStateTracker::pollOverdue, context, std::move(poll));
}

quint16 QtPlatform::asyncKeyState(int virtualKey)
{
    return keys_.query(virtualKey);
}

bool QtPlatform::windowExStyle(QWidget *window, quint32 *style)
{
    if (!window)
        return false;
    *style = window->property(ExStyleProperty).toUInt();
    return true;
}

bool QtPlatform::setWindowExStyle(QWidget *window, quint32 style)
{
    if (!window)
        return false;
    window->setProperty(ExStyleProperty, style);
    return true;
}

bool QtPlatform::setLayeredAlpha(QWidget *window, quint8 alpha)
{
    if (!window)
        return false;
    quint32 style = 0;
    windowExStyle(window, &style);
    if (!(style & LayeredStyle))
        return false;
    // A Wayland compositor decides opacity itself; asking only earns a
    // warning at every show.
    if (RunningNativeWayland())
        return false;
    window->setWindowOpacity(alpha / 255.0);
    return true;
}

void QtPlatform::setTopMost(QWidget *window)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) || RunningNativeWayland())
        return;
    // Changing the flags of a shown window recreates it hidden: show it again
    // where it was.
    const bool wasVisible = window->isVisible();
    const QPoint place = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        window->move(place);
        window->show();
    }
}

void QtPlatform::openUrl(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

std::optional<QString> QtPlatform::openFileName(QWidget *owner, const QString &title,
                                                const QString &directory, const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(owner, title, directory, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void QtPlatform::showMessage(QWidget *owner, const QString &title, const QString &text)
{
    QMessageBox::warning(owner, title, text);
}

void QtPlatform::setHandCursor(QWidget *control)
{
    if (control && control->cursor().shape() != Qt::PointingHandCursor)
        control->setCursor(Qt::PointingHandCursor);
}

void QtPlatform::startSystemMove(QWidget *window)
{
    if (window && window->windowHandle())
        window->windowHandle()->startSystemMove();
}

QRect QtPlatform::screenGeometry()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

QString QtPlatform::currentDirectory()
{
    return QDir::currentPath();
}

void QtPlatform::endProcess()
{
    QCoreApplication::exit(0);
}

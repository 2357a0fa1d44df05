/*
 * Decides at startup whether Qt should run through XWayland: on a Wayland session with a reachable
 * X server, and no QT_QPA_PLATFORM set, it sets that variable to xcb for the application object to
 * read. RunningNativeWayland later asks the created application which platform plugin it got.
 */
#include "platform/session.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
namespace {

bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
           || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// A local display ":N" is reachable when its socket exists; a display on
// another host is taken as reachable.
bool xServerReachable()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return false;
    // ":1" or "unix:1.0" captures 1 and checks for /tmp/.X11-unix/X1; "host:0" does not match, so
    // it counts as reachable.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    if (!match.hasMatch())
        return true;
    return QFile::exists(QStringLiteral("/tmp/.X11-unix/X") + match.captured(1));
}

} // namespace
#endif

void PreferX11UnderWayland()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (waylandSession() && xServerReachable())
        qputenv("QT_QPA_PLATFORM", "xcb");
#endif
}

bool RunningNativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

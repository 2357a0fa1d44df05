/*
 * Turns SIGTERM and SIGINT on POSIX, or console control events on Windows, into a call of one
 * stored callback on the application's thread. The POSIX signal handler only writes a byte into a
 * socket pair, and a QSocketNotifier on the other end runs the callback from the event loop.
 * Windows events are queued to the application object.
 */
#include "platform/termination.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace {

std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}

#ifdef Q_OS_UNIX
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}
#else
BOOL WINAPI onConsoleEvent(DWORD)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (handler())
                handler()();
        },
        Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

void InstallTerminationHandler(std::function<void()> onRequest)
{
    handler() = std::move(onRequest);
#ifdef Q_OS_UNIX
    // A second call only replaces the callback; the socket pair and the signal actions stay as
    // first set.
    if (signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Reads up to 16 waiting bytes at once, so signals arriving together may call the handler
        // once.
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], buffer, sizeof buffer);
        if (handler())
            handler()();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#else
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

#include "platform/system/termination.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <cstdlib>
#include <utility>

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
    if (signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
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
    // A closed terminal or the end of the session: the game goes as it
    // would on the player's request, not with the default's sudden death.
    // Started under nohup, it keeps ignoring the hang-up as asked.
    struct sigaction hangUp {};
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        sigaction(SIGHUP, &action, nullptr);
#else
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

namespace {

std::function<void()> &lastWritesOnExit()
{
    static std::function<void()> writes;
    return writes;
}

void runLastWrites()
{
    if (std::function<void()> writes = std::exchange(lastWritesOnExit(), nullptr))
        writes();
}

} // namespace

WritesOnAbruptExit::WritesOnAbruptExit(std::function<void()> lastWrites)
{
    // The function is made before the exit handler is registered, so it is
    // destroyed only after the handler ran.
    lastWritesOnExit() = std::move(lastWrites);
    static const bool registered = std::atexit(runLastWrites) == 0;
    (void)registered;
}

WritesOnAbruptExit::~WritesOnAbruptExit()
{
    lastWritesOnExit() = nullptr;
}

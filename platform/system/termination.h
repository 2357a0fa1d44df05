#pragma once

#include <functional>

// Turns the termination requests of the operating system (SIGTERM, SIGINT
// and SIGHUP on POSIX, console close on Windows) into a call of onRequest on the
// user-interface thread, so they end the game the way a close request does.
void InstallTerminationHandler(std::function<void()> onRequest);

// Runs lastWrites should the process end through exit() while this object
// lives. Qt ends a program whose X11 connection broke (the server died, the
// session ended) that way, from inside its event loop: no destructor in main
// runs and no close request comes first. Gone, it runs nothing.
class WritesOnAbruptExit {
public:
    explicit WritesOnAbruptExit(std::function<void()> lastWrites);
    ~WritesOnAbruptExit();
    WritesOnAbruptExit(const WritesOnAbruptExit &) = delete;
    WritesOnAbruptExit &operator=(const WritesOnAbruptExit &) = delete;
};

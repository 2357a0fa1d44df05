#pragma once

#include <functional>

// Turns the termination requests of the operating system (SIGTERM and
// SIGINT on POSIX, console close on Windows) into a call of onRequest on the
// user-interface thread, so they end the game the way a close request does.
void InstallTerminationHandler(std::function<void()> onRequest);

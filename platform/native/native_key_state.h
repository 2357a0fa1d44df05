#pragma once

#include "platform/keys/key_state.h"

// Lets tracker read the window system's own keyboard state where there is
// one (X11, Windows); elsewhere it goes by key events alone.
void UseNativeKeyboardState(KeyStateTracker &tracker);

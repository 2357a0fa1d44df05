#pragma once

// Under a Wayland session a window can neither keep itself above the others
// nor make itself translucent, and the preview and the transparency setting
// need both. When an X server is reachable there (XWayland), run through it.
// Call before the application object exists. The player's own choice of
// QT_QPA_PLATFORM always wins.
void PreferX11UnderWayland();

// True when the game runs natively on Wayland, where the window effects are
// quietly left out.
bool RunningNativeWayland();

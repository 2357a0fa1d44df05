#pragma once

#include <QImage>

#include <vector>

// The windows straight below the X root and what they hold, read apart
// from Qt, since the X headers define names Qt uses.

// A window on the root, as the server stacks it.
struct TopWindow {
    unsigned long id;
    int x, y, width, height;
};

// The root's mapped children that can be drawn, from the bottom of the
// stack to its top: the window managers' frames, panels and the like.
std::vector<TopWindow> StackedTopWindows();

// What a window on the root holds, its children included, read from the
// pixmap the server keeps for it (through Composite): reading the window
// itself fails on a rootless XWayland. Null when it cannot be read.
QImage TopWindowContents(const TopWindow &window);

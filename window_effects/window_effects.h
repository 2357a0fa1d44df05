#pragma once

#include <QtGlobal>

#include <optional>

class QWidget;

// Makes window layered and shows it with opacity alpha (0 invisible, 255
// opaque). Returns 0 when done, 1 when alpha lies outside 0..255 (nothing
// is done), 2 when a step of the window system failed. The layered state is
// only ever added.
qint32 SetTransparency(QWidget *window, qint16 alpha);

// Keeps window above all normal windows, without moving or sizing it.
void SetTopMost(QWidget *window);

// The stored transparency of a secondary window, read from "Trans" and
// "TransValue". Trans is compared with 1 as a number; TransValue becomes a
// 16-bit signed integer. Each conversion reports whether it succeeded.
struct StoredTransparency {
    bool transKnown = false; // "Trans" is a number
    bool transOn = false;    // ... equal to 1
    bool valueKnown = false; // "TransValue" converts to a 16-bit integer
    qint16 value = 255;
};
StoredTransparency ReadStoredTransparency();

// How a window treats a "Trans" or "TransValue" it cannot read.
enum class UnreadableTransparency {
    // The settings and preview windows carry on past a failed step: an
    // unreadable "Trans" counts as on, and an unreadable "TransValue" only
    // skips the call.
    SkipFailingStep,
    // The completion and about windows stay opaque.
    StayOpaque,
};

// Applies the stored transparency to window as it loads or activates. The
// opacity is "TransValue", or fixedAlpha when given (the preview window's
// first showing). Returns true when transparency counted as on, so that a
// caller can run its own "off" branch otherwise.
bool ApplyStoredTransparency(QWidget *window, UnreadableTransparency unreadable,
                             std::optional<qint16> fixedAlpha = std::nullopt);

#pragma once

#include <QtGlobal>

// The virtual-key codes the game polls, and the two bits of a key state
// word, as Platform::asyncKeyState answers them.
struct KeyCodes {
    // A letter's or digit's code is its upper-case character; the function
    // keys follow F1 in order.
    enum Key : int {
        KeyEscape = 0x1B,
        KeyControl = 0x11,
        KeyO = 'O',
        KeyP = 'P',
        KeyQ = 'Q',
        KeyR = 'R',
        KeyS = 'S',
        KeyV = 'V',
        KeyF1 = 0x70,
        // Known to the key state, though no command polls them.
        KeyReturn = 0x0D,
        KeyShift = 0x10,
        KeyAlt = 0x12,
        KeySpace = 0x20,
    };

    static constexpr quint16 KeyDown = 0x8000;
    static constexpr quint16 KeyPressedSinceQuery = 0x0001;
};

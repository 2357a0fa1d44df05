#pragma once

#include "sound/game_sound.h"

// The player inside the module that carries the multimedia libraries
// (tilvane_sound_player), which the program loads only when the first sound
// is asked for: nothing of them is mapped on the start's path.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound; a sound already playing starts again. May block
    // while the sound server does not answer, so it runs on a thread of its
    // own.
    virtual void play(GameSound sound) = 0;
};

// The module's one export: a player made in, and used only from, the
// calling thread, which must run an event loop. Null when no player can
// be made.
extern "C" {
using CreateSoundPlayerFunction = SoundPlayer *(*)();
}
inline constexpr const char *CreateSoundPlayerSymbol = "tilvane_create_sound_player";

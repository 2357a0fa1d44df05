#pragma once

#include "sound/game_sound.h"

// The player inside the module that carries the sound system's libraries
// (tilvane_sound_player), which the program loads only when the first sound
// is asked for: nothing of them is mapped on the start's path. Each system
// has a module of its own behind this one function; the sounds' samples
// and their mixing (sound/mix) are the same for all.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound beside those already sounding; a sound that would
    // make more than a few at once, or that the sound server cannot take
    // now, is not heard. Called from any thread, the window's included:
    // it returns at once, waiting for no lock and no server.
    virtual void play(GameSound sound) = 0;
};

// The module's one export, called on the game's sound thread: it may wait
// a moment for the sound server while it makes the player, never after.
// The player is deleted on that thread too. Null when no player can be
// made.
extern "C" {
using CreateSoundPlayerFunction = SoundPlayer *(*)();
}
inline constexpr const char *CreateSoundPlayerSymbol = "tilvane_create_sound_player";

#pragma once

#include <chrono>
#include <memory>

// The game's sounds, one for each event a player hears.
enum class GameSound {
    Swap,    // two tiles changed places at the player's clicks
    Lock,    // a tile reached its home cell and locked
    Shuffle, // a new game was shuffled
    Win,     // every tile is home
};

// Where the game's sounds go. The game talks only to soundOutput(); the real
// one plays through the desktop's sound server, loading the player when the
// first sound is asked for, and tests install a recording one.
class SoundOutput {
public:
    virtual ~SoundOutput();
    // Asks for the sound and returns at once: the caller never waits on the
    // sound server, which may be slow, stopped or missing.
    virtual void play(GameSound sound) = 0;
    // Plays nothing more and lets go of the sound server, waiting at most
    // wait for it; true when all is let go. Called once the game is over:
    // the multimedia libraries must not be left working while the
    // process's exit takes them down.
    virtual bool stop(std::chrono::milliseconds wait);
};

SoundOutput &soundOutput();
// Installs impl as the sound output and returns the previous one.
std::unique_ptr<SoundOutput> installSoundOutput(std::unique_ptr<SoundOutput> impl);
// Stops the sound output in use, if a sound was ever asked for (see
// SoundOutput::stop).
bool StopSoundOutput(std::chrono::milliseconds wait);

// Plays the sound when the player's "Play Sound" setting is on ("1"), read
// afresh each time as the settings window's box reads it: any other text is
// off.
void playGameSound(GameSound sound);

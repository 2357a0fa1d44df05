#pragma once

#include "sound/game_sound.h"

#include <QStringList>

#include <atomic>
#include <memory>

class QThread;
class SoundPlayer;
class SoundWorker;

// The sound output of the running game. Nothing of it runs until the first
// sound is asked for: then a thread of its own starts, loads the player
// module (and with it the sound system's libraries) and plays; the sounds
// asked for meanwhile are handed to that thread, and every later one
// straight to the player, which returns at once. A sound server that is
// missing, refuses, or stops answering costs the window thread nothing,
// and the sounds are simply not heard. A request that waited too long
// behind a player that was still being made is dropped rather than played
// late.
class LazySoundOutput : public SoundOutput {
public:
    // Where the player module is looked for: the program's own folder (a
    // build), the folder above it (the build's helper programs), then the
    // installed place.
    explicit LazySoundOutput(QStringList moduleFolders = defaultModuleFolders());
    ~LazySoundOutput() override;

    void play(GameSound sound) override;
    bool stop(std::chrono::milliseconds wait) override;

    static QStringList defaultModuleFolders();

private:
    QStringList moduleFolders_;
    // Waited for by stop() only as long as it is told: a thread stuck on a
    // stopped sound server must not hold up the game's exit.
    QThread *thread_ = nullptr;
    bool stopped_ = false;
    SoundWorker *worker_ = nullptr;
    std::shared_ptr<std::atomic<int>> pending_ = std::make_shared<std::atomic<int>>(0);
    // The player once the sound thread has made it; null before, and once
    // it is gone.
    std::shared_ptr<std::atomic<SoundPlayer *>> player_ = std::make_shared<std::atomic<SoundPlayer *>>(nullptr);
};

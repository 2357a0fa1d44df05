/*
 * Keeps one process-wide sound output, made on first use as a LazySoundOutput unless one was
 * installed, and passes game sounds to it only while the Play Sound setting reads "1".
 */
#include "sound/game_sound.h"

#include "settings/settings_store.h"
#include "sound/lazy_sound_output.h"

namespace {

std::unique_ptr<SoundOutput> &current()
{
    static std::unique_ptr<SoundOutput> output;
    return output;
}

} // namespace

SoundOutput::~SoundOutput() = default;

bool SoundOutput::stop(std::chrono::milliseconds wait)
{
    (void)wait;
    return true;
}

SoundOutput &soundOutput()
{
    if (!current())
        current() = std::make_unique<LazySoundOutput>();
    return *current();
}

std::unique_ptr<SoundOutput> installSoundOutput(std::unique_ptr<SoundOutput> impl)
{
    std::unique_ptr<SoundOutput> previous = std::move(current());
    current() = std::move(impl);
    return previous;
}

bool StopSoundOutput(std::chrono::milliseconds wait)
{
    // With no output ever made, there is nothing to stop, so stopping counts as done.
    return !current() || current()->stop(wait);
}

void playGameSound(GameSound sound)
{
    if (ReadSetting(QString::fromLatin1(SettingKey::PlaySound)) == QLatin1String("1"))
        soundOutput().play(sound);
}

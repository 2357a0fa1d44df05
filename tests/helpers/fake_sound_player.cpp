// A sound player module that plays nothing: it keeps what it is asked for,
// for the test that made the game's sound output load it. While the file
// named by $TILVANE_FAKE_PLAYER_GATE exists (at most 30 s), making its
// player waits, as a sound server that does not answer makes the real one
// wait.
#include "helpers/fake_sound_player.h"
#include "sound/sound_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex mutex;
FakeSoundPlayerReport report;

class FakeSoundPlayer : public SoundPlayer {
public:
    ~FakeSoundPlayer() override
    {
        const std::lock_guard lock(mutex);
        --report.alive;
    }
    void play(GameSound sound) override
    {
        const std::lock_guard lock(mutex);
        if (report.heardCount < int(std::size(report.heard)))
            report.heard[report.heardCount++] = int(sound);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT SoundPlayer *tilvane_create_sound_player()
{
    {
        const std::lock_guard lock(mutex);
        report.creating = true;
        report.madeOnWindowThread =
            report.madeOnWindowThread || QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    const QString gate = qEnvironmentVariable("TILVANE_FAKE_PLAYER_GATE");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!gate.isEmpty() && QFile::exists(gate) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::lock_guard lock(mutex);
    report.creating = false;
    ++report.made;
    ++report.alive;
    return new FakeSoundPlayer;
}

extern "C" Q_DECL_EXPORT void tilvane_fake_sound_player_report(FakeSoundPlayerReport *out)
{
    const std::lock_guard lock(mutex);
    *out = report;
}

extern "C" Q_DECL_EXPORT void tilvane_fake_sound_player_reset()
{
    const std::lock_guard lock(mutex);
    report = FakeSoundPlayerReport();
}

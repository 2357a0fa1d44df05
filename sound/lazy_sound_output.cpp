#include "sound/lazy_sound_output.h"

#include "sound/sound_player.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLibrary>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// A sound heard later than this after its click belongs to another moment
// of the game: better none. Only the sounds asked for while the player is
// being made can wait that long (the player waits a moment for the sound
// server as it is made).
constexpr auto Stale = std::chrono::milliseconds(300);
// Nor are the requests of those moments piled up.
constexpr int MostPending = 8;

} // namespace

// Lives in the sound thread; made, used and kept there. Once the player is
// made, it is handed to the window thread too, which asks it for every
// later sound itself: the player returns at once, and a click's sound
// then waits for no thread of ours.
class SoundWorker : public QObject {
public:
    SoundWorker(QStringList folders, std::shared_ptr<std::atomic<int>> pending,
                std::shared_ptr<std::atomic<SoundPlayer *>> ready)
        : folders_(std::move(folders)), pending_(std::move(pending)), ready_(std::move(ready))
    {
    }
    ~SoundWorker() override { ready_->store(nullptr); }

    void play(GameSound sound, Clock::time_point asked)
    {
        pending_->fetch_sub(1);
        if (!triedLoading_)
            load();
        if (player_ && Clock::now() - asked < Stale)
            player_->play(sound);
    }

private:
    void load()
    {
        triedLoading_ = true;
        for (const QString &folder : std::as_const(folders_)) {
            // Never unloaded: the sound system's libraries may keep threads
            // of their own.
            QLibrary module(QDir(folder).filePath(QStringLiteral("tilvane_sound_player")));
            if (!module.load())
                continue;
            if (auto create = reinterpret_cast<CreateSoundPlayerFunction>(module.resolve(CreateSoundPlayerSymbol))) {
                player_.reset(create());
                ready_->store(player_.get(), std::memory_order_release);
                // The sound system's libraries tear themselves down at exit,
                // in the reverse order of their making: this runs before,
                // so a process that ends without main's return (Qt exits
                // when the display goes) does not pull them from under
                // the player.
                static const bool registered = std::atexit([] { StopSoundOutput(std::chrono::seconds(1)); }) == 0;
                (void)registered;
            }
            return;
        }
    }

    QStringList folders_;
    std::shared_ptr<std::atomic<int>> pending_;
    std::shared_ptr<std::atomic<SoundPlayer *>> ready_;
    bool triedLoading_ = false;
    std::unique_ptr<SoundPlayer> player_;
};

LazySoundOutput::LazySoundOutput(QStringList moduleFolders) : moduleFolders_(std::move(moduleFolders)) {}

LazySoundOutput::~LazySoundOutput()
{
    if (thread_)
        thread_->quit();
}

bool LazySoundOutput::stop(std::chrono::milliseconds wait)
{
    // From here on the player is asked for nothing, and it goes with the
    // worker.
    stopped_ = true;
    if (!thread_)
        return true;
    // The player goes in its own thread, where it was made, and the
    // thread with it; asked once, waited for at every call.
    if (SoundWorker *worker = std::exchange(worker_, nullptr)) {
        QThread *thread = thread_;
        QMetaObject::invokeMethod(
            worker,
            [worker, thread] {
                delete worker;
                thread->quit();
            },
            Qt::QueuedConnection);
    }
    if (!thread_->wait(QDeadlineTimer(wait.count())))
        return false;
    delete std::exchange(thread_, nullptr);
    return true;
}

QStringList LazySoundOutput::defaultModuleFolders()
{
    const QString here = QCoreApplication::applicationDirPath();
    QStringList folders{here, QDir::cleanPath(here + QStringLiteral("/.."))};
#ifdef TILVANE_SOUND_PLAYER_DIR
    folders << QDir::cleanPath(here + QStringLiteral("/" TILVANE_SOUND_PLAYER_DIR));
#endif
    return folders;
}

void LazySoundOutput::play(GameSound sound)
{
    if (stopped_)
        return;
    if (SoundPlayer *player = player_->load(std::memory_order_acquire)) {
        player->play(sound);
        return;
    }
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("sound"));
        worker_ = new SoundWorker(moduleFolders_, pending_, player_);
        worker_->moveToThread(thread_);
        thread_->start(QThread::HighPriority);
    }
    if (pending_->load() >= MostPending)
        return;
    pending_->fetch_add(1);
    const Clock::time_point asked = Clock::now();
    SoundWorker *worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, sound, asked] { worker->play(sound, asked); }, Qt::QueuedConnection);
}

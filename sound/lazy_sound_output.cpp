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
// of the game: better none.
constexpr auto Stale = std::chrono::milliseconds(300);
// Requests waiting behind a server that does not answer are not piled up.
constexpr int MostPending = 8;

} // namespace

// Lives in the sound thread; made, used and kept there.
class SoundWorker : public QObject {
public:
    SoundWorker(QStringList folders, std::shared_ptr<std::atomic<int>> pending)
        : folders_(std::move(folders)), pending_(std::move(pending))
    {
    }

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
            // Never unloaded: the multimedia libraries keep threads of their
            // own.
            QLibrary module(QDir(folder).filePath(QStringLiteral("tilvane_sound_player")));
            if (!module.load())
                continue;
            if (auto create = reinterpret_cast<CreateSoundPlayerFunction>(module.resolve(CreateSoundPlayerSymbol))) {
                player_.reset(create());
                // The multimedia libraries tear themselves down at exit,
                // in the reverse order of their making: this runs before,
                // so a process that ends without main's return (Qt exits
                // when the display goes) does not pull them from under
                // this thread.
                static const bool registered = std::atexit([] { StopSoundOutput(std::chrono::seconds(1)); }) == 0;
                (void)registered;
            }
            return;
        }
    }

    QStringList folders_;
    std::shared_ptr<std::atomic<int>> pending_;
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
    if (!thread_) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("sound"));
        worker_ = new SoundWorker(moduleFolders_, pending_);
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

#include "records/kept_game_file.h"

#include "platform/platform.h"
#include "platform/system/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <map>
#include <mutex>

namespace {

constexpr QByteArrayView Mark = "tilvane-kept-game 1";
constexpr QByteArrayView PictureName = "file ";
constexpr QByteArrayView BuiltIn = "-";

// One write or removal of the file: the game to write, or nothing to
// remove. Its text is made beside the window's thread too.
// The claim is held weakly: a copy of the game that has ended (its window
// gone, as a killed process leaves it) writes nothing more, and holds the
// file no longer while a write of its waits.
struct Job {
    std::weak_ptr<KeptGameClaim> claim;
    std::optional<KeptGame> game;
};

// The write waiting, and the thread beside the window that carries the
// writes out. One thread at a time, taking the latest: a mount that hangs
// holds up one thread, and the writes queue up behind it as one. The thread
// stays a while after its last write, so a game's swaps hand their states
// to it without starting a thread each. It lives as long as the process: a
// thread stuck on a mount may outlive main.
struct Writer {
    std::mutex mutex;
    std::condition_variable work; // a write is waiting
    std::condition_variable idle; // nothing waiting, nothing being written
    std::optional<Job> pending;
    bool writing = false;
    bool settling = false; // waiting for a burst of swaps to end
    bool hurry = false;    // someone waits for the file: no more settling
    bool finished = false; // shutdown has waited for the writes: no more lingering
    bool threadAlive = false;
    bool playerTold = false;
    // Per claim, the last game asked to be kept (nothing for a removal),
    // whatever became of the write: a removal asked only while a given
    // game is the last one kept compares with it.
    std::map<std::weak_ptr<KeptGameClaim>, std::optional<KeptGame>, std::owner_less<>> lastAsked;
};

Writer &writer()
{
    static auto *w = new Writer;
    return *w;
}

// How long the writing thread waits for the next write before it ends.
constexpr std::chrono::seconds Linger{5};
// How long a write waits for the next one to take its place. A player's
// swaps come seconds apart, each written on its own; swaps made in a burst
// (a quick pair of clicks after another) are written once, as the last of
// them left the game, and leave the other processor and the disk alone
// while they go on.
constexpr std::chrono::milliseconds Settle{200};

bool onApplicationThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void tellPlayer(const QString &path, const QString &why)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown())
        return;
    const QString text = QCoreApplication::translate("KeptGame", "The game in progress cannot be kept in \"%1\": %2.")
                             .arg(QDir::toNativeSeparators(path), why);
    const auto show = [text] { platform().showNotice({text}); };
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}

bool carryOut(KeptGameClaim &claim, const Job &job, QString *why)
{
    // Another copy of the game keeps its own game in the file.
    if (!claim.settle().held)
        return true;
    const QString &path = claim.path();
    if (!job.game) {
        // Only a file, or a link, is removed; a folder or a FIFO put there
        // by someone else is theirs.
        const QFileInfo info(path);
        if (!info.isSymLink() && (!info.exists() || !info.isFile()))
            return true;
        QFile file(path);
        if (file.remove())
            return true;
        *why = FileErrorText(file);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *why = QCoreApplication::translate("KeptGame", "its folder \"%1\" cannot be created")
                   .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!IsRegularFileOrAbsent(path, why))
        return false;
    return SaveFileWhole(path, {KeptGameText(*job.game)}, why, SavedFile::Private);
}

void drain()
{
    Writer &w = writer();
    // Where the platform runs the work at once, in the window's thread,
    // it never waits for more.
    const bool linger = !onApplicationThread();
    std::unique_lock lock(w.mutex);
    for (;;) {
        if (!w.pending && (!linger || !w.work.wait_for(lock, Linger, [&w] {
                return w.pending.has_value() || w.finished;
            }) || !w.pending)) {
            w.threadAlive = false;
            w.hurry = false;
            w.idle.notify_all();
            return;
        }
        if (linger && !w.hurry) {
            w.settling = true;
            w.work.wait_for(lock, Settle, [&w] { return w.hurry; });
            w.settling = false;
        }
        const Job job = std::move(*w.pending);
        w.pending.reset();
        w.writing = true;
        lock.unlock();
        QString why;
        const std::shared_ptr<KeptGameClaim> claim = job.claim.lock();
        const bool done = !claim || carryOut(*claim, job, &why);
        lock.lock();
        w.writing = false;
        if (!w.pending) {
            w.hurry = false;
            w.idle.notify_all();
        }
        if (!done && !w.playerTold) {
            w.playerTold = true;
            lock.unlock();
            tellPlayer(claim->path(), why);
            lock.lock();
        }
    }
}

// What ask() is to check first: nothing, or that the last game asked to
// be kept is still the one given (none: nothing asked yet in this run).
struct Condition {
    std::optional<KeptGame> lastKept;
};

void ask(const std::shared_ptr<KeptGameClaim> &claim, Job job, const std::optional<Condition> &onlyIf = std::nullopt)
{
    if (!claim || claim->path().isEmpty())
        return;
    Writer &w = writer();
    {
        const std::lock_guard lock(w.mutex);
        const auto last = w.lastAsked.find(claim);
        if (onlyIf) {
            const bool same = last == w.lastAsked.end()
                                  ? !onlyIf->lastKept
                                  : last->second && onlyIf->lastKept && *last->second == *onlyIf->lastKept;
            if (!same)
                return;
        }
        w.lastAsked[claim] = job.game;
        w.pending = std::move(job);
        if (w.threadAlive) {
            // A thread busy writing, or waiting for the burst to end,
            // takes this next without a word.
            if (!w.writing && !w.settling)
                w.work.notify_one();
            return;
        }
        w.threadAlive = true;
        w.finished = false;
    }
    platform().runBeside(drain);
}

} // namespace

QString KeptGameFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/game.txt");
}

QByteArray KeptGameText(const KeptGame &game)
{
    QByteArray text = Mark.toByteArray() + '\n';
    text += PictureName.toByteArray();
    text += game.picturePath.isEmpty() ? BuiltIn.toByteArray() : QUrl::toPercentEncoding(game.picturePath);
    text += '\n';
    return text + game.state.toText();
}

std::optional<KeptGame> KeptGameFromText(QByteArrayView text)
{
    if (text.size() > MaxKeptGameFileBytes)
        return std::nullopt;
    const qsizetype markEnd = text.indexOf('\n');
    if (markEnd < 0 || text.first(markEnd) != Mark)
        return std::nullopt;
    const QByteArrayView rest = text.sliced(markEnd + 1);
    const qsizetype pictureEnd = rest.indexOf('\n');
    if (pictureEnd < 0 || !rest.first(pictureEnd).startsWith(PictureName))
        return std::nullopt;
    const QByteArrayView encoded = rest.first(pictureEnd).sliced(PictureName.size());
    KeptGame game;
    if (encoded != BuiltIn) {
        game.picturePath = QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toByteArray()));
        // Exactly as written: no other spelling of the same path, nothing
        // that does not come back as it was.
        if (game.picturePath.isEmpty() || QUrl::toPercentEncoding(game.picturePath) != encoded)
            return std::nullopt;
    }
    std::optional<GameState> state = GameState::fromText(rest.sliced(pictureEnd + 1));
    if (!state || !state->isValid())
        return std::nullopt;
    game.state = std::move(*state);
    return game;
}

std::optional<KeptGame> ReadKeptGameFile(const QString &path, QString *why)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bool exists = false;
    bool tooLarge = false;
    QString error;
    if (!ReadRegularFile(path, &bytes, &exists, &error, MaxKeptGameFileBytes, &tooLarge) || !exists) {
        if (why)
            *why = error;
        return std::nullopt;
    }
    std::optional<KeptGame> game = KeptGameFromText(bytes);
    if (!game && why)
        *why = QCoreApplication::translate("KeptGame", "it is not a game this program wrote");
    return game;
}

void KeepGameBeside(const std::shared_ptr<KeptGameClaim> &claim, const KeptGame &game)
{
    ask(claim, Job{claim, game});
}

void ForgetKeptGameBeside(const std::shared_ptr<KeptGameClaim> &claim)
{
    ask(claim, Job{claim, std::nullopt});
}

void ForgetKeptGameBesideIfStill(const std::shared_ptr<KeptGameClaim> &claim, const std::optional<KeptGame> &lastKept)
{
    ask(claim, Job{claim, std::nullopt}, Condition{lastKept});
}

struct KeptGameClaim::Settling {
    std::once_flag once;
    Found found;
    std::unique_ptr<QLockFile> lock;
};

KeptGameClaim::KeptGameClaim(QString path) : path_(std::move(path)), d(std::make_unique<Settling>()) {}

KeptGameClaim::~KeptGameClaim() = default;

const KeptGameClaim::Found &KeptGameClaim::settle()
{
    std::call_once(d->once, [this] {
        if (path_.isEmpty())
            return;
        // Held as long as this copy runs: only a lock whose owner is gone
        // (a crash, a kill) is taken over, never one by its age alone.
        const QString lockPath = path_ + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(path_).absolutePath());
        RemoveAbandonedLockFile(lockPath);
        d->lock = std::make_unique<QLockFile>(lockPath);
        d->lock->setStaleLockTime(0);
        // A lock that cannot be made at all (a folder that cannot be
        // written) is no other copy's: the game there is read, and the
        // player hears why it cannot be kept at the first write.
        d->found.held = d->lock->tryLock(0) || d->lock->error() != QLockFile::LockFailedError;
        if (d->found.held)
            d->found.game = ReadKeptGameFile(path_, &d->found.why);
    });
    return d->found;
}

bool FinishKeepingGames(std::chrono::milliseconds wait)
{
    Writer &w = writer();
    std::unique_lock lock(w.mutex);
    if (w.pending || w.writing) {
        w.hurry = true;
        w.work.notify_all();
    }
    if (!w.idle.wait_for(lock, wait, [&w] { return !w.pending && !w.writing; }))
        return false;
    // Nothing more is coming: the thread need not wait for it. A write
    // asked for later starts a thread of its own again.
    if (w.threadAlive) {
        w.finished = true;
        w.work.notify_all();
        w.idle.wait_for(lock, wait, [&w] { return !w.threadAlive || w.pending; });
    }
    return true;
}

namespace {
std::shared_ptr<KeptGameClaim> &offeredClaim()
{
    static std::shared_ptr<KeptGameClaim> claim;
    return claim;
}
} // namespace

void OfferStartClaim(std::shared_ptr<KeptGameClaim> claim)
{
    offeredClaim() = std::move(claim);
}

std::shared_ptr<KeptGameClaim> TakeStartClaim()
{
    return std::exchange(offeredClaim(), nullptr);
}

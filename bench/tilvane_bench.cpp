// The figures that are measured inside one game process, each next to its
// reference measured in the same process. Prints one "name=value" line per
// measurement; bench/run.sh takes the medians.
//
//   tilvane_bench seed [picture]            first-run settings, so no page opens;
//                                           with a picture, it is reopened at start
//   tilvane_bench open <jpeg> <bmp> <runs>  open + layout against a plain decode
//   tilvane_bench shuffle <jpeg> <runs>     shuffle with the built-in and the large picture
//   tilvane_bench memory <jpeg>             peak memory after start-up and after open
//   tilvane_bench swap <runs>               a swap's time on the window thread with the
//                                           game in progress kept and without
//   tilvane_bench keep-game                 leaves a 5 x 5 game in progress kept, for
//                                           the start-up that puts it back
//   tilvane_bench writes <moves> <runs> <budget ms>
//                                           "Top"/"Left" writes at each pointer move
//   tilvane_bench idle-after-windows <from ms> <seconds>
//                                           wake-ups once the settings, about and
//                                           completion windows were opened and left
//                                           with Escape
//   tilvane_bench sound <name> <swaps> <gap ms> <seconds>
//                                           swaps a steady gap apart: how many were
//                                           heard at the server (its null sink's
//                                           monitor, recorded with parec) and each
//                                           one's delay from its click; with seconds,
//                                           then the wake-ups once the sounds are
//                                           over, against those of the same game
//                                           before any sound
//
// Runs against the real window system (run.sh gives it a 1920 x 1080 Xvfb
// screen) and the real settings store under $XDG_CONFIG_HOME.
#include "proc_status.h"

#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "platform/qt_platform.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQueue>
#include <QTimer>
#include <QWindow>

#include "windows/frm_complete.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The real platform, except that the open dialog answers from a queue and
// nothing ends the process or leaves it (no browser, no message box).
class BenchPlatform : public QtPlatform {
public:
    std::optional<QString> openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        if (answers.isEmpty())
            return std::nullopt;
        return answers.dequeue();
    }
    void openUrl(const QString &) override {}
    void showNotice(const Notice &notice) override
    {
        std::fprintf(stderr, "notice: %s: %s\n", qPrintable(notice.title), qPrintable(notice.text));
    }
    void endProcess() override {}

    QQueue<QString> answers;
};

BenchPlatform *benchPlatform = nullptr;

void print(const char *name, double value)
{
    std::printf("%s=%.4f\n", name, value);
    std::fflush(stdout);
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Everything the window system and the widgets have queued, paints included.
void deliverPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The game as main() starts it, shown, painted and settled.
void startGame(FrmMain &frm)
{
    frm.startUp();
    QElapsedTimer waited;
    waited.start();
    while (!(frm.windowHandle() && frm.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        runEventLoopFor(10);
    runEventLoopFor(500);
}

// An opened picture is read beside the window's thread and lands, laid out
// on the board, when it is ready: waits for that.
void waitForPictures(FrmMain &frm)
{
    QTimer wake;
    wake.start(100);
    QElapsedTimer waited;
    waited.start();
    while (frm.picturesUnderWay > 0 && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void openPicture(FrmMain &frm, const QString &path)
{
    benchPlatform->answers.enqueue(path);
    OpenImage(frm);
    waitForPictures(frm);
}

// A refused picture would leave the built-in one in play and every figure
// after it would measure the wrong thing.
bool pictureInUse(const FrmMain &frm, const QString &path)
{
    if (frm.picturePath == path)
        return true;
    std::fprintf(stderr, "the game did not take %s\n", qPrintable(path));
    return false;
}

QImage decodeFullSize(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

int seedSettings(const QString &reopen)
{
    using namespace SettingKey;
    if (!reopen.isEmpty()) {
        WriteSetting(QString::fromLatin1(OpenLastImage), QStringLiteral("1"));
        WriteSetting(QString::fromLatin1(LastImage), reopen);
    }
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));
    WriteSetting(QString::fromLatin1(Installed), QStringLiteral("1"));
    WriteSetting(QString::fromLatin1(Trans), QStringLiteral("0"));
    WriteSetting(QString::fromLatin1(TransValue), QStringLiteral("255"));
    WriteSetting(QString::fromLatin1(PlaySound), QStringLiteral("1"));
    FlushSettings();
    return 0;
}

// The player's open command (the layout included) against the plain decode
// of the same file at full size, alternated, after one unmeasured round.
int measureOpen(const QString &jpeg, const QString &bmp, int runs)
{
    FrmMain frm;
    startGame(frm);
    struct Case {
        const QString &path;
        const char *openName;
        const char *decodeName;
    };
    for (const Case &c : {Case{jpeg, "open_jpeg_ms", "decode_jpeg_ms"}, Case{bmp, "open_bmp_ms", "decode_bmp_ms"}}) {
        for (int run = -1; run < runs; ++run) {
            QImage decoded;
            const double decode = millisecondsOf([&] { decoded = decodeFullSize(c.path); });
            if (decoded.isNull()) {
                std::fprintf(stderr, "cannot decode %s\n", qPrintable(c.path));
                return 1;
            }
            decoded = QImage();
            const double opened = millisecondsOf([&] { openPicture(frm, c.path); });
            if (!pictureInUse(frm, c.path))
                return 1;
            deliverPending();
            if (run >= 0) {
                print(c.decodeName, decode);
                print(c.openName, opened);
            }
        }
    }
    return 0;
}

// One shuffle, until its frame has been painted.
double timedShuffle(FrmMain &frm)
{
    const double ms = millisecondsOf([&] {
        frm.imgRandom_Click();
        deliverPending();
    });
    runEventLoopFor(20);
    return ms;
}

int measureShuffle(const QString &jpeg, int runs)
{
    FrmMain frm;
    startGame(frm);
    for (int run = 0; run < runs; ++run)
        print("shuffle_builtin_ms", timedShuffle(frm));
    openPicture(frm, jpeg);
    if (!pictureInUse(frm, jpeg))
        return 1;
    frm.PaintBackground();
    deliverPending();
    runEventLoopFor(100);
    for (int run = 0; run < runs; ++run)
        print("shuffle_large_ms", timedShuffle(frm));
    return 0;
}

// Two tiles that are neither home nor on each other's home: swapped back
// and forth, they never lock and the game never ends.
std::pair<int, int> freePair(const FrmMain &frm)
{
    const GameState state = frm.snapshot();
    const int count = int(state.tiles.size());
    for (int a = 0; a < count; ++a)
        for (int b = a + 1; b < count; ++b)
            if (state.tiles[a].cell != a && state.tiles[b].cell != b && state.tiles[a].cell != b
                && state.tiles[b].cell != a)
                return {a, b};
    return {-1, -1};
}

// The processor time of the calling thread: the window thread's own work,
// which the writer beside it and the other programs on a busy machine
// disturb less than the wall clock.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A player's swap, both clicks, until its frame has been painted: the
// window thread's processor time per swap.
double timedSwaps(FrmMain &frm, std::pair<int, int> pair, int swaps)
{
    const double start = threadMilliseconds();
    for (int i = 0; i < swaps; ++i) {
        frm.PicObjects_Click(i % 2 ? pair.second : pair.first);
        frm.PicObjects_Click(i % 2 ? pair.first : pair.second);
        deliverPending();
    }
    return (threadMilliseconds() - start) / swaps;
}

// The swap with the game in progress kept after it and without, alternated,
// at 5 x 5, after one unmeasured round.
int measureSwap(int runs)
{
    constexpr int Swaps = 50;
    FrmMain frm;
    startGame(frm);
    frm.setLevel(Level::Hard);
    std::pair<int, int> pair{-1, -1};
    for (int tries = 0; tries < 20 && pair.first < 0; ++tries) {
        frm.imgRandom_Click();
        deliverPending();
        pair = freePair(frm);
    }
    if (pair.first < 0) {
        std::fprintf(stderr, "no shuffle left two tiles free to swap\n");
        return 1;
    }
    timedSwaps(frm, pair, Swaps);
    for (int run = 0; run < runs; ++run) {
        for (bool keep : {run % 2 == 0, run % 2 != 0}) {
            // Without its keeper listening, the session's changes reach nobody.
            QObject::disconnect(&frm.session, &GameSession::changed, &frm.keeper(), nullptr);
            if (keep)
                QObject::connect(&frm.session, &GameSession::changed, &frm.keeper(), &GameKeeper::keep);
            print(keep ? "swap_kept_ms" : "swap_bare_ms", timedSwaps(frm, pair, Swaps));
            FinishKeepingGames(std::chrono::seconds(5));
            runEventLoopFor(20);
        }
    }
    return 0;
}

// A 5 x 5 game on the built-in picture, shuffled, a few swaps in, kept as
// a player leaves it, the level stored as the settings window stores it.
int keepGame()
{
    FrmMain frm;
    startGame(frm);
    WriteSetting(QString::fromLatin1(SettingKey::Level), QStringLiteral("Hard"));
    frm.setLevel(Level::Hard);
    frm.imgRandom_Click();
    deliverPending();
    const std::pair<int, int> pair = freePair(frm);
    if (pair.first >= 0)
        timedSwaps(frm, pair, 3);
    frm.session.setSeconds(300);
    frm.keeper().finish(std::chrono::seconds(10));
    FlushSettings();
    return FinishKeepingGames(std::chrono::seconds(10)) ? 0 : 1;
}

int measureMemory(const QString &jpeg)
{
    FrmMain frm;
    startGame(frm);
    print("hwm_started_kb", ProcStatusKb("VmHWM"));
    benchPlatform->answers.enqueue(jpeg);
    frm.imgOpen_Click();
    waitForPictures(frm);
    if (!pictureInUse(frm, jpeg))
        return 1;
    deliverPending();
    runEventLoopFor(500);
    print("hwm_opened_kb", ProcStatusKb("VmHWM"));
    return 0;
}

// Stands for the preview's picture: at every pointer move over it the
// window's place is stored, as a drag does, or not at all for the reference.
class DragSurface : public QWidget {
public:
    bool writes = false;
    int moves = 0;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        ++moves;
        if (writes) {
            // The window follows the pointer, so the place differs each time.
            const QPoint place = event->globalPosition().toPoint();
            WriteSetting(QString::fromLatin1(SettingKey::Top), QString::number(place.y() * 15));
            WriteSetting(QString::fromLatin1(SettingKey::Left), QString::number(place.x() * 15));
        }
        QWidget::mouseMoveEvent(event);
    }
};

// A store that writes the file at every move makes a full round take
// minutes; a round that runs out of its time budget stops there and its
// time is scaled up to the full count of moves ("..._moves" tells how many
// were made).
int measureWrites(int moveCount, int runs, int budgetMs)
{
    DragSurface surface;
    surface.setMouseTracking(true);
    surface.setGeometry(100, 100, 267, 200);
    surface.show();
    QElapsedTimer waited;
    waited.start();
    while (!(surface.windowHandle() && surface.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        runEventLoopFor(10);
    runEventLoopFor(200);

    // Each move is its own event followed by a turn of the event loop, as
    // moves that arrive some milliseconds apart are.
    struct Round {
        double ms;
        int moves;
    };
    auto drag = [&](bool withWrites, int count) {
        surface.writes = withWrites;
        surface.moves = 0;
        QElapsedTimer timer;
        timer.start();
        int made = 0;
        while (made < count && timer.elapsed() < budgetMs) {
            const QPointF local(10 + made % 240, 10 + (made / 240) % 180);
            QCoreApplication::postEvent(&surface, new QMouseEvent(QEvent::MouseMove, local, surface.mapToGlobal(local),
                                                                  Qt::NoButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::processEvents();
            ++made;
        }
        FlushSettings();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (surface.moves != made)
            std::fprintf(stderr, "only %d of %d pointer moves arrived\n", surface.moves, made);
        return Round{ms * count / made, made};
    };
    // One short unmeasured round first.
    drag(false, qMin(moveCount, 200));
    drag(true, qMin(moveCount, 200));
    for (int run = 0; run < runs; ++run) {
        const Round without = drag(false, moveCount);
        const Round with = drag(true, moveCount);
        if (surface.moves != with.moves)
            return 1;
        print("moves_ms", without.ms);
        print("moves_made", without.moves);
        print("moves_writes_ms", with.ms);
        print("moves_writes_made", with.moves);
    }
    return 0;
}

// What a player's Escape does in a window: the key's press and release, as
// the window system delivers them.
void pressEscape(QWidget *window)
{
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier, 9, 0xff1b, 0);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
        runEventLoopFor(30);
    }
}

// Closes the modal window that opens next with Escape (the completion
// window, which Escape does not close, then with Enter, as a player would).
void leaveNextWindowWithEscape()
{
    QTimer::singleShot(300, [] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window)
            return;
        pressEscape(window);
        runEventLoopFor(300);
        if (window->isVisible()) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &enter);
        }
    });
}

qint64 voluntarySwitches()
{
    // The whole process, threads that have ended since included: a sum over
    // the threads alive now would drop what an ended one had counted.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int measureIdleAfterWindows(int fromMs, int seconds)
{
    QElapsedTimer since;
    since.start();
    FrmMain frm;
    startGame(frm);
    leaveNextWindowWithEscape();
    frm.ShowSettings();
    leaveNextWindowWithEscape();
    frm.imgAbout_Click();
    {
        FrmComplete complete(frm, frm.snapshot());
        leaveNextWindowWithEscape();
        complete.exec();
    }
    pressEscape(&frm);
    if (since.elapsed() < fromMs)
        runEventLoopFor(int(fromMs - since.elapsed()));
    const qint64 switches = voluntarySwitches();
    const double cpu = processorSeconds();
    runEventLoopFor(seconds * 1000);
    print("idle_windows_wakeups", double(voluntarySwitches() - switches));
    print("idle_windows_cpu_pct", 100 * (processorSeconds() - cpu) / seconds);
    return 0;
}

qint64 steadyNs()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The sound server's null sink as it plays, recorded with parec: mono
// 16-bit samples, each chunk noted with the moment it arrived. The server
// hands its monitor the samples as the sink plays them, so a sample left
// the sink when its chunk arrived, less the samples after it in that chunk;
// whatever delays a chunk on its way counts against the game.
//
// A recorder that asks PulseAudio for a short latency makes its sink run at
// that latency whatever the players ask for, and hides their own: by
// default parec asks for none (and gets its samples in fragments of two
// seconds). PipeWire's PulseAudio service, on the other hand, takes any
// fragment size as a latency asked of its graph, and hands on each
// fragment about one fragment late: there it is recorded in short
// fragments ($TILVANE_BENCH_RECORDER_MS), which keeps its graph's cycle at
// most that long but leaves each player's own buffering to be heard.
class MonitorRecording {
public:
    static constexpr int Rate = 48000;
    // Quieter than this is the null sink's silence (exact zeros).
    static constexpr int Loud = 100;
    // A sound begins with a loud sample after at least this much quiet.
    static constexpr qint64 QuietBeforeNs = 50'000'000;

    // Read on a thread of its own, so that a chunk is timed when it comes,
    // not when the game's window thread (this one) is done painting a swap.
    MonitorRecording()
    {
        std::vector<std::string> arguments{"parec",        "--device=" + qgetenv("TILVANE_BENCH_MONITOR").toStdString(),
                                           "--raw",        "--format=s16le",
                                           "--rate=48000", "--channels=1"};
        if (qEnvironmentVariableIsSet("TILVANE_BENCH_RECORDER_MS"))
            arguments.push_back("--latency-msec=" + qgetenv("TILVANE_BENCH_RECORDER_MS").toStdString());
        std::vector<char *> argv;
        for (std::string &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        if (posix_spawnp(&parec_, "parec", &actions, nullptr, argv.data(), environ) != 0)
            parec_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        output_ = ends[0];
        reader_ = std::thread([this] { read(); });
    }
    ~MonitorRecording()
    {
        if (parec_ > 0) {
            ::kill(parec_, SIGTERM);
            ::waitpid(parec_, nullptr, 0);
        }
        if (reader_.joinable())
            reader_.join();
        if (output_ >= 0)
            ::close(output_);
    }
    bool running()
    {
        return parec_ > 0 && waitFor([this] { return samples() > 0; }, 10000);
    }

    // Runs the event loop until done() or the limit, in ms, sleeping
    // between events: a bench that spins would be one more load on the
    // machine.
    static bool waitFor(const std::function<bool()> &done, int limitMs)
    {
        QElapsedTimer waited;
        waited.start();
        QTimer tick;
        tick.start(5);
        while (!done() && waited.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }
    // Quiet for the last quarter second.
    bool quiet() const
    {
        const std::lock_guard lock(mutex_);
        return samples_ - lastLoud_ > Rate / 4;
    }
    // When each sound began at the sink, on the steady clock.
    QList<qint64> onsetsNs() const
    {
        const std::lock_guard lock(mutex_);
        return onsets_;
    }
    // The moment the sink played the last sample recorded.
    qint64 heardUntilNs() const
    {
        const std::lock_guard lock(mutex_);
        return heardUntil_;
    }

private:
    qint64 samples() const
    {
        const std::lock_guard lock(mutex_);
        return samples_;
    }

    void read()
    {
        std::vector<char> chunk(1 << 16);
        QByteArray pending;
        for (;;) {
            const ssize_t got = ::read(output_, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            const qint64 arrived = steadyNs();
            pending.append(chunk.data(), got);
            const qsizetype count = pending.size() / 2;
            const auto *s = reinterpret_cast<const qint16 *>(pending.constData());
            const std::lock_guard lock(mutex_);
            for (qsizetype i = 0; i < count; ++i) {
                if (qAbs(int(s[i])) <= Loud)
                    continue;
                const qint64 at = arrived - (count - 1 - i) * 1'000'000'000 / Rate;
                if (at - lastLoudNs_ > QuietBeforeNs)
                    onsets_ << at;
                lastLoudNs_ = at;
                lastLoud_ = samples_ + i;
            }
            samples_ += count;
            if (count > 0)
                heardUntil_ = arrived;
            pending.remove(0, count * 2);
        }
    }

    pid_t parec_ = 0;
    int output_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    qint64 samples_ = 0;
    qint64 lastLoud_ = 0;
    qint64 lastLoudNs_ = 0;
    qint64 heardUntil_ = 0;
    QList<qint64> onsets_;
};

void click(QWidget *target)
{
    const QPointF at = QRectF(target->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// A player swapping in a steady rhythm: swaps clicks gapMs apart, whether
// or not the last sound is over, as on a busy machine (run.sh keeps both
// cores loaded meanwhile). Prints, under the name given, the delay from
// each swap's second click to the first sound that began after it and
// before the next swap ("..._delay_ms"; a swap with none was not heard),
// and how many swaps were clicked. With idleSeconds, also the wake-ups
// once the sounds are over against those of the same game before any
// sound, over that many seconds each.
int measureSound(const QString &name, int swaps, int gapMs, int idleSeconds)
{
    FrmMain frm;
    // Tiles 1 and 2, then 3 and 4 trade places; swapping 1 and 3 back and
    // forth afterwards puts neither home, so nothing locks and nobody wins.
    // The same for both shuffles below.
    std::deque<double> draws;
    for (int shuffle = 0; shuffle < 2; ++shuffle) {
        for (int tile : {1, 2, 3, 4})
            draws.push_back((tile - 0.5) / 8);
        while (draws.size() % 34)
            draws.push_back(0.5 / 8);
    }
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(draws));
    startGame(frm);
    // The yardstick for the wake-ups: the same game in progress (its clock
    // and the game's seconds turning), before any sound was ever asked for.
    const QString playSound = QString::fromLatin1(SettingKey::PlaySound);
    WriteSetting(playSound, QStringLiteral("0"));
    frm.imgRandom_Click();
    runEventLoopFor(1000);
    qint64 switches = voluntarySwitches();
    if (idleSeconds > 0) {
        runEventLoopFor(idleSeconds * 1000);
        print("sound_silent_wakeups", double(voluntarySwitches() - switches));
    }
    WriteSetting(playSound, QStringLiteral("1"));
    // Recorded from here on: the recorder's reading wakes this thread too.
    auto recording = std::make_unique<MonitorRecording>();
    MonitorRecording &monitor = *recording;
    if (!monitor.running()) {
        std::fprintf(stderr, "sound: parec records nothing from %s\n", qgetenv("TILVANE_BENCH_MONITOR").constData());
        return 1;
    }
    // The shuffle's sound loads the player, as in a game: a swap always
    // comes after a shuffle.
    frm.imgRandom_Click();
    if (!MonitorRecording::waitFor([&] { return !monitor.onsetsNs().isEmpty(); }, 15000))
        std::fprintf(stderr, "sound: the shuffle was not heard on %s\n", qPrintable(name));
    MonitorRecording::waitFor([&] { return monitor.quiet(); }, 15000);

    const QByteArray prefix = "sound_" + name.toLatin1();
    QList<qint64> clicked;
    const qint64 start = steadyNs();
    for (int swap = 0; swap < swaps; ++swap) {
        const qint64 due = start + qint64(swap) * gapMs * 1'000'000;
        if (due > steadyNs()) {
            QEventLoop loop;
            QTimer::singleShot(int((due - steadyNs()) / 1'000'000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        click(frm.PicObjects[swap % 2 ? 3 : 1]);
        clicked << steadyNs();
        click(frm.PicObjects[swap % 2 ? 1 : 3]);
    }
    const qint64 lastWindowEnd = clicked.last() + qint64(gapMs) * 1'000'000;
    if (!MonitorRecording::waitFor([&] { return monitor.heardUntilNs() > lastWindowEnd; }, 15000))
        std::fprintf(stderr, "sound: the recording of %s stopped\n", qPrintable(name));
    print((prefix + "_clicks").constData(), double(clicked.size()));
    // The sink hands its monitor what it has mixed a little ahead of
    // playing it (by its latency, some milliseconds), so a sound heard
    // right at its click can be timed a hair before it: each swap's window
    // opens that much early, and the delay is printed as measured.
    constexpr qint64 AheadNs = 20'000'000;
    const QList<qint64> onsets = monitor.onsetsNs();
    for (qsizetype i = 0; i < clicked.size(); ++i) {
        const qint64 windowStart = clicked[i] - AheadNs;
        const qint64 windowEnd = i + 1 < clicked.size() ? clicked[i + 1] - AheadNs : lastWindowEnd;
        const auto heard = std::find_if(onsets.cbegin(), onsets.cend(),
                                        [&](qint64 onset) { return onset >= windowStart && onset < windowEnd; });
        if (heard != onsets.cend()) {
            print((prefix + "_delay_ms").constData(), double(*heard - clicked[i]) / 1e6);
            continue;
        }
        // What became of it, for whoever looks into a swap not heard.
        const auto next =
            std::find_if(onsets.cbegin(), onsets.cend(), [&](qint64 onset) { return onset >= windowStart; });
        std::fprintf(stderr, "sound: swap %lld on %s not heard before the next swap (the next sound %s)\n",
                     static_cast<long long>(i + 1), qPrintable(name),
                     next == onsets.cend()
                         ? "never came"
                         : qPrintable(QStringLiteral("%1 ms after its click").arg((*next - clicked[i]) / 1'000'000)));
    }
    if (idleSeconds <= 0)
        return 0;
    // No stream left playing once the sounds are over; the recorder is gone
    // first.
    MonitorRecording::waitFor([&] { return monitor.quiet(); }, 15000);
    recording.reset();
    runEventLoopFor(1000);
    switches = voluntarySwitches();
    runEventLoopFor(idleSeconds * 1000);
    print("sound_idle_wakeups", double(voluntarySwitches() - switches));
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: tilvane_bench seed | open <jpeg> <bmp> <runs> | shuffle <jpeg> <runs>"
                         " | memory <jpeg> | writes <moves> <runs> <budget ms>"
                         " | idle-after-windows <from ms> <seconds> | sound <name> <swaps> <gap ms> <seconds>"
                         " | swap <runs> | keep-game\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilvane"));
    QApplication::setOrganizationName(QStringLiteral("Tilvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(FrmMain::VersionText));
    benchPlatform = new BenchPlatform;
    installPlatform(std::unique_ptr<Platform>(benchPlatform));
    SettingsStore settings(DefaultSettingsLocation(), DefaultSettingsBackend());
    const CurrentSettingsStore currentSettings(settings);

    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("seed") && args.size() <= 2)
        return seedSettings(args.value(1));
    if (mode == QLatin1String("open") && args.size() == 4)
        return measureOpen(args[1], args[2], args[3].toInt());
    if (mode == QLatin1String("shuffle") && args.size() == 3)
        return measureShuffle(args[1], args[2].toInt());
    if (mode == QLatin1String("swap") && args.size() == 2)
        return measureSwap(args[1].toInt());
    if (mode == QLatin1String("keep-game") && args.size() == 1)
        return keepGame();
    if (mode == QLatin1String("memory") && args.size() == 2)
        return measureMemory(args[1]);
    if (mode == QLatin1String("idle-after-windows") && args.size() == 3)
        return measureIdleAfterWindows(args[1].toInt(), args[2].toInt());
    if (mode == QLatin1String("sound") && args.size() == 5)
        return measureSound(args[1], args[2].toInt(), args[3].toInt(), args[4].toInt());
    if (mode == QLatin1String("writes") && args.size() == 4)
        return measureWrites(args[1].toInt(), args[2].toInt(), args[3].toInt());
    return usage();
}

// The game's sounds heard at a real sound server: a private PulseAudio with
// a null sink, whose monitor is recorded while the game, run as its own
// process on a real X server, is played to the end with clicks sent through
// XTEST. A swap and the win are heard; with "Play Sound" = "0" nothing is,
// and nothing of the sound system is loaded. It is not loaded at start
// either.
// With no server, or a server that stopped answering (SIGSTOP), the game is
// won all the same and SIGTERM ends it with its shutdown writes done.
//
// The same program, run with --game, is the game: the player's own start
// and shutdown, but a shuffle drawn from a fixed script, and a line on its
// output for every change of the board, so the test knows where to click.
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "platform/system/termination.h"
#include "settings/settings_store.h"
#include "sound/game_sound.h"
#include "support/completion_watch.h"
#include "xtest_keyboard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Patience = 30000; // ms: a loaded machine
constexpr int Rate = 22050;     // the recording's samples a second, mono
// About -40 dBFS: the recording of a null sink is exact zeros between sounds.
constexpr int Loud = 300;

// The game, as main.cpp starts it, with the scripted shuffle.
int playGame(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilvane"));
    QApplication::setOrganizationName(QStringLiteral("Tilvane"));
    SettingsStore settings(DefaultSettingsLocation(), DefaultSettingsBackend());
    const CurrentSettingsStore currentSettings(settings);
    FrmMain *window = nullptr;
    InstallTerminationHandler([&window] {
        if (window)
            window->close();
    });
    FrmMain frm;
    window = &frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    const WritesOnAbruptExit shutdownWrites([&frm] {
        frm.writeShutdownSettings();
        FlushSettings();
    });
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Enter);
    // "press" for every button press the window receives, so the test can
    // tell a click that a fresh server lost from one the game turned down.
    struct PressReport : QObject {
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched->isWindowType()
                && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
                std::printf("press\n");
                std::fflush(stdout);
            }
            return false;
        }
    } pressReport;
    app.installEventFilter(&pressReport);

    // "window ID" at once; after the shuffle, "board" and each tile as
    // index:cell:x:y (its centre on the screen) at every change; "won".
    std::printf("window %llu\n", static_cast<unsigned long long>(frm.winId()));
    std::fflush(stdout);
    bool shuffled = false;
    QElapsedTimer waited;
    waited.start();
    QByteArray last;
    qsizetype wins = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &frm, [&] {
        if (!shuffled && (frm.isActiveWindow() || waited.elapsed() > 5000)) {
            frm.imgRandom_Click();
            shuffled = true;
        }
        if (!shuffled)
            return;
        QByteArray line = "board";
        for (int i = 0; i <= frm.board.lastTile; ++i) {
            const QWidget *tile = frm.PicObjects[i];
            const QPoint centre = tile->mapToGlobal(tile->rect().center());
            line += ' ' + QByteArray::number(i) + ':' + QByteArray::number(qRound(frm.board.cellOf(i))) + ':'
                    + QByteArray::number(centre.x()) + ':' + QByteArray::number(centre.y());
        }
        if (line != last && !frm.completeWindow()) {
            last = line;
            std::printf("%s\n", line.constData());
        }
        if (watch.seen.size() > wins) {
            wins = watch.seen.size();
            std::printf("won\n");
        }
        std::fflush(stdout);
    });
    report.start(50);
    const int result = QApplication::exec();
    const bool soundLetGo = StopSoundOutput(std::chrono::seconds(2));
    FlushSettings();
    if (!soundLetGo)
        std::_Exit(result);
    return result;
}

// A PulseAudio server of the test's own: a null sink, reached through a
// socket in a private runtime folder.
class SoundServer {
public:
    explicit SoundServer(const QString &folder) : folder_(folder)
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), folder_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(folder_ + QStringLiteral("/server.log"));
        process_.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                        QStringLiteral("module-null-sink sink_name=tilvane"), QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
    }
    ~SoundServer()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(Patience);
    }

    QString socket() const { return folder_ + QStringLiteral("/native"); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    // The environment a client of this server runs in, never reaching for
    // the user's own or starting one.
    QProcessEnvironment environment() const { return environmentFor(address()); }
    QProcessEnvironment environmentFor(const QString &address) const
    {
        QFile config(folder_ + QStringLiteral("/client.conf"));
        if (!config.exists() && config.open(QIODevice::WriteOnly))
            config.write("autospawn = no\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder_);
        env.insert(QStringLiteral("PULSE_SERVER"), address);
        env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), config.fileName());
        return env;
    }

    bool waitReady()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < Patience && process_.state() != QProcess::NotRunning) {
            QProcess info;
            info.setProcessEnvironment(environment());
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            if (info.waitForFinished(Patience) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() { ::kill(pid_t(process_.processId()), SIGSTOP); }

private:
    QString folder_;
    QProcess process_;
};

// The null sink's monitor, recorded as it plays: mono 16-bit samples.
class Recorder {
public:
    explicit Recorder(const SoundServer &server)
    {
        process_.setProcessEnvironment(server.environment());
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            pending_ += process_.readAllStandardOutput();
            const qsizetype whole = pending_.size() / 2 * 2;
            const auto *s = reinterpret_cast<const qint16 *>(pending_.constData());
            samples_.append(QList<qint16>(s, s + whole / 2));
            pending_.remove(0, whole);
        });
        process_.start(QStringLiteral("parec"), {QStringLiteral("--device=tilvane.monitor"), QStringLiteral("--raw"),
                                                 QStringLiteral("--format=s16le"), QStringLiteral("--rate=22050"),
                                                 QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    }
    ~Recorder()
    {
        process_.kill();
        process_.waitForFinished(Patience);
    }

    bool started() { return process_.waitForStarted(Patience); }
    qsizetype position() const { return samples_.size(); }
    // Index of the first loud sample from from on, or -1.
    qsizetype firstLoud(qsizetype from) const
    {
        for (qsizetype i = from; i < samples_.size(); ++i)
            if (qAbs(int(samples_[i])) > Loud)
                return i;
        return -1;
    }
    // The span from the first to the last loud sample from from on, in
    // seconds.
    double loudSpan(qsizetype from) const
    {
        const qsizetype first = firstLoud(from);
        if (first < 0)
            return 0;
        qsizetype lastLoud = first;
        for (qsizetype i = first; i < samples_.size(); ++i)
            if (qAbs(int(samples_[i])) > Loud)
                lastLoud = i;
        return double(lastLoud - first) / Rate;
    }
    // True once the last quarter second has been silent.
    bool quiet() const { return samples_.size() > Rate / 4 && firstLoud(samples_.size() - Rate / 4) < 0; }
    bool save(const QString &file, qsizetype from) const
    {
        QFile f(file);
        const qsizetype count = samples_.size() - from;
        return f.open(QIODevice::WriteOnly)
               && f.write(reinterpret_cast<const char *>(samples_.constData() + from), count * 2) == count * 2;
    }

private:
    QProcess process_;
    QByteArray pending_;
    QList<qint16> samples_;
};

struct TileAt {
    int tile;
    QPoint centre;
};

// Whether the game has the sound player module, or the sound library it
// plays through, mapped.
bool soundMapped(const QProcess &game)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(game.processId()));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray mapped = maps.readAll();
    return mapped.contains("tilvane_sound_player") || mapped.contains("libpulse");
}

} // namespace

class SoundOnX11 : public QObject {
    Q_OBJECT
private slots:
    void game_data();
    void game();

private:
    // Reads the game's lines until it says something; false when it ends
    // or says nothing in time.
    bool readLine(QByteArray *line);
    bool waitForBoard();
    // Clicks at, again when the game saw no press (the first clicks a fresh
    // server sends may be lost).
    bool clickAt(QPoint at);
    // Swaps the tile on cell with the tile whose home that cell is, and
    // waits until the game shows it home.
    bool putHome(int cell);

    std::unique_ptr<QProcess> game_;
    QHash<int, TileAt> cells_; // by cell
    bool won_ = false;
    int presses_ = 0;
    QStringList marks_;
    std::unique_ptr<XTestKeyboard> input_;
};

bool SoundOnX11::readLine(QByteArray *line)
{
    QElapsedTimer t;
    t.start();
    while (!game_->canReadLine()) {
        if (game_->state() == QProcess::NotRunning || t.elapsed() > Patience)
            return false;
        QTest::qWait(5);
    }
    *line = game_->readLine().trimmed();
    if (*line == "press") {
        ++presses_;
    } else if (*line == "won") {
        won_ = true;
    } else if (line->startsWith("board ")) {
        cells_.clear();
        for (const QByteArray &item : line->mid(6).split(' ')) {
            const QList<QByteArray> f = item.split(':');
            if (f.size() == 4)
                cells_.insert(f[1].toInt(), {f[0].toInt(), QPoint(f[2].toInt(), f[3].toInt())});
        }
    }
    return true;
}

bool SoundOnX11::waitForBoard()
{
    QByteArray line;
    while (cells_.isEmpty())
        if (!readLine(&line))
            return false;
    return true;
}

bool SoundOnX11::clickAt(QPoint at)
{
    QByteArray line;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int before = presses_;
        input_->click(at.x(), at.y());
        QElapsedTimer t;
        t.start();
        while (presses_ == before && t.elapsed() < 3000) {
            if (game_->canReadLine())
                readLine(&line);
            else if (game_->state() == QProcess::NotRunning)
                return false;
            else
                QTest::qWait(5);
        }
        if (presses_ > before)
            return true;
    }
    return false;
}

bool SoundOnX11::putHome(int cell)
{
    const TileAt here = cells_.value(cell);
    int homeCellOfTile = -1;
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
        if (it.value().tile == cell)
            homeCellOfTile = it.key();
    if (homeCellOfTile < 0)
        return false;
    if (!clickAt(here.centre) || !clickAt(cells_.value(homeCellOfTile).centre))
        return false;
    QByteArray line;
    while (cells_.value(cell).tile != cell && !won_)
        if (!readLine(&line))
            return false;
    return true;
}

void SoundOnX11::game_data()
{
    QTest::addColumn<QString>("playSound");
    QTest::addColumn<QString>("server"); // running, none, stopped
    QTest::newRow("heard") << "1"
                           << "running";
    QTest::newRow("turned off") << "0"
                                << "running";
    QTest::newRow("no server") << "1"
                               << "none";
    QTest::newRow("stopped server") << "1"
                                    << "stopped";
}

void SoundOnX11::game()
{
    QFETCH(QString, playSound);
    QFETCH(QString, server);
    input_ = std::make_unique<XTestKeyboard>();
    QVERIFY(input_->ok());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.filePath(QStringLiteral("config/Tilvane")));
    QFile settings(home.filePath(QStringLiteral("config/Tilvane/Tilvane.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nInstalled=1\n2.6=1\nPlay%20Sound=" + playSound.toUtf8() + "\n");
    settings.close();

    SoundServer sound(home.filePath(QStringLiteral("")));
    std::unique_ptr<Recorder> recorder;
    QProcessEnvironment env = sound.environment();
    if (server == QLatin1String("none")) {
        env = sound.environmentFor(QStringLiteral("unix:") + home.filePath(QStringLiteral("nobody-here")));
    } else {
        QVERIFY2(sound.waitReady(), "the sound server did not start");
        if (server == QLatin1String("stopped")) {
            sound.stop();
        } else {
            recorder = std::make_unique<Recorder>(sound);
            QVERIFY(recorder->started());
        }
    }

    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    game_ = std::make_unique<QProcess>();
    game_->setProcessEnvironment(env);
    game_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto end = qScopeGuard([this] {
        if (game_->state() != QProcess::NotRunning) {
            game_->kill();
            game_->waitForFinished(Patience);
        }
    });
    won_ = false;
    presses_ = 0;
    cells_.clear();
    const qsizetype beforeGame = recorder ? recorder->position() : 0;
    game_->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--game")});
    QVERIFY(game_->waitForStarted(Patience));
    QByteArray line;
    QVERIFY(readLine(&line));
    QVERIFY(line.startsWith("window "));
    // Started, and no sound asked for yet: nothing of the sound system.
    QVERIFY2(!soundMapped(*game_), "the sound player was loaded at start");
    input_->activate(line.mid(7).toULong());
    QVERIFY2(waitForBoard(), "the game showed no shuffled board");

    const bool heard = recorder && playSound == QLatin1String("1");
    if (heard) {
        // The shuffle's rustle, then quiet before the first swap.
        QTRY_VERIFY_WITH_TIMEOUT(recorder->firstLoud(beforeGame) >= 0, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->quiet(), Patience);
    }
    qsizetype beforeSwap = recorder ? recorder->position() : 0;
    for (int cell = 0; cell < cells_.size() && !won_; ++cell) {
        if (cells_.value(cell).tile == cell)
            continue;
        // Each swap's sound on its own: the last one over first.
        if (heard)
            QTRY_VERIFY_WITH_TIMEOUT(recorder->quiet(), Patience);
        if (recorder) {
            beforeSwap = recorder->position();
            marks_ << QStringLiteral("swap %1 %2").arg(cell).arg(double(beforeSwap - beforeGame) / Rate, 0, 'f', 3);
        }
        QVERIFY2(putHome(cell), qPrintable(QStringLiteral("cell %1 was not put home").arg(cell)));
        if (heard)
            QTRY_VERIFY_WITH_TIMEOUT(recorder->firstLoud(beforeSwap) >= 0, Patience);
    }
    while (!won_)
        QVERIFY2(readLine(&line), "the game was not won");
    // Loaded by the first sound, server or none; a whole game in silence
    // never loads it.
    QCOMPARE(soundMapped(*game_), playSound == QLatin1String("1"));

    if (heard) {
        // The win's bells ring for more than a second; a swap's knock and a
        // lock's chime are gone in a third of one.
        QTRY_VERIFY_WITH_TIMEOUT(recorder->loudSpan(beforeSwap) > 0.9, Patience);
        QTRY_VERIFY_WITH_TIMEOUT(recorder->quiet(), Patience);
    } else if (recorder) {
        // Long enough for any sound asked for to have reached the server.
        const qsizetype after = recorder->position();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->position() > after + Rate, Patience);
        QCOMPARE(recorder->firstLoud(beforeGame), -1);
    }
    // For a look at the waveform: the recording from the game's start,
    // 22050 Hz mono 16-bit, and when each swap was clicked, in seconds.
    if (recorder && qEnvironmentVariableIsSet("TILVANE_SOUND_RECORDING")) {
        const QString name = qEnvironmentVariable("TILVANE_SOUND_RECORDING") + QLatin1Char('-')
                             + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        recorder->save(name + QStringLiteral(".raw"), beforeGame);
        QFile marks(name + QStringLiteral(".txt"));
        if (marks.open(QIODevice::WriteOnly))
            marks.write(marks_.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    marks_.clear();

    // Ended as ever: SIGTERM, the shutdown's writes, exit status 0.
    game_->terminate();
    QVERIFY2(game_->waitForFinished(Patience), "the game did not end on SIGTERM");
    QCOMPARE(game_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(game_->exitCode(), 0);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("LastImage="));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--game") == 0)
        return playGame(argc, argv);
    QApplication app(argc, argv);
    SoundOnX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "sound_on_x11.moc"

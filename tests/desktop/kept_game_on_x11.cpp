// The game in progress survives the end of the real game's process on a
// real X server: a game shuffled with Ctrl+R and played by XTEST clicks is
// ended by SIGKILL, SIGTERM, SIGHUP or Ctrl+Q after a swap, and the next
// start shows the same board with the clock going on. A game left at
// 1920 x 1080 and continued at 1280 x 720 comes back centred on the smaller
// screen and is won by clicks, and the win counts. A game on a large
// picture of the player's own, whose reading outlasts the start, comes back
// too, and plays on from the keyboard.
// TILVANE_SHOTS names a folder where the screens before and after are kept.
#include "records/kept_game_file.h"
#include "xtest_keyboard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int Patience = 30000; // ms: a loaded machine
constexpr int CodeControl = 37; // X key codes (evdev)
constexpr int CodeR = 27;
constexpr int CodeQ = 24;
constexpr int CodeSpace = 65;
constexpr int CodeRight = 114;
constexpr int CodeDown = 116;
// The built-in photograph at Easy, unscaled on both screens, no border.
constexpr QSize Photo{800, 600};
constexpr double Margin = 50.0 / 15; // the grid's offset inside the board, pixels

bool xrandr(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), arguments);
    return tool.waitForFinished(Patience) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QString outputName()
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), {QStringLiteral("--query")});
    tool.waitForFinished(Patience);
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n'))
        if (line.contains(" connected"))
            return QString::fromLatin1(line.left(line.indexOf(' ')));
    return {};
}

bool switchTo(QSize size)
{
    const QString output = outputName();
    const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (!xrandr({QStringLiteral("--output"), output, QStringLiteral("--mode"), mode})) {
        const int w = size.width(), h = size.height();
        QStringList line = {QStringLiteral("--newmode"), mode, QStringLiteral("74.25")};
        for (const int n : {w, w + 110, w + 150, w + 370, h, h + 5, h + 10, h + 30})
            line << QString::number(n);
        if (!xrandr(line) || !xrandr({QStringLiteral("--addmode"), output, mode})
            || !xrandr({QStringLiteral("--output"), output, QStringLiteral("--mode"), mode}))
            return false;
    }
    QElapsedTimer t;
    t.start();
    while (QGuiApplication::primaryScreen()->geometry().size() != size && t.elapsed() < Patience)
        QTest::qWait(50);
    return QGuiApplication::primaryScreen()->geometry().size() == size;
}

QRect boardOn(QSize screen)
{
    return QRect(QPoint((screen.width() - Photo.width()) / 2, (screen.height() - Photo.height()) / 2), Photo);
}

QImage grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that differ between two pictures of the same size
// (the tiles' small numbers are drawn by the shuffle alone).
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return double(differing) / (qint64(a.width()) * a.height());
}

void keep(const QImage &shot, const QString &name)
{
    const QString folder = qEnvironmentVariable("TILVANE_SHOTS");
    if (!folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name);
    (void)shot;
}

class KeptGameOnX11 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sameBoardAfterTheProcessEnds_data();
    void sameBoardAfterTheProcessEnds();
    void continuedOnASmallerScreenAndWon();
    void ownLargePictureComesBack();

private:
    bool startGame();
    // The keys that move the keyboard's frame from cell 0 to cell and press
    // there, after an arrow that shows the frame on cell 0.
    void pressCell(int cell);
    // The board shown and holding still: two looks alike a moment apart.
    QImage settledBoard(QSize screen);
    // A click, and the game's answer to a ping sent after it: it has taken
    // the click in before the next one comes.
    bool clickAt(QPoint place);
    bool clickCell(QSize screen, int cell);
    void keys(std::vector<XTestKeyboard::Step> steps);
    std::optional<KeptGame> kept() const { return ReadKeptGameFile(keptPath()); }
    QString keptPath() const { return home_->filePath(QStringLiteral("data/Tilvane/Tilvane/game.txt")); }
    // Shuffles and swaps two tiles that do not go home; the state after.
    std::optional<KeptGame> shuffleAndSwap(QSize screen);

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QProcess> game_;
    std::unique_ptr<XTestKeyboard> keyboard_;
};

void KeptGameOnX11::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    keyboard_ = std::make_unique<XTestKeyboard>();
    QVERIFY(keyboard_->ok());
}

void KeptGameOnX11::cleanup()
{
    if (game_ && game_->state() != QProcess::NotRunning) {
        game_->kill();
        game_->waitForFinished(Patience);
    }
    game_.reset();
    switchTo(QSize(1920, 1080));
}

bool KeptGameOnX11::startGame()
{
    const QString program = qEnvironmentVariable("TILVANE_GAME");
    if (program.isEmpty())
        return false;
    game_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home_->filePath(QStringLiteral("cache")));
    game_->setProcessEnvironment(env);
    game_->setProcessChannelMode(QProcess::ForwardedChannels);
    game_->start(program, {});
    return game_->waitForStarted(Patience);
}

QImage KeptGameOnX11::settledBoard(QSize screen)
{
    const QRect area = boardOn(screen);
    QElapsedTimer t;
    t.start();
    QImage last;
    while (t.elapsed() < Patience) {
        QTest::qWait(300);
        const QImage now = grab(area);
        // The photograph, not the black root nor the back colour alone.
        const bool photo = now.pixel(area.width() / 2, area.height() / 2) != qRgb(0, 0, 0)
                           && now.pixel(area.width() / 2, area.height() / 2) != qRgb(0xE0, 0xE0, 0xE0);
        if (photo && now == last)
            return now;
        last = now;
    }
    return {};
}

// Two clicks sent at once reach the game in one batch, where the release
// of the first is reported at the place of the second (Qt under a loaded
// machine): the first press then clicks nothing. A player's clicks come
// apart; the game has answered a ping by the time the next one is sent.
bool KeptGameOnX11::clickAt(QPoint place)
{
    unsigned long window = 0;
    QElapsedTimer t;
    t.start();
    while (!(window = keyboard_->windowOfProcess(game_->processId())) && t.elapsed() < Patience)
        QTest::qWait(50);
    keyboard_->click(place.x(), place.y());
    return keyboard_->pinged(window, Patience);
}

bool KeptGameOnX11::clickCell(QSize screen, int cell)
{
    const QRect board = boardOn(screen);
    const double w = Photo.width() / 3.0, h = Photo.height() / 3.0;
    return clickAt(
        QPoint(int(board.x() + Margin + (cell % 3 + 0.5) * w), int(board.y() + Margin + (cell / 3 + 0.5) * h)));
}

void KeptGameOnX11::pressCell(int cell)
{
    // The first arrow shows the frame on cell 0; Up and Left bring it back
    // there from anywhere.
    std::vector<XTestKeyboard::Step> steps = {{CodeDown, true, 20}, {CodeDown, false, 40}};
    for (int i = 0; i < 2; ++i)
        for (const int code : {111, 113}) // Up, Left
            steps.insert(steps.end(), {{code, true, 20}, {code, false, 40}});
    for (int i = 0; i < cell % 3; ++i)
        steps.insert(steps.end(), {{CodeRight, true, 20}, {CodeRight, false, 40}});
    for (int i = 0; i < cell / 3; ++i)
        steps.insert(steps.end(), {{CodeDown, true, 20}, {CodeDown, false, 40}});
    steps.insert(steps.end(), {{CodeSpace, true, 30}, {CodeSpace, false, 60}});
    keys(std::move(steps));
}

void KeptGameOnX11::keys(std::vector<XTestKeyboard::Step> steps)
{
    keyboard_->play(std::move(steps));
    QElapsedTimer t;
    t.start();
    while (!keyboard_->done() && t.elapsed() < Patience)
        QTest::qWait(10);
}

std::optional<KeptGame> KeptGameOnX11::shuffleAndSwap(QSize screen)
{
    // The first keys a fresh server's keyboard sends may be missed: Ctrl+R
    // again until the game is kept. A click on the background first gives
    // the game the focus.
    for (int attempt = 0; attempt < 10 && !kept(); ++attempt) {
        clickAt(QPoint(screen.width() / 2, screen.height() - 40));
        keys({{CodeControl, true, 30}, {CodeR, true, 60}, {CodeR, false, 30}, {CodeControl, false, 30}});
        QElapsedTimer t;
        t.start();
        while (!kept() && t.elapsed() < 3000)
            QTest::qWait(20);
    }
    const std::optional<KeptGame> shuffled = kept();
    if (!shuffled)
        return std::nullopt;
    const std::vector<GameState::Tile> &tiles = shuffled->state.tiles;
    for (int a = 1; a < 9; ++a)
        for (int b = a + 1; b < 9; ++b)
            if (tiles[a].cell != a && tiles[b].cell != b && tiles[a].cell != b && tiles[b].cell != a) {
                // A click the window manager takes to activate the window
                // is not the game's: the pair is clicked again until the
                // swap is kept (a pending choice swaps the same pair).
                for (int attempt = 0; attempt < 5; ++attempt) {
                    if (!clickCell(screen, tiles[a].cell) || !clickCell(screen, tiles[b].cell))
                        return std::nullopt;
                    QElapsedTimer t;
                    t.start();
                    while (t.elapsed() < Patience) {
                        const std::optional<KeptGame> now = kept();
                        if (now && now->state.moves == 2)
                            return now;
                        QTest::qWait(20);
                    }
                }
                return std::nullopt;
            }
    return std::nullopt;
}

void KeptGameOnX11::sameBoardAfterTheProcessEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGKILL") << "kill";
    QTest::newRow("SIGTERM") << "term";
    QTest::newRow("SIGHUP") << "hup";
    QTest::newRow("Ctrl+Q") << "ctrl+q";
}

void KeptGameOnX11::sameBoardAfterTheProcessEnds()
{
    QFETCH(QString, how);
    const QSize screen(1920, 1080);
    QVERIFY(switchTo(screen));
    QVERIFY(startGame());
    const QImage ordered = settledBoard(screen);
    QVERIFY(!ordered.isNull());
    const std::optional<KeptGame> played = shuffleAndSwap(screen);
    QVERIFY(played);
    const QImage before = settledBoard(screen);
    keep(before, QStringLiteral("before-%1.png").arg(how));
    QVERIFY(differingShare(before, ordered) > 0.1);

    const qint64 pid = game_->processId();
    if (how == QLatin1String("kill"))
        ::kill(pid_t(pid), SIGKILL);
    else if (how == QLatin1String("term"))
        ::kill(pid_t(pid), SIGTERM);
    else if (how == QLatin1String("hup"))
        ::kill(pid_t(pid), SIGHUP);
    else
        // As the shuffle's keys, again until the game has heard them.
        for (int attempt = 0; attempt < 5 && game_->state() != QProcess::NotRunning; ++attempt) {
            clickAt(QPoint(screen.width() / 2, screen.height() - 40));
            keys({{CodeControl, true, 30}, {CodeQ, true, 60}, {CodeQ, false, 30}, {CodeControl, false, 30}});
            game_->waitForFinished(5000);
        }
    QVERIFY(game_->waitForFinished(Patience) || game_->state() == QProcess::NotRunning);

    const std::optional<KeptGame> left = kept();
    QVERIFY(left);
    QCOMPARE(left->state.tiles, played->state.tiles);
    QCOMPARE(left->state.moves, played->state.moves);
    QVERIFY(left->state.seconds >= played->state.seconds);

    QVERIFY(startGame());
    const QImage after = settledBoard(screen);
    keep(after, QStringLiteral("after-%1.png").arg(how));
    // The same board: only the shuffle's small numbers on the tiles differ.
    QVERIFY2(differingShare(after, before) < 0.02, qPrintable(QString::number(differingShare(after, before))));
    // The clock goes on from the kept seconds: the next write holds as many
    // or more.
    game_->terminate();
    QVERIFY(game_->waitForFinished(Patience));
    const std::optional<KeptGame> again = kept();
    QVERIFY(again);
    QCOMPARE(again->state.tiles, played->state.tiles);
    QVERIFY(again->state.seconds >= left->state.seconds);
}

void KeptGameOnX11::continuedOnASmallerScreenAndWon()
{
    const QSize large(1920, 1080), small(1280, 720);
    QVERIFY(switchTo(large));
    QVERIFY(startGame());
    QVERIFY(!settledBoard(large).isNull());
    const std::optional<KeptGame> played = shuffleAndSwap(large);
    QVERIFY(played);
    const QImage before = settledBoard(large);
    keep(before, QStringLiteral("before-large.png"));
    ::kill(pid_t(game_->processId()), SIGKILL);
    QVERIFY(game_->waitForFinished(Patience));

    QVERIFY(switchTo(small));
    QVERIFY(startGame());
    // Centred on the smaller screen, the same board.
    const QImage after = settledBoard(small);
    keep(after, QStringLiteral("after-small.png"));
    QVERIFY2(differingShare(after, before) < 0.02, qPrintable(QString::number(differingShare(after, before))));

    // Won by clicks on where the tiles stand: each tile in turn is swapped
    // with the one on its home cell. A click on the background first gives
    // the game the focus: a click the window manager takes to activate the
    // window is not the game's.
    QVERIFY(clickAt(QPoint(small.width() / 2, small.height() - 20)));
    // Each step starts from the game as last kept. A click lost on a loaded
    // machine leaves a tile chosen, which the file tells with the clock's
    // next ten seconds; the step after goes on from there.
    qint64 counted = 0;
    for (int step = 0; step < 30 && QFileInfo::exists(keptPath()); ++step) {
        const std::optional<KeptGame> now = kept();
        if (!now)
            break;
        const GameState &state = now->state;
        counted = state.moves;
        if (state.selection) {
            // The tile chosen goes home: a click where its home cell is.
            QVERIFY(clickCell(small, *state.selection));
        } else {
            int t = 0;
            while (t < 9 && state.tiles[t].cell == t)
                ++t;
            QVERIFY(t < 9);
            QVERIFY(clickCell(small, state.tiles[t].cell));
            QVERIFY(clickCell(small, t));
        }
        // The swap kept, the game won, or the clock's next write, which
        // holds whatever the clicks chose.
        const qint64 clockAfter = kept() ? kept()->state.seconds : state.seconds;
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < Patience) {
            const std::optional<KeptGame> later = kept();
            if (!later || later->state.moves > state.moves || later->state.seconds > clockAfter)
                break;
            QTest::qWait(20);
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(keptPath()), Patience);
    const QString records = home_->filePath(QStringLiteral("data/Tilvane/Tilvane/records.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(records), Patience);
    QFile file(records);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Every move of the game, those before the kill included.
    QVERIFY2(text.contains(" Easy ") && text.trimmed().endsWith(" " + QByteArray::number(counted)), text.constData());
    keep(grab(QRect(QPoint(0, 0), small)), QStringLiteral("won-small.png"));
}

// A 1600 x 1200 PNG of the player's own, reopened at start: its reading
// outlasts the start, and the kept game waits for it, never dropped.
void KeptGameOnX11::ownLargePictureComesBack()
{
    const QSize screen(1920, 1080);
    QVERIFY(switchTo(screen));
    QImage picture(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    const QString file = home_->filePath(QStringLiteral("mine.png"));
    QVERIFY(picture.save(file));
    QVERIFY(QDir().mkpath(home_->filePath(QStringLiteral("config/Tilvane"))));
    QFile settings(home_->filePath(QStringLiteral("config/Tilvane/Tilvane.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + file.toUtf8() + "\n");
    settings.close();

    QVERIFY(startGame());
    // Shuffled once the picture is there: the game is played on it.
    QElapsedTimer t;
    t.start();
    std::optional<KeptGame> shuffled;
    while (t.elapsed() < Patience && !(shuffled && shuffled->picturePath == file)) {
        clickAt(QPoint(screen.width() / 2, screen.height() - 20));
        keys({{CodeControl, true, 30}, {CodeR, true, 60}, {CodeR, false, 30}, {CodeControl, false, 30}});
        QTest::qWait(500);
        shuffled = kept();
    }
    QVERIFY(shuffled && shuffled->picturePath == file);
    // A swap by the keyboard of two tiles that do not go home.
    const std::vector<GameState::Tile> &tiles = shuffled->state.tiles;
    int a = 1, b = 2;
    for (a = 1; a < 9; ++a) {
        for (b = a + 1; b < 9; ++b)
            if (tiles[a].cell != a && tiles[b].cell != b && tiles[a].cell != b && tiles[b].cell != a)
                break;
        if (b < 9)
            break;
    }
    QVERIFY(a < 9);
    pressCell(tiles[a].cell);
    pressCell(tiles[b].cell);
    QTRY_VERIFY_WITH_TIMEOUT(kept() && kept()->state.moves == 2, Patience);
    const KeptGame played = *kept();
    game_->terminate();
    QVERIFY(game_->waitForFinished(Patience));

    QVERIFY(startGame());
    // Ten seconds of the start: the kept game is never removed, and the
    // game takes it back once the picture is read.
    t.restart();
    while (t.elapsed() < 10000) {
        const std::optional<KeptGame> now = kept();
        QVERIFY2(now, "the kept game was dropped");
        QCOMPARE(now->state.tiles, played.state.tiles);
        QTest::qWait(100);
    }
    // It plays on: a swap by the keyboard counts on from its moves.
    int c = 1, d = 2;
    for (c = 1; c < 9; ++c) {
        for (d = c + 1; d < 9; ++d)
            if (played.state.tiles[c].cell != c && played.state.tiles[d].cell != d && played.state.tiles[c].cell != d
                && played.state.tiles[d].cell != c)
                break;
        if (d < 9)
            break;
    }
    QVERIFY(c < 9);
    clickAt(QPoint(screen.width() / 2, screen.height() - 20));
    pressCell(played.state.tiles[c].cell);
    pressCell(played.state.tiles[d].cell);
    QTRY_VERIFY_WITH_TIMEOUT(kept() && kept()->state.moves == 3, Patience);
    QCOMPARE(kept()->picturePath, file);
    keep(grab(QRect(QPoint(0, 0), screen)), QStringLiteral("own-picture-back.png"));
}

} // namespace

QTEST_MAIN(KeptGameOnX11)
#include "kept_game_on_x11.moc"

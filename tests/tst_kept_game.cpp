// The game in progress kept for the next start: played, the window dropped
// without its shutdown (as a crash or a kill leaves it) or closed, started
// again, and the same game goes on and counts; its picture changed or gone,
// a damaged or hostile file, a data folder that cannot be written.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "records/kept_game_file.h"
#include "records/records_file.h"
#include "settings/settings_store.h"
#include "support/completion_watch.h"
#include "support/picture_bytes.h"
#include "support/test_files.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QtTest>

#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The two draws that make the shuffle pick tiles a and b.
void addPair(std::deque<double> &draws, int a, int b, int lastTile)
{
    draws.push_back((a - 0.5) / lastTile);
    draws.push_back((b - 0.5) / lastTile);
}

// The shuffle swaps 1,2 3,4 5,6 at Easy, then tile 1 with itself.
std::unique_ptr<RandomSource> easyShuffle()
{
    std::deque<double> draws;
    addPair(draws, 1, 2, 8);
    addPair(draws, 3, 4, 8);
    addPair(draws, 5, 6, 8);
    while (draws.size() < 34)
        addPair(draws, 1, 1, 8);
    return std::make_unique<ScriptedRandomSource>(draws);
}

void clickAll(FrmMain &frm, const QString &clicks)
{
    for (const QString &k : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QTest::mouseClick(frm.PicObjects[k.toInt()], Qt::LeftButton);
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(contents), contents.size());
}

// A game on the given picture file (the built-in one when empty) at Easy:
// shuffled, one swap that locks tiles 1 and 2, 42 seconds.
// The window is then dropped as a killed process leaves it: no shutdown.
void playAndDrop(const QString &picture, GameState *played)
{
    FrmMain frm;
    frm.setRandomSource(easyShuffle());
    WriteSetting(QString::fromLatin1(SettingKey::Level), QStringLiteral("Easy"));
    frm.startUp();
    if (!picture.isEmpty()) {
        OpenImageFile(frm, picture);
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, picture, 30000);
    }
    frm.imgRandom_Click();
    frm.session.setSeconds(42);
    clickAll(frm, QStringLiteral("1 2"));
    if (BoardText(frm.board) != QLatin1String("0 1* 2* / 4 3 6 / 5 7 8"))
        qWarning() << "unexpected board" << BoardText(frm.board);
    *played = frm.snapshot();
}

} // namespace

class TestKeptGame : public QObject {
    Q_OBJECT
private slots:
    void textRoundTrips();
    void droppedGameComesBackAndCounts_data();
    void droppedGameComesBackAndCounts();
    void closedGameKeepsItsSeconds();
    void changedOrGonePictureStartsInOrder_data();
    void changedOrGonePictureStartsInOrder();
    void anythingThatEndsTheGameRemovesIt_data();
    void anythingThatEndsTheGameRemovesIt();
    void damagedFilesAreDropped_data();
    void damagedFilesAreDropped();
    void writesLandInOrder();
    void writerOnItsOwnThreadWritesTheLatest();
    void keptGameWaitsForItsPicture_data();
    void keptGameWaitsForItsPicture();
    void quitBeforeThePictureKeepsTheGame();
    void secondCopyKeepsNothing();
    void winLeftUncountedCountsOnceAtTheNextStart();
    void unwritableFolderIsToldOnce();
};

void TestKeptGame::textRoundTrips()
{
    KeptGame game;
    game.state.level = Level::Hard;
    game.state.picture = RecordPicture::ContentKey("some bytes");
    for (int i = 0; i < 25; ++i)
        game.state.tiles.push_back({24 - i, i == 12});
    game.state.selection = 3;
    game.state.moves = 17;
    game.state.seconds = 905;
    game.state.counts = true;
    for (const QString &path :
         {QStringLiteral("/home/me/تصویر با فاصله.jpg"), QStringLiteral("/a\nb 100%.png"), QString()}) {
        game.picturePath = path;
        const QByteArray text = KeptGameText(game);
        QCOMPARE(text.count('\n'), 11);
        const std::optional<KeptGame> back = KeptGameFromText(text);
        QVERIFY(back);
        QVERIFY(*back == game);
    }
}

void TestKeptGame::droppedGameComesBackAndCounts_data()
{
    QTest::addColumn<bool>("ownPicture");
    QTest::newRow("built-in picture") << false;
    QTest::newRow("picture file") << true;
}

// Killed after a swap and a selection: the next start shows the same game,
// whose clock goes on from the kept seconds, and winning it counts every
// move for the picture it was played on.
void TestKeptGame::droppedGameComesBackAndCounts()
{
    QFETCH(bool, ownPicture);
    TestEnvironment env;
    const QString picture =
        ownPicture ? env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(600, 450))) : QString();
    GameState played;
    playAndDrop(picture, &played);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo::exists(KeptGameFilePath()));
    QCOMPARE(QFileInfo(KeptGameFilePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // The settings would start another level on another picture.
    WriteSetting(QString::fromLatin1(SettingKey::Level), QStringLiteral("Hard"));
    WriteSetting(QString::fromLatin1(SettingKey::OpenLastImage), QStringLiteral("0"));
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.snapshot() == played);
    QCOMPARE(frm.picturePath, picture);
    QCOMPARE(BoardText(frm.board), QStringLiteral("0 1* 2* / 4 3 6 / 5 7 8"));
    QVERIFY(frm.session.clockRunning());
    QVERIFY(env.platform().notices.isEmpty());

    CompletionWatch watch(frm);
    clickAll(frm, QStringLiteral("5 6 3 4"));
    QTRY_COMPARE(watch.seen.size(), 1);
    QCOMPARE(watch.seen[0].clicks, QStringLiteral("3"));
    // The clock went on from the kept seconds (a loaded machine may have
    // let it turn meanwhile).
    const qint64 seconds = watch.seen[0].time.section(QLatin1Char(' '), 0, 0).toLongLong();
    QVERIFY2(seconds >= 42 && seconds <= 45, qPrintable(watch.seen[0].time));
    GameRecords records;
    QString why;
    QVERIFY(ReadRecordsFile(RecordsFilePath(), &records, &why));
    const QByteArray recorded = played.picture + " Easy " + QByteArray::number(seconds) + " 3\n";
    QVERIFY2(records.toText().endsWith("\n" + recorded), records.toText().constData());
    QVERIFY(!QFileInfo::exists(KeptGameFilePath()));
}

// Closed (Ctrl+Q, the exit button, a termination request) between swaps:
// the seconds kept are those at the close, with the tile chosen since.
void TestKeptGame::closedGameKeepsItsSeconds()
{
    TestEnvironment env;
    GameState played;
    {
        FrmMain frm;
        frm.setRandomSource(easyShuffle());
        frm.startUp();
        frm.imgRandom_Click();
        clickAll(frm, QStringLiteral("1 2 5"));
        frm.session.setSeconds(77);
        played = frm.snapshot();
        frm.close();
    }
    FrmMain frm;
    frm.startUp();
    QCOMPARE(frm.session.seconds(), qint64(77));
    QCOMPARE(frm.session.selection(), std::optional<int>(5));
    QVERIFY(frm.snapshot() == played);
}

void TestKeptGame::changedOrGonePictureStartsInOrder_data()
{
    QTest::addColumn<bool>("gone");
    QTest::newRow("bytes changed") << false;
    QTest::newRow("file gone") << true;
}

void TestKeptGame::changedOrGonePictureStartsInOrder()
{
    QFETCH(bool, gone);
    TestEnvironment env;
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(600, 450)));
    GameState played;
    playAndDrop(picture, &played);
    if (QTest::currentTestFailed())
        return;
    if (gone)
        QVERIFY(QFile::remove(picture));
    else
        writeFile(picture, EncodedPicture("PNG", QSize(600, 450), qRgb(200, 30, 30)));
    WriteSetting(QString::fromLatin1(SettingKey::OpenLastImage), QStringLiteral("1"));
    WriteSetting(QString::fromLatin1(SettingKey::LastImage), picture);

    FrmMain frm;
    frm.startUp();
    QCOMPARE(BoardText(frm.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    QVERIFY(!frm.session.inProgress());
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.picturePath, gone ? QString() : picture);
    QCOMPARE(env.platform().notices.size(), 1);
    QVERIFY2(env.platform().notices[0].startsWith(
                 QCoreApplication::translate(
                     "KeptGame",
                     "The game left unfinished could not be continued: its picture \"%1\" is gone or has changed.")
                     .section(QLatin1String("%1"), 0, 0)
                     .section(QChar(0x2068), 0, 0)),
             qPrintable(env.platform().notices[0]));
    QVERIFY(!QFileInfo::exists(KeptGameFilePath()));
}

void TestKeptGame::anythingThatEndsTheGameRemovesIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("level changed") << "level";
    QTest::newRow("picture opened") << "open";
    QTest::newRow("new shuffle") << "shuffle";
    QTest::newRow("game won") << "win";
}

void TestKeptGame::anythingThatEndsTheGameRemovesIt()
{
    QFETCH(QString, how);
    TestEnvironment env;
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(600, 450)));
    FrmMain frm;
    frm.setRandomSource(easyShuffle());
    frm.startUp();
    frm.imgRandom_Click();
    clickAll(frm, QStringLiteral("1 2"));
    const QByteArray kept = fileContents(KeptGameFilePath());
    QVERIFY(!kept.isEmpty());
    if (how == QLatin1String("win")) {
        // Gone once the win counts, while its window is still up: a process
        // ended then must not bring the won game back to be won again.
        bool keptWhileOpen = true;
        CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&keptWhileOpen](FrmComplete &) {
            QVERIFY(FinishKeepingGames(std::chrono::seconds(10)));
            keptWhileOpen = QFileInfo::exists(KeptGameFilePath());
        });
        clickAll(frm, QStringLiteral("3 4 5 6"));
        QTRY_COMPARE(watch.seen.size(), 1);
        QVERIFY(!keptWhileOpen);
    } else if (how == QLatin1String("level")) {
        frm.setLevel(Level::Normal);
    } else if (how == QLatin1String("open")) {
        OpenImageFile(frm, picture);
        QTRY_COMPARE_WITH_TIMEOUT(frm.picturePath, picture, 30000);
    } else {
        frm.setRandomSource(easyShuffle());
        frm.imgRandom_Click();
        // The new game is kept in place of the old.
        const std::optional<KeptGame> now = ReadKeptGameFile(KeptGameFilePath());
        QVERIFY(now);
        QVERIFY(now->state == frm.snapshot());
        QCOMPARE(now->state.moves, qint64(1));
        return;
    }
    QVERIFY(!QFileInfo::exists(KeptGameFilePath()));
}

void TestKeptGame::damagedFilesAreDropped_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("shape"); // file, fifo, folder, sparse, unreadable
    KeptGame good;
    good.state.picture = RecordPicture::BuiltIn.toByteArray();
    for (int i = 0; i < 9; ++i)
        good.state.tiles.push_back({i == 1 ? 2 : i == 2 ? 1 : i, false});
    good.state.counts = true;
    const QByteArray text = KeptGameText(good);
    QVERIFY(KeptGameFromText(text));
    const auto edited = [&text](const char *from, const char *to) { return QByteArray(text).replace(from, to); };

    QTest::newRow("empty") << QByteArray() << "file";
    QTest::newRow("garbage") << RandomBytes(3000, 7) << "file";
    QTest::newRow("truncated") << text.left(text.size() - 5) << "file";
    QTest::newRow("no mark") << text.mid(text.indexOf('\n') + 1) << "file";
    QTest::newRow("cell used twice") << edited("cells 0 2 1", "cells 0 2 2") << "file";
    QTest::newRow("cell out of range") << edited("cells 0 2 1", "cells 0 2 99") << "file";
    QTest::newRow("lock on a tile not home") << edited("locked -", "locked 1") << "file";
    QTest::newRow("another level's tile count") << edited("level 8", "level 15") << "file";
    QTest::newRow("moves out of range") << edited("moves 1", "moves 9999999999999999") << "file";
    QTest::newRow("negative seconds") << edited("seconds 0", "seconds -5") << "file";
    QTest::newRow("path not as written") << edited("file -", "file /a b") << "file";
    QTest::newRow("a million lines") << text + QByteArray(1'000'000, '\n') << "file";
    QTest::newRow("2 GB sparse") << text << "sparse";
    QTest::newRow("FIFO") << QByteArray() << "fifo";
    QTest::newRow("folder") << QByteArray() << "folder";
    QTest::newRow("unreadable") << text << "unreadable";
}

// Whatever stands where the game is kept, the start goes on with the board
// in order and no game: never a hang, a crash or a wrong board.
void TestKeptGame::damagedFilesAreDropped()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, shape);
    TestEnvironment env;
    const QString path = KeptGameFilePath();
    QDir().mkpath(QFileInfo(path).path());
    if (shape == QLatin1String("fifo")) {
        if (!MakeNamedPipe(path))
            QSKIP("no named pipes here");
    } else if (shape == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        writeFile(path, contents);
        if (shape == QLatin1String("sparse")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(qint64(2) << 30));
        } else if (shape == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
#ifdef Q_OS_UNIX
            if (geteuid() == 0)
                QSKIP("root reads any file");
#endif
        }
    }
    FrmMain frm;
    frm.startUp();
    QCOMPARE(BoardText(frm.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
    QVERIFY(!frm.session.inProgress());
    QVERIFY(!frm.session.clockRunning());
    QCOMPARE(frm.session.moves(), qint64(1));
    QCOMPARE(frm.session.seconds(), qint64(0));
    QVERIFY(env.platform().notices.isEmpty());
    // A file is removed, so the next start does not try it again; what is
    // not a file is left alone.
    const QFileInfo after(path);
    if (shape == QLatin1String("fifo") || shape == QLatin1String("folder"))
        QVERIFY(after.exists() || after.isSymLink());
    else
        QVERIFY(!after.exists());
}

// Writes that wait behind a slow one are carried out as one, the latest:
// an earlier state never lands over a later.
void TestKeptGame::writesLandInOrder()
{
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(easyShuffle());
    frm.startUp();
    env.platform().holdWorkBeside = true;
    frm.imgRandom_Click();
    clickAll(frm, QStringLiteral("1 2 3"));
    frm.session.setSeconds(9);
    clickAll(frm, QStringLiteral("4"));
    QCOMPARE(env.platform().heldWork.size(), 1);
    QVERIFY(!QFileInfo::exists(KeptGameFilePath()));
    env.platform().holdWorkBeside = false;
    env.platform().heldWork.dequeue()();
    const std::optional<KeptGame> kept = ReadKeptGameFile(KeptGameFilePath());
    QVERIFY(kept);
    QVERIFY(kept->state == frm.snapshot());
    QCOMPARE(kept->state.moves, qint64(3));
    QVERIFY(FinishKeepingGames(std::chrono::milliseconds(0)));
}

// The writer as the game runs it, on a thread of its own: a state asked
// for while the one before it settles replaces it, and shutdown writes the
// latest at once.
void TestKeptGame::writerOnItsOwnThreadWritesTheLatest()
{
    TestEnvironment env;
    env.platform().besideOnThreads = true;
    auto claim = std::make_shared<KeptGameClaim>(KeptGameFilePath());
    KeptGame a;
    a.state.picture = RecordPicture::BuiltIn.toByteArray();
    for (int i = 0; i < 9; ++i)
        a.state.tiles.push_back({i == 1 ? 2 : i == 2 ? 1 : i, false});
    a.state.counts = true;
    KeptGame b = a;
    b.state.moves = 2;
    b.state.seconds = 7;
    b.state.selection = 4;
    KeepGameBeside(claim, a);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    KeepGameBeside(claim, b);
    QVERIFY(FinishKeepingGames(std::chrono::seconds(30)));
    const std::optional<KeptGame> kept = ReadKeptGameFile(KeptGameFilePath());
    QVERIFY(kept);
    QVERIFY(*kept == b);
}

void TestKeptGame::keptGameWaitsForItsPicture_data()
{
    QTest::addColumn<int>("readMs");
    QTest::newRow("1 s") << 1000;
    QTest::newRow("10 s") << 10000;
}

// The kept game's file and picture are read beside the window: however long
// that takes, the window shows at once, the game stays kept (its file
// untouched, its clock still) and comes back when the picture lands.
void TestKeptGame::keptGameWaitsForItsPicture()
{
    QFETCH(int, readMs);
    TestEnvironment env;
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(1600, 1200)));
    GameState played;
    playAndDrop(picture, &played);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = fileContents(KeptGameFilePath());
    QVERIFY(!before.isEmpty());

    env.platform().holdWorkBeside = true;
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.isVisible());
    QElapsedTimer reading;
    reading.start();
    while (reading.elapsed() < readMs) {
        QTest::qWait(100);
        QCOMPARE(fileContents(KeptGameFilePath()), before);
        QVERIFY(!frm.session.clockRunning());
        QVERIFY(!frm.session.inProgress());
    }
    env.platform().holdWorkBeside = false;
    while (!env.platform().heldWork.isEmpty())
        env.platform().heldWork.dequeue()();
    QTRY_VERIFY(frm.session.inProgress());
    QVERIFY(frm.snapshot() == played);
    QCOMPARE(frm.picturePath, picture);
    QVERIFY(frm.session.clockRunning());
    QVERIFY(env.platform().notices.isEmpty());
    QCOMPARE(fileContents(KeptGameFilePath()), before);
}

// Closed while the kept game's picture is still on its way: the game stays
// as it was kept, for the start after.
void TestKeptGame::quitBeforeThePictureKeepsTheGame()
{
    TestEnvironment env;
    const QString picture = env.file(QStringLiteral("mine.png"), EncodedPicture("PNG", QSize(1600, 1200)));
    GameState played;
    playAndDrop(picture, &played);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = fileContents(KeptGameFilePath());
    {
        env.platform().holdWorkBeside = true;
        FrmMain frm;
        frm.startUp();
        frm.close();
        env.platform().holdWorkBeside = false;
        env.platform().heldWork.clear(); // a read that never lands
    }
    QCOMPARE(fileContents(KeptGameFilePath()), before);
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.snapshot() == played);
}

// Two copies at once: the game in progress belongs to the first; the
// second plays its own, says once that it is not kept, and leaves the
// first's game as the first left it.
void TestKeptGame::secondCopyKeepsNothing()
{
    TestEnvironment env;
    GameState firstLeft;
    {
        FrmMain first;
        first.setRandomSource(easyShuffle());
        first.startUp();
        first.imgRandom_Click();
        clickAll(first, QStringLiteral("1 2"));
        {
            FrmMain second;
            second.setRandomSource(easyShuffle());
            second.startUp();
            QCOMPARE(env.platform().notices.size(), 1);
            QCOMPARE(env.platform().notices[0],
                     QCoreApplication::translate("KeptGame", "Another copy of the game is running and keeps its own "
                                                             "game in progress: the game played in this window will "
                                                             "not be kept while it runs."));
            // Not the first's game: a board of its own.
            QCOMPARE(BoardText(second.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
            second.imgRandom_Click();
            clickAll(second, QStringLiteral("3 4 5"));
            second.session.setSeconds(300);
            second.close();
        }
        clickAll(first, QStringLiteral("5 6"));
        first.session.setSeconds(61);
        firstLeft = first.snapshot();
        first.close();
    }
    QCOMPARE(env.platform().notices.size(), 1);
    const std::optional<KeptGame> kept = ReadKeptGameFile(KeptGameFilePath());
    QVERIFY(kept);
    QVERIFY(kept->state == firstLeft);
}

// Won while the records could not be counted (the count beside the window
// never ran: the game ended first): the next start counts the win, once,
// and shows no game.
void TestKeptGame::winLeftUncountedCountsOnceAtTheNextStart()
{
    TestEnvironment env;
    {
        FrmMain frm;
        frm.setRandomSource(easyShuffle());
        frm.startUp();
        frm.imgRandom_Click();
        clickAll(frm, QStringLiteral("1 2 3 4"));
        frm.session.setSeconds(42);
        env.platform().holdWorkBeside = true;
        CompletionWatch watch(frm);
        clickAll(frm, QStringLiteral("5 6"));
        QTRY_COMPARE(watch.seen.size(), 1);
        env.platform().holdWorkBeside = false;
        // The kept game's write lands; the count never does.
        QCOMPARE(env.platform().heldWork.size(), 2);
        env.platform().heldWork.dequeue()();
        env.platform().heldWork.clear();
    }
    QVERIFY(!QFileInfo::exists(RecordsFilePath()));
    const std::optional<KeptGame> won = ReadKeptGameFile(KeptGameFilePath());
    QVERIFY(won);
    QVERIFY(won->state.wonAwaitingCount());
    for (int start = 0; start < 2; ++start) {
        FrmMain frm;
        frm.startUp();
        QCOMPARE(BoardText(frm.board), QStringLiteral("0* 1* 2* / 3* 4* 5* / 6* 7* 8*"));
        QVERIFY(!frm.session.inProgress());
        QVERIFY(FinishKeepingGames(std::chrono::seconds(10)));
        QVERIFY(!QFileInfo::exists(KeptGameFilePath()));
    }
    GameRecords records;
    QString why;
    QVERIFY(ReadRecordsFile(RecordsFilePath(), &records, &why));
    QCOMPARE(records.toText().count(won->state.picture + " Easy 42 3\n"), 1);
    QVERIFY(env.platform().notices.isEmpty());
}

// A data folder that cannot be written: the game plays on, and the player
// hears once that it cannot be kept.
void TestKeptGame::unwritableFolderIsToldOnce()
{
    TestEnvironment env;
    // A file where the data folder should be: no user, root included, can
    // make the folder.
    writeFile(QFileInfo(KeptGameFilePath()).path(), "not a folder");
    FrmMain frm;
    frm.setRandomSource(easyShuffle());
    frm.startUp();
    frm.imgRandom_Click();
    clickAll(frm, QStringLiteral("1 2 3 4"));
    QTRY_COMPARE(env.platform().notices.size(), 1);
    QVERIFY2(env.platform().notices[0].startsWith(
                 QCoreApplication::translate("KeptGame", "The game in progress cannot be kept in \"%1\": %2.")
                     .section(QChar(0x2068), 0, 0)),
             qPrintable(env.platform().notices[0]));
    QCOMPARE(BoardText(frm.board), QStringLiteral("0 1* 2* / 3* 4* 6 / 5 7 8"));
    clickAll(frm, QStringLiteral("7 8"));
    QTest::qWait(50);
    QCOMPARE(env.platform().notices.size(), 1);
}

QTEST_MAIN(TestKeptGame)
#include "tst_kept_game.moc"

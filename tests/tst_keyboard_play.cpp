// Playing with the arrow keys and Space or Enter: a frame over the cells,
// and a press there is a click on the tile standing in the cell.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "support/completion_watch.h"
#include "support/test_support.h"

#include <QPainter>
#include <QtTest>

namespace {

int tileOnCell(const Board &board, int cell)
{
    for (int i = 0; i <= board.lastTile; ++i)
        if (board.cellOf(i) == cell)
            return i;
    return -1;
}

// A shuffled 3 x 3 game in an active main window.
void startGame(FrmMain &frm)
{
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.imgRandom_Click();
    QCOMPARE(frm.board.gridSide(), 3);
}

// Moves the frame to cell with the arrow keys alone, checking each step.
void frameTo(FrmMain &frm, int cell)
{
    const int side = frm.board.gridSide();
    if (frm.keyFocusCell() < 0)
        QTest::keyClick(&frm, Qt::Key_Down);
    QCOMPARE(frm.keyFocusCell() >= 0, true);
    while (frm.keyFocusCell() % side != cell % side)
        QTest::keyClick(&frm, frm.keyFocusCell() % side < cell % side ? Qt::Key_Right : Qt::Key_Left);
    while (frm.keyFocusCell() / side != cell / side)
        QTest::keyClick(&frm, frm.keyFocusCell() / side < cell / side ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(frm.keyFocusCell(), cell);
    QVERIFY(frm.KeyFrame && frm.KeyFrame->isVisible());
    QCOMPARE(frm.KeyFrame->geometry(), frm.PicObjects[tileOnCell(frm.board, cell)]->geometry());
}

} // namespace

class TestKeyboardPlay : public QObject {
    Q_OBJECT
private slots:
    void wholeGameByKeyboard_data();
    void wholeGameByKeyboard();
    void pressOnLockedTileDoesNothing();
    void frameMovesWithinTheBoardAndHidesAtShuffle();
    void framedTileKeepsItsNumberReadable();
    void keysRestWhileAnotherWindowIsOpen();
};

void TestKeyboardPlay::wholeGameByKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void TestKeyboardPlay::wholeGameByKeyboard()
{
    QFETCH(int, key);
    TestEnvironment env;
    FrmMain frm;
    startGame(frm);
    CompletionWatch watch(frm);
    int moves = 0;
    for (int cell = 0; cell <= frm.board.lastTile; ++cell) {
        const int standing = tileOnCell(frm.board, cell);
        if (standing == cell)
            continue;
        frameTo(frm, int(frm.board.cellOf(cell)));
        QTest::keyClick(&frm, Qt::Key(key));
        QCOMPARE(frm.session.selection(), std::optional<int>(cell));
        frameTo(frm, cell);
        QTest::keyClick(&frm, Qt::Key(key));
        ++moves;
        QVERIFY2(!frm.board.tiles[cell].enabled, qPrintable(BoardText(frm.board)));
        QVERIFY(!frm.session.selection());
        if (watch.seen.isEmpty())
            QCOMPARE(frm.session.moves(), qint64(moves + 1));
    }
    QVERIFY(moves >= 3);
    QCOMPARE(watch.seen.size(), 1);
    QCOMPARE(watch.seen.constFirst().clicks, QString::number(moves));
    // The solved picture has no cells to frame.
    QVERIFY(!frm.KeyFrame->isVisible());
}

void TestKeyboardPlay::pressOnLockedTileDoesNothing()
{
    TestEnvironment env;
    FrmMain frm;
    startGame(frm);
    // A tile brought home by keyboard locks there.
    int home = 0;
    while (frm.board.cellOf(home) == home)
        ++home;
    frameTo(frm, int(frm.board.cellOf(home)));
    QTest::keyClick(&frm, Qt::Key_Space);
    frameTo(frm, home);
    QTest::keyClick(&frm, Qt::Key_Space);
    QVERIFY(!frm.board.tiles[home].enabled);
    const QString board = BoardText(frm.board);
    const qint64 clicks = frm.session.moves();

    frameTo(frm, home);
    QTest::keyClick(&frm, Qt::Key_Space);
    QVERIFY(!frm.session.selection());
    // Also as the second of a pair: the first stays chosen.
    int away = 0;
    while (!frm.board.tiles[away].enabled)
        ++away;
    frameTo(frm, int(frm.board.cellOf(away)));
    QTest::keyClick(&frm, Qt::Key_Space);
    frameTo(frm, home);
    QTest::keyClick(&frm, Qt::Key_Return);
    QCOMPARE(frm.session.selection(), std::optional<int>(away));
    QCOMPARE(BoardText(frm.board), board);
    QCOMPARE(frm.session.moves(), clicks);
}

void TestKeyboardPlay::frameMovesWithinTheBoardAndHidesAtShuffle()
{
    TestEnvironment env;
    FrmMain frm;
    startGame(frm);
    QCOMPARE(frm.keyFocusCell(), -1);
    QVERIFY(!frm.KeyFrame || !frm.KeyFrame->isVisible());
    // Space before any arrow: no cell is framed, nothing is chosen.
    QTest::keyClick(&frm, Qt::Key_Space);
    QVERIFY(!frm.session.selection());

    const struct {
        Qt::Key key;
        int cell;
    } steps[] = {
        {Qt::Key_Right, 0}, // the first arrow shows the frame on the first cell
        {Qt::Key_Left, 0},  {Qt::Key_Up, 0},   {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2},
        {Qt::Key_Down, 5},  {Qt::Key_Down, 8}, {Qt::Key_Down, 8},  {Qt::Key_Left, 7},
    };
    for (const auto &step : steps) {
        QTest::keyClick(&frm, step.key);
        QCOMPARE(frm.keyFocusCell(), step.cell);
        QVERIFY(frm.KeyFrame->isVisible());
        QCOMPARE(frm.KeyFrame->geometry(), frm.PicObjects[tileOnCell(frm.board, step.cell)]->geometry());
    }

    frm.imgRandom_Click();
    QCOMPARE(frm.keyFocusCell(), -1);
    QVERIFY(!frm.KeyFrame->isVisible());
    QTest::keyClick(&frm, Qt::Key_Left);
    QCOMPARE(frm.keyFocusCell(), 0);
    QVERIFY(frm.KeyFrame->isVisible());
}

// The number a shuffle draws at each tile's lower left shows through the
// frame, pixel for pixel, while the frame's band goes round the rest.
void TestKeyboardPlay::framedTileKeepsItsNumberReadable()
{
    TestEnvironment env;
    FrmMain frm;
    startGame(frm);
    for (int cell : {4, 8}) {
        TileWidget *tile = frm.PicObjects[tileOnCell(frm.board, cell)];
        const QImage bare = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Where the number's ink falls: " 5" in the tile font, 10 twips in
        // from the left, its line ending at the tile's bottom.
        QImage ink(bare.size(), QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        {
            QPainter p(&ink);
            const QFont font = FrmMain::tileFont();
            p.setFont(font);
            const QFontMetricsF metrics(font, &ink);
            p.drawText(QPointF(10.0 / 15, tile->height() - metrics.height() + metrics.ascent()),
                       QStringLiteral(" %1").arg(cell + 1));
        }
        frameTo(frm, cell);
        const QImage framed =
            frm.PicObjectsBorder->grab(tile->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        int inkPixels = 0;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x)
                if (qAlpha(ink.pixel(x, y)) > 0) {
                    ++inkPixels;
                    QVERIFY2(
                        framed.pixel(x, y) == bare.pixel(x, y),
                        qPrintable(
                            QStringLiteral("cell %1: the frame covers the number at %2,%3").arg(cell).arg(x).arg(y)));
                }
        QVERIFY(inkPixels > 0);
        // The frame itself shows all round the cell.
        QVERIFY(framed.pixel(2, tile->height() / 2) == QColor(255, 200, 0).rgb());
        QVERIFY(framed.pixel(tile->width() / 2, tile->height() - 3) == QColor(255, 200, 0).rgb());
    }
}

void TestKeyboardPlay::keysRestWhileAnotherWindowIsOpen()
{
    TestEnvironment env;
    FrmMain frm;
    startGame(frm);
    frm.ImgThumbToolBar_Click();
    QVERIFY(frm.Preview()->isVisible());
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QTest::keyClick(&frm, Qt::Key_Right);
    QCOMPARE(frm.keyFocusCell(), -1);

    frm.ImgThumbToolBar_Click();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QTest::keyClick(&frm, Qt::Key_Right);
    QCOMPARE(frm.keyFocusCell(), 0);
}

QTEST_MAIN(TestKeyboardPlay)
#include "tst_keyboard_play.moc"

// The game: selection, swap, placement, completion, shuffle and clock.
#include "main_window/frm_main.h"

#include "board/board.h"
#include "main_window/tile_widget.h"
#include "windows/frm_complete.h"

namespace {

constexpr int ShuffleSwaps = 17;

bool isTileIndex(int index)
{
    return index >= 0 && index < Board::TileCount;
}

} // namespace

void FrmMain::PicObjects_Click(int index)
{
    board.shuffling = false;
    const bool nothingChosen = TxtMain.text().isEmpty();
    if (nothingChosen) {
        TxtMain.setText(QString::number(index));
        return;
    }
    // The tile chosen first stays first.
    TxtMain.setText(TxtMain.text() + QLatin1Char(',') + QString::number(index));
    MoveObjects();
    // Counted only now, after any completion window has closed: the window
    // has seen the number of swaps, this one included.
    txtClicks.setText(QString::number(qint64(txtClicks.number()) + 1));
}

void FrmMain::MoveObjects()
{
    const QString request = TxtMain.text();
    const int comma = request.indexOf(QLatin1Char(','));
    bool firstOk = false;
    bool secondOk = false;
    const int first = request.left(comma).trimmed().toInt(&firstOk);
    const int second = request.mid(comma + 1).trimmed().toInt(&secondOk);
    if (comma >= 0 && firstOk && secondOk && isTileIndex(first) && isTileIndex(second)) {
        board.swapPositions(first, second);
        // Only these two tiles moved.
        PicObjects[first]->sync();
        PicObjects[second]->sync();
        if (!board.shuffling) {
            FixPlacedTiles(first, second);
            Check();
        }
    }
    TxtMain.setText(QString());
}

void FrmMain::FixPlacedTiles(int first, int second)
{
    // A tile named twice is looked at twice; the second look finds it locked
    // and changes nothing.
    FixPlacedTile(first);
    FixPlacedTile(second);
}

void FrmMain::FixPlacedTile(int index)
{
    Tile &tile = board.tiles[index];
    const long long remembered = board.tagsAsWholeNumbers()[index];
    tile.tag = Board::numberText(board.cellOf(index));
    if (Board::numericValue(tile.tag) == double(tile.index)) {
        // Redrawn from the region the layout cut for it, so it keeps its
        // picture and loses its number.
        board.repaintHomeTile(index);
        tile.enabled = false;
        PicObjects[index]->sync();
    }
    tile.tag = QString::number(remembered);
}

void FrmMain::Check()
{
    const auto remembered = board.tagsAsWholeNumbers();
    int home = 0;
    for (int j = 0; j <= board.lastTile; ++j) {
        Tile &tile = board.tiles[j];
        tile.tag = Board::numberText(board.cellOf(j));
        if (Board::numericValue(tile.tag) == double(tile.index))
            ++home;
    }

    if (home == board.lastTile + 1) {
        // The clean picture: no borders, the tiles abut, no numbers.
        board.setAllBorders(false);
        ClearSurface();
        board.layoutTiles();
        syncTiles();
        PaintBackground();

        // Modal with no owner. Its nested event loop keeps the timers of
        // this window running, so a new game may start before it returns;
        // the tiles outlive it, and the window is gone once it has closed.
        QPointer<FrmComplete> window = new FrmComplete(*this);
        frmComplete_ = window;
        window->exec();
        delete window.data();
    }

    board.restoreTags(remembered);
}

void FrmMain::imgRandom_Click()
{
    FormLoad();
    PaintBackground();
    board.setAllEnabled(true);
    board.shuffling = true;
    Timer1.start();
    lblTimer.setText(QStringLiteral("0"));

    const int level = TxtLevel.text().toInt();
    for (int step = 0; step < ShuffleSwaps; ++step) {
        random_->reseedFromClock();
        const int first = DrawTileIndex(random_->next(), level);
        const int second = DrawTileIndex(random_->next(), level);
        TxtMain.setText(QString::number(first) + QLatin1Char(',') + QString::number(second));
        MoveObjects();
    }

    NumberTiles();
    CenterBoard();
    syncTiles();
}

void FrmMain::NumberTiles()
{
    const QFont font = tileFont();
    for (int i = 0; i <= board.lastTile; ++i) {
        board.tiles[i].tag = Board::numberText(board.cellOf(i));
        board.drawNumber(i, font);
    }
}

void FrmMain::Timer1_Timer()
{
    lblTimer.setText(QString::number(qint64(lblTimer.number()) + 1));
}

// The game: selection, swap, placement, completion, shuffle and clock. The
// rules are the board's game; these steps keep the hidden fields and the
// tile widgets in step with it.
#include "main_window/frm_main.h"

#include "board/board.h"
#include "main_window/tile_widget.h"
#include "windows/frm_complete.h"

void FrmMain::PicObjects_Click(int index)
{
    const bool nothingChosen = TxtMain.text().isEmpty();
    const std::optional<QString> selection = game.select(TxtMain.text(), index);
    if (!selection)
        return;
    TxtMain.setText(*selection);
    if (nothingChosen)
        return;
    MoveObjects();
    // Counted only now, after any completion window has closed: the window
    // has seen the number of swaps, this one included.
    txtClicks.setText(Game::countedOnce(txtClicks.text()));
}

void FrmMain::MoveObjects()
{
    if (const auto pair = Game::swapRequest(TxtMain.text())) {
        const auto [first, second] = *pair;
        const MoveOutcome outcome = game.move(first, second);
        // Only these two tiles moved.
        PicObjects[first]->sync();
        PicObjects[second]->sync();
        if (outcome.tested) {
            FixPlacedTiles(first, second);
            if (outcome.complete)
                Check();
        }
    }
    TxtMain.setText(QString());
}

void FrmMain::FixPlacedTiles(int first, int second)
{
    // The game has locked and repainted whichever of the two is home.
    for (int index : {first, second})
        if (!board.tiles[index].enabled)
            PicObjects[index]->sync();
}

void FrmMain::Check()
{
    // A new game may run while the completion window is open; the tiles'
    // numbers are put back as they were when it opened.
    const auto remembered = board.tagsAsWholeNumbers();

    // The clean picture: no borders, the tiles abut, no numbers.
    game.showSolved();
    ClearSurface();
    syncTiles();
    PaintBackground();

    // Modal with no owner. Its nested event loop keeps the timers of this
    // window running, so a new game may start before it returns; the tiles
    // outlive it, and the window is gone once it has closed.
    QPointer<FrmComplete> window = new FrmComplete(*this);
    frmComplete_ = window;
    window->exec();
    delete window.data();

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

    // Each swap goes through the request field, as the player's do.
    game.shuffle(*random_, TxtLevel.text().toInt(), [this](int first, int second) {
        TxtMain.setText(QString::number(first) + QLatin1Char(',') + QString::number(second));
        MoveObjects();
    });

    NumberTiles();
    CenterBoard();
    syncTiles();
}

void FrmMain::NumberTiles()
{
    game.numberTiles(tileFont());
}

void FrmMain::Timer1_Timer()
{
    lblTimer.setText(Game::countedOnce(lblTimer.text()));
}

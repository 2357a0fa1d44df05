#include "windows/main_window_state.h"

#include "board/game.h"

#include <QWidget>
#include <QWindow>

const QString MainWindowState::MakerPageAddress = QStringLiteral("https://www.tilvane.example/link/?target=Tilvane");

GameState MainWindowState::snapshot() const
{
    GameState state;
    state.level = level_;
    state.picture = recordPicture();
    state.tiles = Game::tileStates(board);
    state.selection = selection;
    state.moves = moves;
    state.seconds = seconds;
    state.counts = gameToCount;
    return state;
}

void StackOverMainWindow(QWidget &window, MainWindowState &main)
{
    QWindow *own = window.windowHandle();
    QWindow *parent = main.mainWindow().windowHandle();
    if (own && parent && own != parent)
        own->setTransientParent(parent);
}

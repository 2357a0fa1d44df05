#pragma once

#include "board/board.h"
#include "board/game_state.h"
#include "board/level.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <optional>

class QWidget;

// The main window's game state that the secondary windows read and write
// directly: the board, the game's typed state and clock, and the layout
// they ask for. The main window is made of it; the windows see only this,
// never the main window's own header.
class MainWindowState {
public:
    static constexpr const char *VersionText = TILVANE_VERSION_TEXT;
    // The maker's web page, opened at the first start of each version and
    // from the about window's link.
    static const QString MakerPageAddress;

    virtual ~MainWindowState() = default;

    // The main window itself: owner of the modal windows, and their icon.
    virtual QWidget &mainWindow() = 0;
    // The board layout.
    virtual void LayOutBoard() = 0;
    // The picture in play as the records of won games know it.
    virtual QByteArray recordPicture() const = 0;
    // Keeps the game in progress for the next start, or removes the kept
    // one once no game is in progress.
    virtual void keepGame() = 0;

    // The level in play. Setting another lays the board out for it; the
    // level already in play changes nothing.
    Level level() const { return level_; }
    virtual void setLevel(Level level) = 0;

    // The game as a value: the board's cells and locks with the rest below.
    GameState snapshot() const;

    Board board;
    std::optional<int> selection; // the tile chosen first, waiting for the second
    qint64 moves = 1;             // the swaps made since the layout, plus one
    qint64 seconds = 0;           // the game clock
    QString picturePath;          // the picture file in use; empty for the built-in one
    bool previewShown = false;    // the preview window is open
    QTimer GameClock;             // game seconds, 1000 ms
    // Only a game started by a shuffle counts for the records, and only
    // once: the shuffle sets this, every layout and the count clear it.
    bool gameToCount = false;

protected:
    Level level_ = Level::Easy;
};

// Makes window a transient of the main window, to be called before the
// window system first sees it (from its show event). The window keeps no
// owner of its own: only its stacking and placement follow the main
// window. Window managers that put a focused full-screen window above the
// always-on-top band still keep that window's transients above it, and a
// Wayland compositor places a window that has a parent over the parent.
void StackOverMainWindow(QWidget &window, MainWindowState &main);

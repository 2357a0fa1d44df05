#pragma once

#include "board/board.h"
#include "board/game_session.h"
#include "board/game_state.h"
#include "board/level.h"

#include <QByteArray>
#include <QString>

class QWidget;

// The part of the main window the secondary windows see: the board, the
// game session that owns the game in progress, the picture in play and the
// layout they ask for. The main window is made of it; the windows see only
// this, never the main window's own header.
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

    // The level in play. Setting another lays the board out for it; the
    // level already in play changes nothing.
    Level level() const { return session.level(); }
    virtual void setLevel(Level level) = 0;

    // The game as a value: the board's cells and locks with the rest.
    GameState snapshot() const { return session.snapshot(); }

    Board board;
    GameSession session{board}; // the game in progress, played on board
    QString picturePath;        // the picture file in use; empty for the built-in one
    bool previewShown = false;  // the preview window is open
};

// Makes window a transient of the main window, to be called before the
// window system first sees it (from its show event). The window keeps no
// owner of its own: only its stacking and placement follow the main
// window. Window managers that put a focused full-screen window above the
// always-on-top band still keep that window's transients above it, and a
// Wayland compositor places a window that has a parent over the parent.
void StackOverMainWindow(QWidget &window, MainWindowState &main);

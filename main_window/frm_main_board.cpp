// The board layout of the main window: cutting the working picture into the
// tiles of the current level, and fitting and centring the board container.
#include "main_window/frm_main.h"

#include "board/twips.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "settings/settings_store.h"

#include <QScreen>
#include <QWindow>

namespace {

// Before a layout: SourcePicture, read at a reduced size for another window size or
// density, is decoded again for the present one (RereadBoardPictureFor).
void RefreshBoardPicture(FrmMain &main)
{
    std::optional<BoardPictureRead> read =
        RereadBoardPictureFor(CurrentBoardFit(main), main.SourcePictureOrigin, main.SourcePicture);
    if (!read)
        return;
    main.SourcePicture = read->picture;
    main.board.assignPicture(read->picture);
    main.SourcePictureOrigin = std::move(read->origin);
}

} // namespace

void FrmMain::LayOutBoard()
{
    RefreshBoardPicture(*this);
    // The cells may have changed: the frame waits for the next arrow.
    hideKeyFrame();
    board.setAllEnabled(false);
    board.setAllBorders(ReadSetting(QString::fromLatin1(SettingKey::PuzzleBorder)) == QLatin1String("1"));
    board.fitPicMain(scaleHeightTwips(), screenWidthTwips());
    board.applyLevel(LastTileOf(level()));
    // A layout ends the game in progress: a level changed, a picture in
    // play (a shuffle starts its game once the board is laid out).
    session.laidOut();
    ClearSurface();
    board.layoutTiles();
    syncTiles();
}

void FrmMain::setLevel(Level level)
{
    if (level == this->level())
        return;
    session.setLevel(level);
    LayOutBoard();
    emit levelChanged();
}

void FrmMain::CenterBoard()
{
    container_.setHeight(board.picMainHeight());
    container_.setWidth(board.picMainWidth());
    container_.moveLeft(double(twips::halfRoundedTowardZero(screenWidthTwips() - container_.width())));
    container_.moveTop(double(twips::halfRoundedTowardZero(screenHeightTwips() - container_.height())));
    placeContainer();
}

void FrmMain::placeContainer()
{
    PicObjectsBorder->setGeometry(
        twips::toPixelRect(container_.left(), container_.top(), container_.width(), container_.height()));
}

void FrmMain::syncTiles()
{
    for (TileWidget *tile : PicObjects)
        if (tile)
            tile->sync();
}

// Watches the screen the window is on, and the window for moving to
// another one (a monitor unplugged takes its windows elsewhere).
void FrmMain::watchScreen()
{
    if (QWindow *handle = windowHandle(); handle && handle != watchedWindow_) {
        watchedWindow_ = handle;
        connect(handle, &QWindow::screenChanged, this, &FrmMain::watchScreen);
    }
    if (QScreen *now = screen(); now != watchedScreen_) {
        if (watchedScreen_)
            disconnect(watchedScreen_, nullptr, this, nullptr);
        watchedScreen_ = now;
        if (now) {
            connect(now, &QScreen::geometryChanged, this, &FrmMain::followScreen);
            connect(now, &QScreen::logicalDotsPerInchChanged, this, &FrmMain::followScreen);
        }
    }
    followScreen();
}

// A new resolution, a monitor added or removed, the window on another
// monitor or a new scale factor: the board is fitted again, as a layout
// would fit it, and centred on the screen the window is now on. The game
// in progress goes on: tiles stay on their cells and keep their locks, and
// the selection, the moves and the clock are not touched. The window
// system tells of the screen and of the window's new size in either order,
// so this runs at each and acts once things have changed.
void FrmMain::followScreen()
{
    if (!followed_ || unloading_)
        return;
    const ScreenFit now{scaleHeightTwips(), screenWidthTwips(), screenHeightTwips(), devicePixelRatioF()};
    if (now == *followed_)
        return;
    followed_ = now;
    if (now.density != board.devicePixelRatio()) {
        board.setDevicePixelRatio(now.density);
        fitSurfaceToWindow();
        PaintBackground();
    }
    RefreshBoardPicture(*this);
    board.refit(now.windowHeight, now.screenWidth);
    CenterBoard();
    syncTiles();
    if (keyFocusCell_ >= 0)
        placeKeyFrame();
    if (frmPreview_ && frmPreview_->isVisible())
        frmPreview_->followScreen();
}

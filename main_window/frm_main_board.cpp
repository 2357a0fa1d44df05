// The board layout of the main window: cutting the working picture into the
// tiles of the current level, and fitting and centring the board container.
#include "main_window/frm_main.h"

#include "board/twips.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "settings/settings_store.h"

void FrmMain::FormLoad_For_OpenDialog()
{
    RefreshBoardPicture(*this);
    // The cells may have changed: the frame waits for the next arrow.
    hideKeyFrame();
    txtClicks.setText(QStringLiteral("1"));
    gameToCount = false;
    board.setAllEnabled(false);
    board.setAllBorders(ReadSetting(QString::fromLatin1(SettingKey::PuzzleBorder)) == QLatin1String("1"));
    board.fitPicMain(scaleHeightTwips(), screenWidthTwips());
    board.applyLevel(TxtLevel.text().toInt());
    ClearSurface();
    board.layoutTiles();
    syncTiles();
}

void FrmMain::TxtLevel_Change()
{
    FormLoad_For_OpenDialog();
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

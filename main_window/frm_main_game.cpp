// The game: selection, swap, placement, completion, shuffle and clock. The
// rules are the board's game; these steps keep the selection, the counters
// and the tile widgets in step with it.
#include "main_window/frm_main.h"

#include "board/board.h"
#include "board/records.h"
#include "board/twips.h"
#include "main_window/tile_widget.h"
#include "sound/game_sound.h"
#include "windows/frm_complete.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The keyboard's focus frame over a cell: a thick light band between two
// dark lines, so it shows on dark and light pictures alike and cannot be
// taken for a tile's thin black border. The band steps around the tile's
// lower-left corner, where the tile's number is drawn, so the number stays
// readable under the frame. Clicks pass through it.
class KeyFocusFrame : public QWidget {
public:
    explicit KeyFocusFrame(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // The corner left to the number, in the frame's pixels: room for the
    // widest number a board shows, from the tile's left edge to its bottom
    // (a bordered tile draws its picture one pixel in).
    QSize numberCorner() const
    {
        const QFontMetricsF metrics(FrmMain::tileFont(), this);
        const double left = 1 + twips::toPixelsF(10);
        return QSize(int(std::ceil(left + metrics.horizontalAdvance(QStringLiteral(" 25")))) + 1,
                     int(std::ceil(metrics.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QSize corner = numberCorner();
        // The cell less the number's corner, shrunk by inset on every side.
        const auto outline = [&](int inset) {
            const int w = width(), h = height();
            const int cornerTop = h - corner.height(), cornerRight = corner.width();
            QPainterPath path;
            path.addPolygon(
                QPolygonF({QPointF(inset, inset), QPointF(w - inset, inset), QPointF(w - inset, h - inset),
                           QPointF(cornerRight + inset, h - inset), QPointF(cornerRight + inset, cornerTop - inset),
                           QPointF(inset, cornerTop - inset)}));
            path.closeSubpath();
            return path;
        };
        QPainter p(this);
        p.fillPath(outline(0) - outline(1), Qt::black);
        p.fillPath(outline(1) - outline(4), QColor(255, 200, 0));
        p.fillPath(outline(4) - outline(5), Qt::black);
    }
};

} // namespace

void FrmMain::PicObjects_Click(int index)
{
    const GameSession::Click click = session.click(index);
    if (click.kind == GameSession::Click::Kind::Swapped)
        showSwap(click.first, click.second, click.outcome, click.completed);
}

void FrmMain::showSwap(int first, int second, const MoveOutcome &outcome, const std::optional<GameState> &completed)
{
    emit swapping(first, second);
    if (outcome.tested)
        playGameSound(GameSound::Swap);
    // Only these two tiles moved; the game has locked and repainted
    // whichever of the two is home.
    PicObjects[first]->sync();
    PicObjects[second]->sync();
    if (!outcome.tested)
        return;
    // The win's own sound says it for the last tiles.
    if (!outcome.locked.empty() && !completed)
        playGameSound(GameSound::Lock);
    if (completed)
        ShowCompletion(*completed);
}

void FrmMain::ShowCompletion(const GameState &completed)
{
    // A new game may run while the completion window is open; the tiles'
    // numbers are put back as they were when it opened.
    const auto remembered = board.tagsAsWholeNumbers();
    playGameSound(GameSound::Win);

    // The clean picture: no borders, the tiles abut, no numbers.
    game.showSolved();
    ClearSurface();
    syncTiles();
    PaintBackground();

    // Modal with no owner. Its nested event loop keeps the timers of this
    // window running, so a new game may start before it returns; the tiles
    // outlive it, and the window is gone once it has closed.
    // The solved picture lies on other places than the cells: no frame.
    hideKeyFrame();

    // A game that counted is being counted in the records by now; the
    // window shows its line when the count lands.
    QPointer<FrmComplete> window = new FrmComplete(*this, completed, completed.counts ? keeper_->lastCount() : nullptr);
    frmComplete_ = window;
    window->exec();
    delete window.data();
    takeBackActivation();

    board.restoreTags(remembered);
}

void FrmMain::imgRandom_Click()
{
    // A game started on the picture in play: a paste still on its way
    // must not end it.
    ++*pictureRequest;
    playGameSound(GameSound::Shuffle);
    shuffledOnce_ = true;
    FormLoad();
    PaintBackground();
    // Each swap is a swap request, as the player's are.
    session.shuffle(*random_, [this](int first, int second) { showSwap(first, second, {}, std::nullopt); });
    NumberTiles();
    CenterBoard();
    syncTiles();
}

bool FrmMain::restore(const GameState &state, BoardBefore before)
{
    if (!state.isValid() || state.allHome() || state.picture != recordPicture())
        return false;
    // As a shuffle begins: the level's layout (Normal through Easy), then
    // the board laid out afresh from the source picture.
    ++*pictureRequest;
    shuffledOnce_ = true;
    if (before != BoardBefore::JustLaidOut || state.level != level()) {
        for (const GameLevel &level : GameLevels)
            if (level.level() == state.level)
                for (const ::Level step : level.layoutSteps())
                    setLevel(step);
        FormLoad();
        PaintBackground();
    }
    if (!session.restore(state))
        return false;
    CenterBoard();
    syncTiles();
    return true;
}

QByteArray FrmMain::recordPicture() const
{
    // The built-in picture is the only one not read from a file.
    if (SourcePictureOrigin.contentKey.valid())
        return SourcePictureOrigin.contentKey.get();
    return RecordPicture::BuiltIn.toByteArray();
}

void FrmMain::NumberTiles()
{
    game.numberTiles(tileFont());
}

// Arrows move the focus frame over the cells; Space or Enter there is a
// click on the tile standing in the framed cell.
void FrmMain::keyPressEvent(QKeyEvent *event)
{
    if (!keysPlay()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int across = 0;
    int down = 0;
    switch (event->key()) {
    case Qt::Key_Left: across = -1; break;
    case Qt::Key_Right: across = 1; break;
    case Qt::Key_Up: down = -1; break;
    case Qt::Key_Down: down = 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key is one click, as a held mouse button is.
        if (!event->isAutoRepeat() && keyFocusCell_ >= 0)
            pressFocusedCell();
        event->accept();
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    const int side = board.gridSide();
    if (side <= 0)
        return;
    if (keyFocusCell_ < 0) {
        // The first arrow shows the frame where reading starts.
        keyFocusCell_ = 0;
    } else {
        const int column = std::clamp(keyFocusCell_ % side + across, 0, side - 1);
        const int row = std::clamp(keyFocusCell_ / side + down, 0, side - 1);
        keyFocusCell_ = row * side + column;
    }
    placeKeyFrame();
    event->accept();
}

// Only the main window alone: with the preview, a dialog or the completion
// window open, the keys are theirs.
bool FrmMain::keysPlay() const
{
    if (unloading_ || !isActiveWindow())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.cbegin(), windows.cend(), [this](const QWidget *w) {
        return w != this && w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
    });
}

void FrmMain::pressFocusedCell()
{
    for (int i = 0; i <= board.lastTile && i < Board::TileCount; ++i) {
        const Tile &tile = board.tiles[i];
        if (tile.visible && qRound(board.cellOf(i)) == keyFocusCell_) {
            // Exactly a click: the game's selection turns a locked tile down.
            PicObjects_Click(i);
            return;
        }
    }
}

void FrmMain::placeKeyFrame()
{
    const TileWidget *onCell = nullptr;
    for (int i = 0; i <= board.lastTile && i < Board::TileCount; ++i)
        if (board.tiles[i].visible && qRound(board.cellOf(i)) == keyFocusCell_)
            onCell = PicObjects[i];
    if (!onCell) {
        hideKeyFrame();
        return;
    }
    if (!KeyFrame)
        KeyFrame = new KeyFocusFrame(PicObjectsBorder);
    // Every cell has the same size: the tile standing there gives its place.
    KeyFrame->setGeometry(onCell->geometry());
    KeyFrame->raise();
    KeyFrame->show();
}

void FrmMain::hideKeyFrame()
{
    keyFocusCell_ = -1;
    if (KeyFrame)
        KeyFrame->hide();
}

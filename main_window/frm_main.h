#pragma once

#include "board/board.h"
#include "board/game.h"
#include "board/random_source.h"
#include "pictures/board_picture.h"
#include "records/game_keeper.h"
#include "records/kept_game_file.h"
#include "windows/frm_complete.h"
#include "windows/frm_preview.h"
#include "windows/main_window_state.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <optional>

class QLabel;
class QScreen;
class QWindow;
class TileWidget;
class HitArea;

// The main window: covers the whole screen, renders the board and the game
// session that plays on it (MainWindowState), forwards the player's input
// to them, and carries the toolbar, the clock and the background.
class FrmMain : public QWidget, public MainWindowState {
    Q_OBJECT
public:
    static constexpr int BackColour = BoardBackColour;

    FrmMain();
    ~FrmMain() override;

    // The start-up sequence, ending with the window shown over the whole
    // screen.
    void startUp();
    // What shutdown writes: "LastImage" and the game in progress with its
    // seconds to the last, also for a process that ends without its window
    // being unloaded.
    void writeShutdownSettings();
    // A moment from now, keeps the board's picture for the next start
    // (KeepBoardPicture), should it still be the one in play.
    void keepPictureLater();
    // Keeps the game in progress for the next start and counts its wins.
    GameKeeper &keeper() { return *keeper_; }

    QWidget &mainWindow() override { return *this; }
    QByteArray recordPicture() const override;
    void setLevel(Level level) override;

    // --- game state (the windows' share is in MainWindowState) ---
    Game &game = session.rules(); // the rules, played on board
    QImage SourcePicture;         // the source picture
    using PictureOrigin = ::PictureOrigin;
    PictureOrigin SourcePictureOrigin;
    QTimer TimerHotKey; // key polling and the clock, 10 ms
    // Counts the commands a picture still being fetched or read beside the
    // window's thread gives way to (open, drop, paste, shuffle): it lands
    // only when nothing has counted since it was asked for. Shared with the
    // readers, which stop before writing a file nobody wants any more.
    const std::shared_ptr<std::atomic<quint64>> pictureRequest = std::make_shared<std::atomic<quint64>>(0);
    int picturesUnderWay = 0; // asked for and not landed yet

    // --- controls ---
    QWidget *PicObjectsBorder = nullptr;
    std::array<TileWidget *, Board::TileCount> PicObjects{};
    QLabel *lblStatus = nullptr;
    QLabel *lblTime = nullptr;
    QLabel *PicToolbarMenu = nullptr;
    QLabel *PicToolBar = nullptr;
    HitArea *imgOpen = nullptr;
    HitArea *imgRandom = nullptr;
    HitArea *ImgThumbToolBar = nullptr;
    HitArea *ImgSetting = nullptr;
    HitArea *imgAbout = nullptr;
    HitArea *imgClose = nullptr;
    QPixmap PicToolbarMenuNormal;
    QPixmap PicToolbarMenuHover;
    QImage PicBG; // the background texture

    // --- procedures other windows and tests call ---
    void FormLoad();
    void LayOutBoard() override; // the board layout
    void CenterBoard();
    void PaintBackground();
    // Shows a swap the session has made: the two tiles, their locks and
    // sounds, and the congratulation when it completed the board.
    void showSwap(int first, int second, const MoveOutcome &outcome, const std::optional<GameState> &completed);
    void ShowCompletion(const GameState &completed);

    // --- commands ---
    void imgRandom_Click(); // shuffle: a new game
    // Puts a game back as snapshot() gave it, on the picture in play at the
    // level it names; false, and nothing changed, for a state that is not
    // valid, is no game in progress, or was played on another picture. On a
    // board just laid out afresh for its picture, at the level the state
    // names, the layout a shuffle begins with is there already and is not
    // made again.
    enum class BoardBefore { AsItIs, JustLaidOut };
    bool restore(const GameState &state, BoardBefore before = BoardBefore::AsItIs);
    void imgOpen_Click();         // open a picture, re-centre, repaint
    void ImgThumbToolBar_Click(); // show or close the preview
    void ImgSetting_Click();
    void imgAbout_Click();
    void imgClose_Click();
    void ShowSettings(); // Ctrl+P: settings without hiding the strip
    void PastePicture(); // Ctrl+V: the clipboard's picture, re-centre, repaint
    void PicObjects_Click(int index);
    void TimerHotKey_Timer();

    // The preview window, loaded hidden on first reference.
    FrmPreview *Preview();
    bool isPreviewLoaded() const { return !frmPreview_.isNull(); }
    void UnloadPreview();
    // The completion window while it is open.
    FrmComplete *completeWindow() const { return frmComplete_; }

    // Play by keyboard: the cell the arrow keys have framed, or -1 while the
    // frame is hidden (until an arrow is pressed after each layout), and the
    // frame itself once it has been shown.
    int keyFocusCell() const { return keyFocusCell_; }
    QWidget *KeyFrame = nullptr;

    // The random source of the shuffle (tests script it).
    void setRandomSource(std::unique_ptr<RandomSource> source);

    // The window's persistent drawing surface (the background).
    const QImage &surface() const { return surface_; }
    void ClearSurface();

    // Geometry in twips.
    double screenWidthTwips() const;
    double screenHeightTwips() const;
    double scaleHeightTwips() const; // the window's inner height
    double scaleWidthTwips() const;
    QRectF containerTwips() const { return container_; }

    // Renders the board model into the tile widgets.
    void syncTiles();

    // The tile font: "Tahoma" 1.5 pt bold.
    static QFont tileFont();

signals:
    // Another level was set in play and the board laid out for it.
    void levelChanged();
    // The swap of two tiles begins.
    void swapping(int first, int second);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void NumberTiles();
    void FixPlacedTiles(int first, int second);
    void setupToolbar();
    void showToolbar();
    void hideToolbar();
    void Form_Unload();
    void placeContainer();
    void placeClock();
    void fitSurfaceToWindow();
    // The board follows the screen the window is on (frm_main_board.cpp).
    void watchScreen();
    void followScreen();
    bool keysPlay() const;
    void placeKeyFrame();
    void hideKeyFrame();
    void pressFocusedCell();

    std::unique_ptr<RandomSource> random_;
    std::unique_ptr<GameKeeper> keeper_;
    // What the start reads beside the window thread while the window is
    // built: the game the last run left unfinished (if this copy holds its
    // file), and the picture to reopen, its own or else the last picture
    // when the settings ask for it (frm_main.cpp).
    struct StartRead;
    struct Reopening;
    QString lastImage_;
    std::shared_ptr<Reopening> reopening_;
    // What shutdown stores as "LastImage" while no picture file is in use:
    // the last picture while its reading has neither failed nor been
    // replaced, so a slow mount does not make the game forget it.
    QString keptLastImage_;
    bool shuffledOnce_ = false;
    void takeLateReopening();
    void landStartRead(StartRead read, bool pictureInPlay);
    void showReopenedPicture(StartRead &read, bool layOut);
    void workOutReopenedKeyLater();
    void stopListeningForReopening();
    QPointer<FrmPreview> frmPreview_;
    QPointer<FrmComplete> frmComplete_;
    QImage surface_;
    QRectF container_; // twips
    // What the board was last fitted and centred for: the window's inner
    // height, the screen's size (twips) and its density. Set once start-up
    // has laid the board out; until then there is nothing to follow.
    struct ScreenFit {
        double windowHeight = 0;
        double screenWidth = 0;
        double screenHeight = 0;
        qreal density = 0;
        bool operator==(const ScreenFit &) const = default;
    };
    std::optional<ScreenFit> followed_;
    QPointer<QWindow> watchedWindow_;
    QPointer<QScreen> watchedScreen_;
    bool unloading_ = false;
    bool abovePanels_ = false;
    void takeBackActivation();
    // The window managers that hand the focus back after a dialog do so
    // within a few tens of milliseconds; this leaves them ample time.
    static constexpr int ReclaimKeyboardDelayMs = 250;
    // Hot keys (frm_main_toolbar.cpp): which commands fired for the press
    // still held, and which modal windows are open from the toolbar or keys.
    void runDeferredCommands(const QList<void (FrmMain::*)()> &commands);
    std::array<bool, 7> hotKeyHeld_{};
    bool settingsShown_ = false;
    bool aboutShown_ = false;
    bool openDialogShown_ = false;
    int clockSecond_ = -1; // the second lblTime shows
    int keyFocusCell_ = -1;
    // The key poll sleeps while no key is down and wakes at a press; the
    // clock turns once at each turn of the second.
    void turnClock();
    void wakeHotKeys();
    void armClock();
    bool hotKeysAsleep_ = false;
    QTimer clockTimer_;
};

// The application-wide set-up shared by the game and the tests: the
// built-in resources, and the shipped font standing in for "Tahoma".
void InitTilvaneResources();

#include "main_window/frm_main.h"

#include "board/level.h"
#include "board/twips.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "memory/large_pages.h"
#include "pictures/picture_file.h"
#include "pictures/picture_read_ahead.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "ui/background.h"
#include "ui/builtin_pictures.h"
#include "ui/fonts.h"
#include "windows/frm_complete.h"
#include "windows/frm_preview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QWindow>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

// What the start read beside the window's thread.
struct FrmMain::StartRead {
    KeptGameClaim::Found found; // the claim on the kept game's file, and the game in it
    QString path;               // the picture read: the kept game's, or the last picture
    std::optional<BoardPictureRead> picture;
};

// The start's reading, shared by the window and the thread that reads. The
// window does not wait for it: a reading that lands after start-up is
// handed to the listener, while there is one.
struct FrmMain::Reopening {
    std::mutex mutex;
    std::optional<StartRead> read;
    FrmMain *listener = nullptr;
};

namespace {
// How long the shown window leaves its board out while the last picture is
// still being read: a picture on a mount that answers slowly, or never,
// gives way to the built-in one after this.
constexpr std::chrono::milliseconds ReopenWait{200};
// The reopened picture's content key is worked out this long after it is
// taken, once the window has been drawn: until a game is won nobody needs
// it, and a start that digests a large photograph beside its first frame
// shows that frame later.
constexpr std::chrono::milliseconds ReopenedKeyDelay{1000};
} // namespace

// A surface of the given size in device pixels, all in the back colour.
static QImage blankSurface(QSize size, qreal ratio)
{
    QImage surface = LargePageImage(size, QImage::Format_RGB32);
    if (surface.isNull())
        return surface;
    surface.setDevicePixelRatio(ratio);
    surface.fill(QColor(QRgb(FrmMain::BackColour)));
    return surface;
}

static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

void InitTilvaneResources()
{
    initAssets();
    ShippedFontFamilies();
}

FrmMain::FrmMain() : QWidget(nullptr)
{
    initAssets();
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Where the desktop starts its windows; should the window manager put
    // the game on another screen, the board follows it there.
    setGeometry(platform().screenGeometry(nullptr));
    const qreal ratio = devicePixelRatioF();

    // The built-in pictures and the cleared surface need only the screen, so
    // they are made on other threads while the fonts load and the widgets
    // are built: a start that much shorter.
    auto pictures = std::async(std::launch::async, [ratio] {
        return std::pair(BuiltInImage(QStringLiteral("photo.jpg"), ratio),
                         BuiltInImage(QStringLiteral("background.jpg"), ratio));
    });
    auto clearedSurface =
        std::async(std::launch::async, [size = size() * ratio, ratio] { return blankSurface(size, ratio); });
    // So are the game the last run left unfinished and the picture to reopen
    // with it (or without it the last picture, when the settings ask for
    // it): a photograph takes longer to decode than the rest of the start
    // together, and the kept game's file may lie on a mount that answers
    // late. The program may have begun reading both before there was a
    // window.
    {
        using namespace SettingKey;
        std::shared_ptr<PictureReadAhead> readAhead = PictureReadAhead::take();
        std::shared_ptr<KeptGameClaim> claim = TakeStartClaim();
        if (!claim)
            claim = std::make_shared<KeptGameClaim>(KeptGameFilePath());
        keeper_ = std::make_unique<GameKeeper>(session, claim, [this] { return picturePath; });
        if (ReadSetting(QString::fromLatin1(OpenLastImage)) == QLatin1String("1"))
            lastImage_ = ReadSetting(QString::fromLatin1(LastImage));
        const BoardFit fit{scaleHeightTwips(), screenWidthTwips(), ratio};
        reopening_ = std::make_shared<Reopening>();
        platform().runBeside([fit, lastImage = lastImage_, claim, state = reopening_, readAhead] {
            StartRead read;
            read.found = claim->settle();
            // A game in progress comes back on its own picture, a file or
            // the built-in one, whatever the settings say to reopen.
            const std::optional<KeptGame> &kept = read.found.game;
            const bool resuming = kept && !kept->state.allHome();
            read.path = resuming ? kept->picturePath : lastImage;
            if (!read.path.isEmpty()) {
                std::optional<QByteArray> bytes = readAhead ? readAhead->bytesFor(read.path) : std::nullopt;
                // The board's picture of the same bytes may have been kept
                // by an earlier start; it is read in a fraction of the time.
                std::optional<BoardPictureRead> keptPicture =
                    bytes ? ReadKeptBoardPictureFor(fit, *bytes) : std::nullopt;
                read.picture = keptPicture
                                   ? std::move(*keptPicture)
                                   : ReadBoardPictureFor(fit, read.path, ContentKeyStart::KeyLater, std::move(bytes));
                // The kept game is put back only on the same bytes: their
                // key is worked out here, not on the window's thread.
                if (resuming && !read.picture->picture.isNull() && read.picture->origin.contentKey.valid())
                    read.picture->origin.contentKey.wait();
            }
            const std::lock_guard lock(state->mutex);
            state->read = std::move(read);
            // Posted under the lock: the window stops listening under it
            // too, before it goes.
            if (FrmMain *listener = state->listener)
                QMetaObject::invokeMethod(
                    listener, [listener] { listener->takeLateReopening(); }, Qt::QueuedConnection);
        });
    }

    ShippedFontFamilies();
    setFont(TahomaFont(8.25));
    QIcon icon;
    // The window's own sizes; the larger drawings are for the desktop's
    // launcher, which takes them from the icon theme.
    for (int size : {16, 32, 48})
        icon.addPixmap(BuiltInPixmap(QStringLiteral("icon-%1.png").arg(size), 1));
    setWindowIcon(icon);

    board.setDevicePixelRatio(ratio);
    random_ = std::make_unique<SystemRandomSource>();

    PicObjectsBorder = new QWidget(this);
    PicObjectsBorder->setAutoFillBackground(true);
    QPalette palette = PicObjectsBorder->palette();
    palette.setColor(QPalette::Window, QColor(QRgb(BackColour)));
    PicObjectsBorder->setPalette(palette);
    PicObjectsBorder->setMouseTracking(true);
    PicObjectsBorder->installEventFilter(this);
    container_ = QRectF(120, 1680, 5535, 5535);
    placeContainer();
    for (int i = 0; i < Board::TileCount; ++i) {
        auto *tile = new TileWidget(board.tiles[i], PicObjectsBorder);
        connect(tile, &TileWidget::clicked, this, &FrmMain::PicObjects_Click);
        connect(tile, &TileWidget::pointerMoved, this, [this] { hideToolbar(); });
        PicObjects[i] = tile;
    }

    lblStatus = new QLabel(this);
    lblStatus->hide();
    lblTime = new QLabel(this);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTime->setAttribute(Qt::WA_TranslucentBackground);
    lblTime->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128); background: transparent;"));
    lblTime->resize(twips::toPixels(3255), twips::toPixels(255));

    session.setPictureKey([this] { return recordPicture(); });
    TimerHotKey.setInterval(10);
    connect(&TimerHotKey, &QTimer::timeout, this, &FrmMain::TimerHotKey_Timer);
    // Fires just after each turn of the second, so the clock turns with it
    // and nothing runs between.
    clockTimer_.setSingleShot(true);
    clockTimer_.setTimerType(Qt::PreciseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, [this] {
        if (unloading_)
            return;
        turnClock();
        armClock();
    });

    setupToolbar();
    std::tie(SourcePicture, PicBG) = pictures.get();
    surface_ = clearedSurface.get();
    update();
    syncTiles();
}

FrmMain::~FrmMain()
{
    stopListeningForReopening();
    if (frmPreview_)
        delete frmPreview_.data();
}

// The built-in picture stands in; the player is told why theirs does not.
static void tellReopeningFailed(const QString &path, const QString &why)
{
    platform().showNotice(
        {QCoreApplication::translate("Startup", "The picture of the last game, \"%1\", could not be opened again: %2.")
             .arg(QDir::toNativeSeparators(path), why)});
}

void FrmMain::startUp()
{
    using namespace SettingKey;
    FormLoad();

    // The start's reading has been going on since the window was made.
    // Start-up does not wait for it: the window shows at once, its board left
    // out until the picture lands, for a moment at most; past that the board
    // shows the built-in picture, and the picture read takes its place when
    // it lands (a last picture only before the first shuffle). (A large
    // photograph takes longer to decode than the rest of the start together;
    // a window held back for it shows later, and a built-in board shown
    // meanwhile only to be replaced delays the picture further.)
    std::optional<StartRead> landed;
    {
        const std::lock_guard lock(reopening_->mutex);
        if (reopening_->read)
            landed = std::move(reopening_->read);
        else
            reopening_->listener = this;
    }
    if (landed) {
        reopening_.reset();
    } else {
        keptLastImage_ = lastImage_;
        PicObjectsBorder->hide();
        QTimer::singleShot(ReopenWait, this, [this] { PicObjectsBorder->show(); });
    }
    // A picture already read goes in before the layout, which it then
    // shares.
    const bool pictureInPlay = landed && landed->picture && !landed->picture->picture.isNull();
    if (pictureInPlay)
        showReopenedPicture(*landed, false);

    // The level in play.
    const QString stored = ReadSetting(QString::fromLatin1(SettingKey::Level));
    const GameLevel *level = stored.isEmpty() ? &EasyLevel : LevelNamed(stored);
    if (level) {
        const std::vector<::Level> steps = level->layoutSteps();
        for (size_t i = 0; i < steps.size(); ++i) {
            if (i > 0) {
                ClearSurface();
                repaint();
            }
            setLevel(steps[i]);
        }
    }

    board.assignPicture(SourcePicture);
    LayOutBoard();

    if (ReadSetting(QString::fromLatin1(Installed)) != QLatin1String("1")) {
        WriteSetting(QString::fromLatin1(Installed), QStringLiteral("1"));
        WriteSetting(QString::fromLatin1(Trans), QStringLiteral("0"));
        WriteSetting(QString::fromLatin1(TransValue), QStringLiteral("255"));
        WriteSetting(QString::fromLatin1(PlaySound), QStringLiteral("1"));
    }

    CenterBoard();
    // From here on, until the start's reading lands, a layout (another
    // level or picture) or a shuffle gives up the game the last run left.
    session.awaitKeptGame();
    if (landed)
        landStartRead(std::move(*landed), pictureInPlay);
    TimerHotKey.start();
    platform().addKeyPoller(this, {Platform::KeyControl, Platform::KeyQ, Platform::KeyF1, Platform::KeyR,
                                   Platform::KeyO, Platform::KeyP, Platform::KeyS, Platform::KeyV});
    platform().watchKeyActivity(this, [this] { wakeHotKeys(); });
    // A press the poll came too late for is polled before its release
    // lands, so a busy moment does not swallow a shortcut. A poll stopped
    // from outside stays stopped.
    platform().watchOverdueKeys(this, [this] {
        if (TimerHotKey.isActive() || hotKeysAsleep_)
            TimerHotKey_Timer();
    });
    armClock();
    // Full screen, not merely maximised: a maximised window stops at the
    // desktop's panels, while the window managers put a full-screen one
    // above them, at 0, 0, over the whole screen.
    // From now on the board follows the window's screen and size, starting
    // with the size the window manager gives the window it shows.
    followed_ = ScreenFit{scaleHeightTwips(), screenWidthTwips(), screenHeightTwips(), devicePixelRatioF()};
    setWindowState(windowState() | Qt::WindowFullScreen);
    show();
    windowHandle()->installEventFilter(this);
    watchScreen();
    // While the focus is in the game, be it in this window or in one of its
    // own, the game stays above the desktop's panels: xfwm4 moves a
    // full-screen window back below them as soon as the focus leaves it,
    // even for a window of its own. Once another program has the focus the
    // game goes back to where the window manager stacks it. Coming back to
    // this window from one of its own, the request is made again: xfwm4 may
    // have taken the game out of its place meanwhile.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        const bool above = focus != nullptr && !unloading_;
        if (above != abovePanels_ || (above && focus == windowHandle())) {
            abovePanels_ = above;
            platform().keepAbovePanels(this, above);
        }
    });
    // Without a window manager nothing activates a new window; ask for it,
    // so the first activation paints the background everywhere.
    activateWindow();
}

void FrmMain::FormLoad()
{
    const QString version = QString::fromLatin1(VersionText);
    setWindowTitle(QStringLiteral("Tilvane ") + version);
    lblStatus->setText(QStringLiteral("Tilvane: a picture puzzle"));
    lblStatus->resize(twips::toPixels(5295), twips::toPixels(255));
    lblStatus->move(lblStatus->x(), twips::toPixels(screenHeightTwips() - 300));
    placeClock();

    // The maker's page opens once for every version. It opens only once the
    // version is recorded on disk: a store that cannot be written would
    // otherwise bring the page up at every start. Of copies started
    // together, only the one that records it first opens it.
    if (ReadSetting(version) != QLatin1String("1") && ClaimSetting(version, QStringLiteral("1")))
        OpenLink(MakerPageAddress);

    board.assignPicture(SourcePicture);
    CenterBoard();
    LayOutBoard();
}

void FrmMain::PaintBackground()
{
    if (PicBG.isNull())
        return;
    const double textureWidth = twips::fromPixels(PicBG.width() / PicBG.devicePixelRatio());
    const double textureHeight = twips::fromPixels(PicBG.height() / PicBG.devicePixelRatio());
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QPoint &place : BackgroundTilePlaces(scaleWidthTwips(), scaleHeightTwips(), textureWidth, textureHeight))
        p.drawImage(QPointF(twips::toPixelsF(place.x()), twips::toPixelsF(place.y())), PicBG);
    p.end();
    update();
}

void FrmMain::ClearSurface()
{
    surface_.fill(QColor(QRgb(BackColour)));
    update();
}

// The clock sits in the window's bottom-right corner, 145 twips in from its
// right edge. The window covers the screen, so these are the screen's edges;
// should a window manager give the window less, the clock stays in sight.
void FrmMain::placeClock()
{
    lblTime->move(twips::toPixels(scaleWidthTwips() - 3400), twips::toPixels(scaleHeightTwips() - 300));
}

double FrmMain::screenWidthTwips() const
{
    return twips::fromPixels(platform().screenGeometry(this).width());
}

double FrmMain::screenHeightTwips() const
{
    return twips::fromPixels(platform().screenGeometry(this).height());
}

double FrmMain::scaleHeightTwips() const
{
    return twips::fromPixels(height());
}

double FrmMain::scaleWidthTwips() const
{
    return twips::fromPixels(width());
}

QFont FrmMain::tileFont()
{
    return TahomaFont(1.5, true);
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void FrmMain::Form_Unload()
{
    if (unloading_)
        return;
    unloading_ = true;
    stopListeningForReopening();
    TimerHotKey.stop();
    writeShutdownSettings();
    if (frmComplete_)
        frmComplete_->close();
    if (frmPreview_)
        frmPreview_->close();
    FlushSettings();
    platform().endProcess();
}

void FrmMain::writeShutdownSettings()
{
    // A last picture still on its way (a slow mount), or one that came too
    // late to be shown, is kept for the next start.
    const QString inUse = picturePath;
    WriteSetting(QString::fromLatin1(SettingKey::LastImage), inUse.isEmpty() ? keptLastImage_ : inUse);
    // The game in progress with its seconds to the last, written before
    // the process ends (for a moment at most: a mount that does not answer
    // keeps the state of the last swap).
    keeper_->finish(std::chrono::seconds(1));
}

void FrmMain::stopListeningForReopening()
{
    if (!reopening_)
        return;
    {
        const std::lock_guard lock(reopening_->mutex);
        reopening_->listener = nullptr;
    }
    reopening_.reset();
}

// The start's reading landed after start-up, which does not wait for it.
void FrmMain::takeLateReopening()
{
    if (!reopening_)
        return;
    std::optional<StartRead> read;
    {
        const std::lock_guard lock(reopening_->mutex);
        read = std::move(reopening_->read);
        reopening_->listener = nullptr;
    }
    reopening_.reset();
    PicObjectsBorder->show();
    if (read)
        landStartRead(std::move(*read), false);
}

// What the start read, on the window's thread: the game the last run left
// comes back on the same bytes it was played on, or is dropped with a word
// to the player; without one, the last picture takes the built-in one's
// place, unless a game has begun or another picture is in use by now (then
// it is dropped without a word, and shutdown still stores it, since nothing
// but its mount's slowness kept it off the board).
void FrmMain::landStartRead(StartRead read, bool pictureInPlay)
{
    std::optional<KeptGame> kept = keeper_->takeFound(read.found);
    // Whatever is put on the board from here on is part of the start.
    const bool wanted = session.takeAwaitedGame();
    const bool pictureRead = read.picture && !read.picture->picture.isNull();
    if (read.picture && !pictureRead && read.path == lastImage_)
        keptLastImage_.clear(); // a picture that cannot be read is forgotten
    if (!kept) {
        if (read.path.isEmpty())
            return;
        if (!pictureRead)
            tellReopeningFailed(read.path, read.picture->why);
        else if (!pictureInPlay && !unloading_ && !shuffledOnce_ && picturePath.isEmpty())
            showReopenedPicture(read, true);
        return;
    }
    // The player has moved on before the kept game came: the game they play
    // now is the one kept.
    if (!wanted || unloading_)
        return;
    if (pictureRead && !pictureInPlay)
        showReopenedPicture(read, true);
    // Just laid out for the picture in play and centred, by the start or
    // just now.
    if (kept->picturePath == picturePath && restore(kept->state, BoardBefore::JustLaidOut))
        return;
    session.dropKeptGame();
    platform().showNotice(
        {QCoreApplication::translate("KeptGame", "The game left unfinished could not be continued: its picture "
                                                 "\"%1\" is gone or has changed.")
             .arg(kept->picturePath.isEmpty() ? QCoreApplication::translate("KeptGame", "built-in")
                                              : QDir::toNativeSeparators(kept->picturePath))});
}

// The picture the start read takes the place of the one in play; laid out
// at once unless the start's own layout is still to come.
void FrmMain::showReopenedPicture(StartRead &read, bool layOut)
{
    SourcePicture = read.picture->picture;
    SourcePictureOrigin = std::move(read.picture->origin);
    workOutReopenedKeyLater();
    board.assignPicture(SourcePicture);
    picturePath = read.path;
    if (!layOut) {
        CenterBoard();
        return;
    }
    if (isPreviewLoaded()) {
        UnloadPreview();
        previewShown = false;
        Preview()->LoadImage();
    }
    LayOutBoard();
    CenterBoard();
    PaintBackground();
}

void FrmMain::workOutReopenedKeyLater()
{
    QTimer::singleShot(ReopenedKeyDelay, this, [key = SourcePictureOrigin.contentKey] { WorkOutContentKey(key); });
    keepPictureLater();
}

void FrmMain::keepPictureLater()
{
    // Once the start or the opening is over: what is kept is for the next
    // start, and making it takes the processor for a moment.
    QTimer::singleShot(ReopenedKeyDelay, this, [this] { KeepBoardPicture(*this); });
}

void FrmMain::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), surface_);
}

// The persistent surface follows the window and keeps what it holds.
void FrmMain::fitSurfaceToWindow()
{
    const qreal ratio = devicePixelRatioF();
    if (surface_.size() != size() * ratio || surface_.devicePixelRatio() != ratio) {
        QImage resized = blankSurface(size() * ratio, ratio);
        QPainter p(&resized);
        p.drawImage(QPointF(0, 0), surface_);
        p.end();
        surface_ = resized;
    }
}

void FrmMain::resizeEvent(QResizeEvent *event)
{
    fitSurfaceToWindow();
    QWidget::resizeEvent(event);
    if (!lblTime)
        return;
    // The window system may give the shown window another size than asked
    // for: the clock follows the window, and a strip it gained gets the
    // background at once instead of staying flat grey.
    placeClock();
    PaintBackground();
    followScreen();
}

namespace {
// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return QString();
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
} // namespace

void FrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// A picture file dropped on the window opens as if chosen in the open
// dialog, with the open button's re-centring and repaint.
void FrmMain::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenImageFile(*this, path);
    CenterBoard();
    PaintBackground();
}

void FrmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        PaintBackground();
    QWidget::changeEvent(event);
}

void FrmMain::mouseMoveEvent(QMouseEvent *event)
{
    hideToolbar();
    QWidget::mouseMoveEvent(event);
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere on the game while the preview (or another window of
    // the game standing over it) has the keyboard gives the board the
    // keyboard, whatever took the press.
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
        const QWindow *focus = QGuiApplication::focusWindow();
        if (focus && focus != windowHandle() && focus->transientParent() == windowHandle())
            platform().activateOnPress(this, static_cast<QMouseEvent *>(event)->timestamp());
    }
    if (watched == PicObjectsBorder && event->type() == QEvent::MouseMove)
        hideToolbar();
    return QWidget::eventFilter(watched, event);
}

void FrmMain::setRandomSource(std::unique_ptr<RandomSource> source)
{
    random_ = std::move(source);
}

FrmPreview *FrmMain::Preview()
{
    if (!frmPreview_)
        frmPreview_ = new FrmPreview(*this);
    return frmPreview_;
}

void FrmMain::UnloadPreview()
{
    if (frmPreview_)
        delete frmPreview_.data();
}

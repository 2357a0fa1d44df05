#include "windows/frm_preview.h"

#include "board/twips.h"
#include "platform/platform.h"
#include "settings/setting_text.h"
#include "settings/settings_store.h"
#include "window_effects/window_effects.h"
#include "windows/main_window_state.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The opacity the preview takes when it loads with transparency on; every
// activation then applies the stored value.
constexpr qint16 LoadOpacity = 230;

// Far beyond any screen, yet safely inside int: a stored place edited by
// hand to an absurd number still converts to a defined position.
constexpr double PlaceLimitPixels = 10'000'000;

// How long the window must stand still during a drag before its place is
// stored: one write per pause, not one per step of the move.
constexpr int PlaceSettleMs = 250;

int placeInPixels(float placeTwips)
{
    return int(std::lround(std::clamp(twips::toPixelsF(placeTwips), -PlaceLimitPixels, PlaceLimitPixels)));
}

QString placeText(int pixels)
{
    return QString::number(qint64(pixels) * twips::PerPixel);
}

// Leaves a setting alone when it already holds the text. The store ends up
// the same, but a pointer resting over the picture no longer rewrites the
// settings file at every movement event.
void writeChanged(const char *key, const QString &text)
{
    const QString name = QString::fromLatin1(key);
    if (ReadSetting(name) != text)
        WriteSetting(name, text);
}

} // namespace

ThumbImage::ThumbImage(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ThumbImage::setPicture(const QImage &picture)
{
    // Stretching starts from a copy no larger than the screen: a photograph
    // of many megapixels would otherwise be rescaled in full at every
    // resize of the window, and nothing larger than the screen can show.
    const QSize bounds = platform().screenGeometry(this).size() * devicePixelRatioF();
    if (picture.cacheKey() == sourceKey_ && bounds == sourceBounds_ && !picture_.isNull())
        return;
    sourceKey_ = picture.cacheKey();
    sourceBounds_ = bounds;
    const QSize reduced(std::min(picture.width(), std::max(1, bounds.width())),
                        std::min(picture.height(), std::max(1, bounds.height())));
    picture_ =
        reduced == picture.size() ? picture : picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    stretched_ = QPixmap();
    update();
}

void ThumbImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (picture_.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize target = size() * ratio;
    if (stretched_.size() != target && !target.isEmpty()) {
        stretched_ = QPixmap::fromImage(picture_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        stretched_.setDevicePixelRatio(ratio);
    }
    p.drawPixmap(0, 0, stretched_);
}

void ThumbImage::mousePressEvent(QMouseEvent *event)
{
    emit pressed();
    event->accept();
}

void ThumbImage::mouseMoveEvent(QMouseEvent *event)
{
    emit pointerMoved(event->buttons());
    event->accept();
}

void ThumbImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click is a left-button gesture; other buttons only press.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    else
        emit pressed();
    event->accept();
}

FrmPreview::FrmPreview(MainWindowState &main)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
    platform().setCaptionButtons(this, Platform::CaptionButtons::CloseOnly);

    ImgThumb = new ThumbImage(this);
    ImgThumb->move(0, 0);
    ImgThumb->setToolTip(QStringLiteral("Double Click to Close"));
    connect(ImgThumb, &ThumbImage::pressed, this, &FrmPreview::ImgThumb_MouseDown);
    connect(ImgThumb, &ThumbImage::pointerMoved, this, &FrmPreview::ImgThumb_MouseMove);
    connect(ImgThumb, &ThumbImage::doubleClicked, this, &QWidget::close);
    placeSettled_.setSingleShot(true);
    placeSettled_.setInterval(PlaceSettleMs);
    connect(&placeSettled_, &QTimer::timeout, this, &FrmPreview::storePlace);

    LoadImage();
    // At first showing the opacity is the preview's own, not "TransValue".
    ApplyStoredTransparency(this, UnreadableTransparency::SkipFailingStep, LoadOpacity);
    restoreStoredPlace();
}

FrmPreview::~FrmPreview()
{
    storePendingPlace();
}

void FrmPreview::LoadImage()
{
    SetTopMost(this);
    const float thumbWidth = main_.board.picMainWidth() / 3.0f;
    const float thumbHeight = main_.board.picMainHeight() / 3.0f;
    ImgThumb->setPicture(main_.board.picMainPicture());
    ImgThumb->resize(twips::toPixels(thumbWidth), twips::toPixels(thumbHeight));

    // Both edges come from the picture at once: setting the height first
    // would let the resize step hand the picture the window's old width.
    // The size asked for is the outer one, frame and caption included; Qt
    // sizes the inner area, so the frame is taken off. It is known once the
    // window system has framed the window (zero before the first show, and
    // without a frame offscreen); the activation that follows every show
    // runs this again with the real frame.
    const QSize outer(ImgThumb->width(), ImgThumb->height());
    resize((outer - systemFrameSize()).expandedTo(QSize(1, 1)));
}

bool FrmPreview::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(event);
}

void FrmPreview::showEvent(QShowEvent *event)
{
    StackOverMainWindow(*this, main_);
    // A shown preview becomes the active window, also where no window
    // manager hands out activation (the activation steps depend on it).
    QWidget::showEvent(event);
    activateWindow();
}

void FrmPreview::Form_Activate()
{
    LoadImage();
    ApplyStoredTransparency(this, UnreadableTransparency::SkipFailingStep);
    restoreStoredPlace();
}

void FrmPreview::restoreStoredPlace()
{
    float top = 0;
    const bool hasTop = SettingToSingle(ReadSetting(QString::fromLatin1(SettingKey::Top)), &top);
    if (hasTop)
        move(x(), placeInPixels(top));
    float left = 0;
    const bool hasLeft = SettingToSingle(ReadSetting(QString::fromLatin1(SettingKey::Left)), &left);
    if (hasLeft)
        move(placeInPixels(left), y());
    // With no place of its own yet, window managers put it over the
    // toolbar's button or over the board's middle, where it is in the
    // player's way: the top-right corner of the game's screen is free of
    // both. Once the player moves it, its stored place rules.
    if (!hasTop && !hasLeft) {
        const QRect screen = platform().screenGeometry(&main_.mainWindow());
        const QMargins frame = platform().frameMargins(this);
        move(screen.right() + 1 - (width() + frame.left() + frame.right()), screen.top());
    }
}

void FrmPreview::followScreen()
{
    LoadImage();
    const QRect screen = platform().screenGeometry(&main_.mainWindow());
    const QMargins frame = platform().frameMargins(this);
    const QSize outer(width() + frame.left() + frame.right(), height() + frame.top() + frame.bottom());
    const int left = std::clamp(x(), screen.left(), std::max(screen.left(), screen.right() + 1 - outer.width()));
    const int top = std::clamp(y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - outer.height()));
    if (QPoint(left, top) != pos()) {
        move(left, top);
        storePlace();
    }
}

// The frame and caption as the window system reports them. A window
// manager may draw a shadow around its frame, which Qt counts as frame too;
// the picture must not shrink by it.
QSize FrmPreview::systemFrameSize()
{
    const QMargins frame = platform().frameMargins(this);
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void FrmPreview::storePlace()
{
    placeSettled_.stop();
    // Where the window system keeps window places to itself, the position
    // Qt reports is made up: storing it would only move the window there
    // later on a desktop that does report places.
    if (!platform().reportsWindowPosition())
        return;
    writeChanged(SettingKey::Top, placeText(y()));
    writeChanged(SettingKey::Left, placeText(x()));
}

void FrmPreview::storePendingPlace()
{
    if (placeSettled_.isActive())
        storePlace();
}

void FrmPreview::resizeEvent(QResizeEvent *event)
{
    // The picture covers the outer size: the frame and caption cut it off
    // at the right and the bottom.
    const QSize outer = size() + systemFrameSize();
    ImgThumb->resize(ImgThumb->width(), outer.height());
    ImgThumb->resize(outer.width(), ImgThumb->height());
    QWidget::resizeEvent(event);
}

void FrmPreview::moveEvent(QMoveEvent *event)
{
    // The window system's move returns at once and the drag goes on without
    // pointer events over the picture; keep the store in step with it.
    if (dragging_)
        placeSettled_.start();
    QWidget::moveEvent(event);
}

void FrmPreview::closeEvent(QCloseEvent *event)
{
    storePendingPlace();
    main_.previewShown = false;
    event->accept();
}

void FrmPreview::ImgThumb_MouseDown()
{
    dragging_ = false;
    setCursor(Qt::SizeAllCursor);
}

void FrmPreview::ImgThumb_MouseMove(Qt::MouseButtons buttons)
{
    if (buttons != Qt::LeftButton) {
        dragging_ = false;
    } else if (!dragging_) {
        // One move per press: the window system takes the pointer until the
        // button goes up, and movements that reach the window before it has
        // taken over must not ask for a second move on top of the first.
        dragging_ = true;
        platform().startSystemMove(this);
    }
    storePlace();
    if (cursor().shape() != Qt::ArrowCursor)
        unsetCursor();
}

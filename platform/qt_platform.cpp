#include "platform/qt_platform.h"

#include "platform/native/native_key_state.h"
#include "platform/native/x11_clipboard.h"
#include "platform/native/x11_window.h"
#include "platform/session.h"
#include "platform/system/notice.h"
#include "platform/translations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
const char *const ExStyleProperty = "tilvane_exstyle";
const char *const CaptionProperty = "tilvane_caption_buttons";
} // namespace

// Sends a window's caption functions just before the window system first
// sees the window (window managers read them when the window is mapped),
// and undoes a minimising that slipped through: a window manager that
// ignores the hints may iconify a modal window and its owner with it,
// leaving nothing on screen to come back to.
class QtPlatform::CaptionHints : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        if (!window || !window->property(CaptionProperty).isValid())
            return false;
        if (event->type() == QEvent::Show)
            send(window);
        else if (event->type() == QEvent::WindowStateChange && window->isMinimized())
            QMetaObject::invokeMethod(
                window, [window] { restore(window); }, Qt::QueuedConnection);
        return false;
    }

private:
    static void send(QWidget *window)
    {
        x11::Functions functions;
        functions.close = window->property(CaptionProperty).toInt() == int(CaptionButtons::CloseOnly);
        functions.resize = window->minimumSize() != window->maximumSize();
        x11::setMotifHints(window->windowHandle(), functions);
    }

    static void restore(QWidget *window)
    {
        if (QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
            owner && owner->isMinimized()) {
            owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
            owner->show();
        }
        if (window->isMinimized()) {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
        }
        window->activateWindow();
    }
};

namespace {

const char *const NoticeProperty = "tilvane_notice";

// The window a notice belongs to. A window manager keeps a window it owns
// above it, while one without an owner goes under the full-screen game and
// stays there. The full-screen game outlives every other window, so it owns
// the notice whenever it shows; else the window the player is in, or any of
// the game's windows on screen. Null while none shows yet.
QWidget *noticeOwner()
{
    QWidget *shown = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->property(NoticeProperty).isValid() || window->windowType() == Qt::ToolTip
            || window->windowType() == Qt::Popup)
            continue;
        if (window->isFullScreen())
            return window;
        if (!shown)
            shown = window;
    }
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return shown;
}

// A notice raised while the game is starting waits for its first window:
// checked this often, and shown without an owner when none comes at all.
constexpr int NoticeOwnerCheckMs = 50;
constexpr int NoticeOwnerChecks = 200;

constexpr char16_t RightToLeftMark = u'\u200F';
constexpr char16_t WordJoiner = u'\u2060';

// A paragraph takes the direction of its first letter, and Qt's text layout
// does not skip an isolated run when it looks for it: a Persian sentence
// that begins with a quoted Latin path was laid out left to right, aligned
// left, its words in the wrong order. A mark at the head of every paragraph
// sets the direction whatever comes first.
QString inDirection(const QString &text, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return text;
    QString marked = RightToLeftMark + text;
    marked.replace(QLatin1Char('\n'), QStringLiteral("\n") + RightToLeftMark);
    return marked;
}

// The longest a quoted path may be on one line of the box. A message box
// wraps its text to the narrower of half the screen and 500 pixels (Qt's own
// rule) beside its icon; a path no longer than that line fits on it whole.
int pathWidth(QMessageBox &box, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int line = std::min(screen ? screen->availableGeometry().width() / 2 : 500, 500);
    const QStyle *style = box.style();
    int icon = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    if (const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        icon = std::max(icon, label->sizeHint().width());
    const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
    const int spacing = std::max(0, style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &box));
    return std::max(line - icon - margins.left() - margins.right() - 2 * spacing, 100);
}

// Every quoted path of text (in the game's Persian «⁨path⁩», in its English
// source "path") shortened in its middle to width, and joined so that the
// line never breaks inside it: a path cut at a slash across two lines reads
// as two names. Qt breaks a line at any space whatever joins it, so a
// path's spaces are ones that do not break.
QString wholePaths(const QString &text, const QFontMetrics &metrics, int width)
{
    static const QRegularExpression quoted(QStringLiteral("(«\u2068)([^\u2069\\n]+)(\u2069»)|(\")([^\"\\n]+)(\")"));
    QString result;
    qsizetype done = 0;
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int at = match.hasCaptured(2) ? 2 : 5;
        // Room on the line for its quotes too, and a letter's more for a
        // font that draws them wider than measured.
        const int room = width - metrics.horizontalAdvance(match.captured(at - 1) + match.captured(at + 1))
                         - metrics.averageCharWidth();
        QString path = metrics.elidedText(match.captured(at), Qt::ElideMiddle, room);
        path.replace(QLatin1Char(' '), QChar::Nbsp);
        QString joined;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, path);
        qsizetype from = 0;
        while (breaks.toNextBoundary() != -1 && breaks.position() < path.size()) {
            joined += QStringView(path).sliced(from, breaks.position() - from);
            joined += QChar(WordJoiner);
            from = breaks.position();
        }
        joined += QStringView(path).sliced(from);
        result += QStringView(text).sliced(done, match.capturedStart(at) - done);
        result += joined;
        done = match.capturedEnd(at);
    }
    result += QStringView(text).sliced(done);
    return result;
}

// Notices raised together (two at start, say) are shown one after another:
// the next opens when the one before it has closed. One line of them for
// the whole program, as the boxes are the program's.
class NoticeLine : public QObject {
public:
    using QObject::QObject;

    void add(const Platform::Notice &notice)
    {
        waiting_.enqueue({notice.text, notice.title, notice.refusing, notice.refusing != nullptr});
        // Shown from the event loop, once the game has a window on screen to
        // own it: a notice raised while the windows are being built has none
        // yet.
        showNextLater(0);
    }

private:
    struct Waiting {
        QString text, title;
        QPointer<QWidget> refusing;
        bool refusal = false;
        int ownerChecks = NoticeOwnerChecks;
    };

    void showNextLater(int ms)
    {
        if (!scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(ms, this, [this] {
                scheduled_ = false;
                showNext();
            });
        }
    }

    void showNext()
    {
        if ((shown_ && shown_->isVisible()) || waiting_.isEmpty())
            return;
        Waiting &next = waiting_.head();
        QWidget *owner = next.refusing ? next.refusing->window() : noticeOwner();
        if (!owner && next.ownerChecks-- > 0) {
            showNextLater(NoticeOwnerCheckMs);
            return;
        }
        const Waiting notice = waiting_.dequeue();
        auto *box = new QMessageBox(QMessageBox::Warning, notice.title.isEmpty() ? NoticeTitle() : notice.title,
                                    QString(), QMessageBox::Ok, owner);
        box->setProperty(NoticeProperty, true);
        box->setAttribute(Qt::WA_DeleteOnClose);
        const Qt::LayoutDirection direction = GameTextDirection();
        box->setLayoutDirection(direction);
        box->setTextFormat(Qt::PlainText);
        box->setText(inDirection(wholePaths(notice.text, box->fontMetrics(), pathWidth(*box, owner)), direction));
        // A refusal answers the player's command and holds the game until
        // read, as the command's own dialog would have; a notice does not.
        box->setWindowModality(notice.refusal ? Qt::ApplicationModal : Qt::NonModal);
        connect(box, &QDialog::finished, this, [this] { showNextLater(0); });
        connect(box, &QObject::destroyed, this, [this] { showNextLater(0); });
        shown_ = box;
        box->show();
    }

    QQueue<Waiting> waiting_;
    QPointer<QMessageBox> shown_;
    bool scheduled_ = false;
};

} // namespace

// The platform also serves programs without widgets (a QCoreApplication):
// the application is reached as what it surely is.
QtPlatform::QtPlatform()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(&keys_);
    UseNativeKeyboardState(keys_);
}

QtPlatform::~QtPlatform()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(&keys_);
}

void QtPlatform::watchKeyActivity(QObject *context, std::function<void()> wake)
{
    QObject::connect(&keys_, &KeyStateTracker::activity, context, std::move(wake));
}

void QtPlatform::watchOverdueKeys(QObject *context, std::function<void()> poll)
{
    QObject::connect(&keys_, &KeyStateTracker::pollOverdue, context, std::move(poll));
}

quint16 QtPlatform::asyncKeyState(int virtualKey)
{
    return keys_.query(virtualKey);
}

bool QtPlatform::windowExStyle(QWidget *window, quint32 *style)
{
    if (!window)
        return false;
    *style = window->property(ExStyleProperty).toUInt();
    return true;
}

bool QtPlatform::setWindowExStyle(QWidget *window, quint32 style)
{
    if (!window)
        return false;
    window->setProperty(ExStyleProperty, style);
    return true;
}

bool QtPlatform::setLayeredAlpha(QWidget *window, quint8 alpha)
{
    if (!window)
        return false;
    quint32 style = 0;
    windowExStyle(window, &style);
    if (!(style & LayeredStyle))
        return false;
    // A Wayland compositor decides opacity itself; asking only earns a
    // warning at every show.
    if (RunningNativeWayland())
        return false;
    window->setWindowOpacity(alpha / 255.0);
    return true;
}

void QtPlatform::setTopMost(QWidget *window)
{
    if (!window || RunningNativeWayland())
        return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Qt tells the window system only when its flag changes, and the
        // window manager may have dropped the state since (its window menu
        // lets the player untick it): ask again.
        x11::requestAbove(window->windowHandle());
        return;
    }
    // Changing the flags of a shown window recreates it hidden: show it again
    // where it was.
    const bool wasVisible = window->isVisible();
    const QPoint place = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        window->move(place);
        window->show();
    }
}

void QtPlatform::keepAbovePanels(QWidget *window, bool above)
{
    // The always-on-top state is the one layer above the panels that every
    // window manager offers; Qt's own flag would recreate the window.
    if (!window || !window->isVisible())
        return;
    QWindow *handle = window->windowHandle();
    // Xfwm4 may hold the state for a full-screen window without listing it,
    // and then ignores a plain request to add it: take it away first.
    if (above && !x11::hasState(handle, "_NET_WM_STATE_ABOVE"))
        x11::requestAbove(handle, false);
    x11::requestAbove(handle, above);
}

void QtPlatform::reclaimKeyboard(QWidget *window)
{
    // Weston's X window manager ignores activation requests from its X
    // clients, and when a dialog closes over the full-screen game it leaves
    // the keyboard on no window for one to three seconds: keys pressed
    // meanwhile are lost. It does focus a window that has just been mapped.
    // Only where the keyboard is truly nowhere: a window manager that has
    // focused any window, of the game or not, is left alone, and no window
    // that has the focus is ever unmapped.
    if (!window || !window->isVisible() || !x11::keyboardFocusNowhere())
        return;
    x11::remap(window->windowHandle());
}

void QtPlatform::activateOnPress(QWidget *window, quint64 timestamp)
{
    // Qt moves the focus to a window whose transient has it by itself, past
    // the window manager, with the time of the last event it saw. A
    // compositor that did not see the press (input put into its X server
    // directly) then keeps its own idea of the focus, and the X server
    // drops a focus change older than its last one: the board stays
    // without the keyboard. The window manager decides with the press's
    // own time.
    if (!window || !window->isVisible() || RunningNativeWayland())
        return;
    x11::requestActivation(window->windowHandle(), static_cast<unsigned long>(timestamp),
                           QGuiApplication::focusWindow());
}

void QtPlatform::setCaptionButtons(QWidget *window, CaptionButtons buttons)
{
    if (!window)
        return;
    if (!captionHints_)
        captionHints_ = new CaptionHints(QCoreApplication::instance());
    window->setProperty(CaptionProperty, int(buttons));
    window->removeEventFilter(captionHints_);
    window->installEventFilter(captionHints_);
}

QMargins QtPlatform::frameMargins(QWidget *window)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    if (!handle)
        return QMargins();
    // Qt measures an X frame up to the window manager's outermost window,
    // shadows included; only the window manager's own figure is the frame.
    if (x11::available())
        return x11::frameExtents(handle).value_or(QMargins());
    return handle->frameMargins();
}

bool QtPlatform::reportsWindowPosition()
{
    return !RunningNativeWayland();
}

void QtPlatform::openUrl(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

std::optional<QString> QtPlatform::openFileName(QWidget *owner, const QString &title, const QString &directory,
                                                const QString &filter)
{
    // Qt's dialog, in the desktop's language and its direction.
    QFileDialog dialog(owner, title, directory, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLayoutDirection(QLocale().textDirection());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void ShowNoticeBox(const Platform::Notice &notice)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    static QPointer<NoticeLine> line;
    if (!line)
        line = new NoticeLine(QCoreApplication::instance());
    line->add(notice);
}

void QtPlatform::showNotice(const Notice &notice)
{
    Platform::showNotice(notice);
    ShowNoticeBox(notice);
}

void QtPlatform::fetchClipboard(QObject *context, std::function<void(ClipboardContent)> done)
{
    // Qt's own clipboard asks the owner while the window's thread waits,
    // five seconds for each question, and asks once for every picture
    // format it knows: an owner that hangs would freeze the game for
    // minutes. On X the clipboard is read beside the window's thread.
    if (!x11::available()) {
        Platform::fetchClipboard(context, std::move(done));
        return;
    }
    // Its own pool, whose end waits for its threads: the fetches see the
    // application closing and give up within milliseconds.
    static QThreadPool *fetches = [] {
        auto *pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(4);
        return pool;
    }();
    fetches->start([guard = QPointer<QObject>(context), done = std::move(done)] {
        constexpr std::chrono::milliseconds Patience(3000);
        // The largest picture file the game reads, with room to spare.
        constexpr qint64 MaxBytes = qint64(512) << 20;
        ClipboardContent content =
            FetchX11Clipboard(Patience, MaxBytes, [] { return QCoreApplication::closingDown(); });
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown())
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, done, content = std::move(content)] {
                if (guard)
                    done(content);
            },
            Qt::QueuedConnection);
    });
}

void QtPlatform::setHandCursor(QWidget *control)
{
    if (control && control->cursor().shape() != Qt::PointingHandCursor)
        control->setCursor(Qt::PointingHandCursor);
}

void QtPlatform::startSystemMove(QWidget *window)
{
    if (window && window->windowHandle())
        window->windowHandle()->startSystemMove();
}

QRect QtPlatform::screenGeometry(const QWidget *window)
{
    if (QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

QString QtPlatform::currentDirectory()
{
    return QDir::currentPath();
}

void QtPlatform::endProcess()
{
    QCoreApplication::exit(0);
}

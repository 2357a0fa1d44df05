// How the window manager stacks the game's windows, seen on the screen
// itself: the preview above the full-screen game after the player clicks
// the board, and the game above the desktop's panels while one of its own
// windows is open. Clicks go through XTEST, so the window manager sees them
// as it sees a mouse.
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "platform/native/x11_window.h"
#include "platform/qt_platform.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "windows/frm_about.h"
#include "windows/frm_complete.h"
#include "windows/frm_preview.h"
#include "windows/frm_settings.h"
#include "x_screen.h"
#include "xtest_keyboard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int Patience = 30000; // ms: a loaded CI machine is slow to map windows

// The real platform layer, without a web page or the end of the process.
class DesktopPlatform : public QtPlatform {
public:
    void openUrl(const QString &) override {}
    void endProcess() override {}
};

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// What the screen shows in place. The XWayland of a compositor leaves its
// root window blank, the compositor drawing each window itself in the
// order the X server stacks them: there the picture is put together from
// the windows on the root, from the bottom up.
QImage screenImage(QScreen *screen, const QRect &place)
{
    if (!screen->name().startsWith(QLatin1String("XWAYLAND")))
        return screen->grabWindow(0, place.x(), place.y(), place.width(), place.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    QImage image(place.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (const TopWindow &window : StackedTopWindows()) {
        const QRect rect(window.x, window.y, window.width, window.height);
        if (rect.intersects(place))
            painter.drawImage(rect.topLeft() - place.topLeft(), TopWindowContents(window));
    }
    return image;
}

// Whether the screen shows, where the widget stands, what the widget draws:
// no other window covers it.
bool shownOnScreen(QWidget *widget)
{
    return screenImage(widget->screen(), onScreen(widget))
           == widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Waits until the check holds once. A compositor's XWayland is read from
// the windows' own pixmaps, which a repaint can catch half done, so a
// picture check that held once is not asked again (as QTRY's would be).
bool holdsWithin(const std::function<bool()> &check)
{
    return QTest::qWaitFor(check, Patience);
}

// The clock sits in the bottom-right corner, where a panel along the
// bottom edge would cover it: whether the screen shows the game's own
// drawing there.
bool clockShown(FrmMain &frm)
{
    const QRect local(frm.lblTime->pos(), frm.lblTime->size());
    return screenImage(frm.screen(), onScreen(frm.lblTime))
           == frm.grab(local).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<XTestKeyboard::Step>)

class StackingOnX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void previewStaysAboveTheGame();
    void gameStaysAbovePanelsWhileItsWindowIsOpen_data();
    void gameStaysAbovePanelsWhileItsWindowIsOpen();
    void keysActAsSoonAsADialogHasClosed();
    void windowShowsAboveTheGameOnWeston_data();
    void windowShowsAboveTheGameOnWeston();

private:
    XTestKeyboard input_;
    std::unique_ptr<FrmMain> frm;
};

void StackingOnX11::initTestCase()
{
    QVERIFY2(input_.ok(), "no XTEST on this display");
    installPlatform(std::make_unique<DesktopPlatform>());
}

void StackingOnX11::init()
{
    // No browser on the test desktop: the first start's page stays shut.
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));
    // The preview's stored place: the top-right of the screen, clear of the
    // board, so a click on the board cannot land on the preview.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WriteSetting(QString::fromLatin1(SettingKey::Left), QString::number((screen.width() - 400) * 15));
    WriteSetting(QString::fromLatin1(SettingKey::Top), QString::number(100 * 15));
    frm = std::make_unique<FrmMain>();
    frm->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(frm.get(), Patience));
    QTRY_VERIFY_WITH_TIMEOUT(frm->isActiveWindow(), Patience);
}

void StackingOnX11::cleanup()
{
    frm.reset();
}

void StackingOnX11::previewStaysAboveTheGame()
{
    frm->imgRandom_Click();
    frm->ImgThumbToolBar_Click();
    QPointer<FrmPreview> preview = frm->Preview();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    // The player clicks once the preview has come up with the focus, and
    // the window manager has seen it go.
    QTRY_VERIFY_WITH_TIMEOUT(preview->isActiveWindow(), Patience);
    QVERIFY(holdsWithin([&] { return shownOnScreen(preview); }));

    // A click on a tile, then on the background: each makes the full-screen
    // game the active window, and the window manager raises it, above the
    // panels too.
    const TileWidget *tile = frm->PicObjects[0];
    const QList<std::pair<const char *, QPoint>> clicks = {{"a tile", centreOf(tile)}, {"the background", {200, 700}}};
    for (const auto &[what, where] : clicks) {
        QVERIFY2(!onScreen(preview).adjusted(-40, -40, 40, 40).contains(where), what);
        input_.click(where.x(), where.y());
        QTRY_VERIFY2_WITH_TIMEOUT(frm->isActiveWindow(), what, Patience);
        QVERIFY2(holdsWithin([&] { return shownOnScreen(preview); }), what);
        QVERIFY2(holdsWithin([&] { return clockShown(*frm); }), what);
        QCOMPARE(frm->previewShown, true);
    }
    // The whole screen, to look at, when asked for.
    if (const QString shot = qEnvironmentVariable("TILVANE_STACKING_SHOT"); !shot.isEmpty())
        QVERIFY(screenImage(frm->screen(), frm->screen()->geometry()).save(shot));

    // The toolbar's preview command now closes a window the player sees.
    frm->ImgThumbToolBar_Click();
    QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), Patience);
}

void StackingOnX11::gameStaysAbovePanelsWhileItsWindowIsOpen_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("about") << QStringLiteral("about");
    QTest::newRow("settings") << QStringLiteral("settings");
    QTest::newRow("completion") << QStringLiteral("completion");
    QTest::newRow("preview") << QStringLiteral("preview");
}

void StackingOnX11::gameStaysAbovePanelsWhileItsWindowIsOpen()
{
    QFETCH(QString, window);
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("about"))
        dialog = std::make_unique<FrmAbout>(*frm);
    else if (window == QLatin1String("settings"))
        dialog = std::make_unique<FrmSettings>(*frm);
    else if (window == QLatin1String("completion"))
        dialog = std::make_unique<FrmComplete>(*frm, frm->snapshot());
    QWidget *shown = dialog.get();
    if (dialog) {
        dialog->open();
    } else {
        frm->ImgThumbToolBar_Click();
        shown = frm->Preview();
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown, Patience));
    QTRY_VERIFY_WITH_TIMEOUT(shown->isActiveWindow(), Patience);

    // A window manager that moves the game below its panels does so when
    // the other window takes the focus, which has happened by now.
    QVERIFY(holdsWithin([&] { return clockShown(*frm); }));
    if (dialog)
        dialog->close();
    else
        frm->UnloadPreview();
}

void StackingOnX11::keysActAsSoonAsADialogHasClosed()
{
    // The about window, opened and closed as the player does; the moment it
    // has gone is taken from inside its own event loop.
    QElapsedTimer sinceClose;
    const auto closeWhenActive = [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isActiveWindow())
            return false;
        sinceClose.start();
        dialog->close();
        return true;
    };
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (closeWhenActive())
            closer.stop();
    });
    closer.start();
    frm->imgAbout_Click();
    QVERIFY(sinceClose.isValid());

    // The game is active again without the player doing anything, and a
    // key pressed at once acts: F1 opens the about window again.
    QTRY_VERIFY_WITH_TIMEOUT(frm->isActiveWindow(), Patience);
    qInfo("main window active %lld ms after the about window closed", sinceClose.elapsed());
    // Qt counts the game active as the about window goes, and the window
    // manager gives it the keyboard a few milliseconds later (openbox: 5 to
    // 15 ms); a key pressed in between reaches the window manager's own
    // window, as it would from a player's keyboard. So the key waits for the
    // keyboard. (XWayland under weston never names the game's window as the
    // one with the focus, though its keys reach it: there the wait gives up.)
    const auto hasKeyboard = [this] { return input_.focus() == static_cast<unsigned long>(frm->winId()); };
    if (QTest::qWaitFor(hasKeyboard, 5000))
        qInfo("the keyboard on the game %lld ms after the about window closed", sinceClose.elapsed());
    int opened = 0;
    closer.disconnect();
    connect(&closer, &QTimer::timeout, this, [&] {
        if (closeWhenActive()) {
            ++opened;
            closer.stop();
        }
    });
    closer.start();
    // Held as long as a player holds a key: the hot keys are polled, and a
    // tap shorter than a poll that a loaded machine delays may go unseen.
    input_.play({{67 /* F1 */, true, 120}, {67, false, 20}});
    QTRY_COMPARE_WITH_TIMEOUT(opened, 1, Patience);
}

// What weston itself shows, taken by weston-screenshooter on the socket
// the desktop names; a null picture where there is none.
QImage westonScreenshot(const QString &keepAs)
{
    const QString socket = qEnvironmentVariable("TILVANE_WESTON_SOCKET");
    if (socket.isEmpty())
        return QImage();
    QTemporaryDir dir;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral("weston-screenshooter"), QStringList());
    if (!tool.waitForFinished(Patience) || tool.exitCode() != 0)
        return QImage();
    const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (shots.isEmpty())
        return QImage();
    const QImage shot(QDir(dir.path()).filePath(shots.constFirst()));
    if (const QString keep = qEnvironmentVariable("TILVANE_SCREENSHOTS"); !keep.isEmpty())
        shot.save(QDir(keep).filePath(keepAs));
    return shot.convertToFormat(QImage::Format_RGB32);
}

// How far apart two pictures of one size are: the mean of the colour
// channels' differences, 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

// Where the screenshot shows the picture part, whole: weston places the
// windows of its XWayland itself and tells them nothing of it, so their
// place is looked for. A null point where it shows nowhere.
std::optional<QPoint> findIn(const QImage &shot, const QImage &part)
{
    if (shot.isNull() || part.isNull())
        return std::nullopt;
    // Sixteen points spread over the part sort out the candidates quickly.
    QList<QPoint> probes;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            probes << QPoint(part.width() * i / 5, part.height() * j / 5);
    const auto near = [](QRgb p, QRgb q) {
        return qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) <= 12;
    };
    for (int y = 0; y + part.height() <= shot.height(); ++y)
        for (int x = 0; x + part.width() <= shot.width(); ++x) {
            bool all = true;
            for (const QPoint &p : probes)
                if (!near(shot.pixel(x + p.x(), y + p.y()), part.pixel(p))) {
                    all = false;
                    break;
                }
            if (all && meanDifference(shot.copy(QRect(QPoint(x, y), part.size())), part) < 4)
                return QPoint(x, y);
        }
    return std::nullopt;
}

void StackingOnX11::windowShowsAboveTheGameOnWeston_data()
{
    using Keys = std::vector<XTestKeyboard::Step>;
    QTest::addColumn<QString>("window");
    QTest::addColumn<Keys>("openKeys");
    QTest::addColumn<Keys>("closeKeys");
    const Keys f1{{67, true, 120}, {67, false, 20}};
    const Keys ctrlP{{37 /* Ctrl */, true, 20}, {33 /* P */, true, 120}, {33, false, 20}, {37, false, 20}};
    const Keys enter{{36 /* Return: the about window's one button */, true, 120}, {36, false, 20}};
    const Keys escape{{9, true, 120}, {9, false, 20}};
    QTest::newRow("about") << QStringLiteral("FrmAbout") << f1 << enter;
    QTest::newRow("settings") << QStringLiteral("FrmSettings") << ctrlP << escape;
}

// Under weston, with a seat of its own: the window opened by its key on the
// keyboard weston listens to shows above the full-screen game (in weston's
// own screenshot the window's place shows the window, not the game), a key
// closes it, the keyboard comes back to the game, and F1 then opens the
// about window. Weston's window manager ignores activation requests from X
// clients and, left to itself, keeps the keyboard on no window for one to
// three seconds after a dialog closes. Run by hand with
//   sh tests/desktop/run-on-desktop.sh weston-x11 build/tests/stacking_on_x11 windowShowsAboveTheGameOnWeston
void StackingOnX11::windowShowsAboveTheGameOnWeston()
{
    QFETCH(QString, window);
    QFETCH(std::vector<XTestKeyboard::Step>, openKeys);
    QFETCH(std::vector<XTestKeyboard::Step>, closeKeys);
    if (qEnvironmentVariableIsEmpty("TILVANE_WESTON_SOCKET"))
        QSKIP("not on weston with a seat of its own (the weston-x11 desktop)");
    // Weston hands a newly shown window the keyboard a moment after Qt
    // counts it active: the first key waits for the X server to say so.
    QTRY_VERIFY_WITH_TIMEOUT(x11::hasKeyboardFocus(frm->windowHandle()), Patience);
    QStringList opened;
    std::optional<QPoint> shownAt;
    bool keyLost = false;
    QElapsedTimer sinceClose;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isActiveWindow() || !input_.done())
            return;
        watch.stop();
        opened << QString::fromLatin1(dialog->metaObject()->className());
        if (opened.size() > 1) {
            dialog->close();
            return;
        }
        // Drawn and framed before weston is asked for the screen.
        const bool exposed = QTest::qWaitForWindowExposed(dialog, Patience);
        const QImage own = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString shotName = QStringLiteral("weston-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        const bool found =
            QTest::qWaitFor([&] { return (shownAt = findIn(westonScreenshot(shotName), own)).has_value(); }, Patience);
        qInfo() << window << "exposed" << exposed << "shown by weston" << found << "at"
                << shownAt.value_or(QPoint(-1, -1));
        input_.play(closeKeys);
        // Closed by the key, or, should the key not reach it, by the test,
        // which then fails.
        if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, Patience)) {
            keyLost = true;
            dialog->close();
        }
        sinceClose.start();
    });
    watch.start();
    input_.play(openKeys);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, Patience);
    QCOMPARE(opened.constFirst(), window);
    QVERIFY2(shownAt, "weston's screenshot does not show the window");
    QVERIFY2(!keyLost, "the closing key did not reach the window");

    // The keyboard back on the game's own window, as the X server says.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && x11::hasKeyboardFocus(frm->windowHandle()),
                             Patience);
    qInfo("the keyboard on the game %lld ms after the window closed", sinceClose.elapsed());
    QTRY_VERIFY_WITH_TIMEOUT(frm->isActiveWindow(), Patience);
    westonScreenshot(QStringLiteral("weston-%1-closed.png").arg(QString::fromLatin1(QTest::currentDataTag())));

    // The keys reach the game: F1.
    QTRY_VERIFY_WITH_TIMEOUT(input_.done(), Patience);
    watch.start();
    input_.play({{67 /* F1 */, true, 120}, {67, false, 20}});
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, Patience);
    QCOMPARE(opened.constLast(), QStringLiteral("FrmAbout"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTilvaneResources();
    StackingOnX11 check;
    return QTest::qExec(&check, argc, argv);
}

#include "stacking_on_x11.moc"

// How the window manager stacks the game's windows, seen on the screen
// itself: the preview above the full-screen game after the player clicks
// the board, and the game above the desktop's panels while one of its own
// windows is open. Clicks go through XTEST, so the window manager sees them
// as it sees a mouse.
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "platform/qt_platform.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "windows/frm_about.h"
#include "windows/frm_complete.h"
#include "windows/frm_priview.h"
#include "windows/frm_settings.h"
#include "x_screen.h"
#include "xtest_keyboard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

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
    QPointer<FrmPriview> preview = frm->Priview();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    // The player clicks once the preview has come up with the focus, and
    // the window manager has seen it go.
    QTRY_VERIFY_WITH_TIMEOUT(preview->isActiveWindow(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(preview), Patience);

    // A click on a tile, then on the background: each makes the full-screen
    // game the active window, and the window manager raises it, above the
    // panels too.
    const TileWidget *tile = frm->PicObjects[0];
    const QList<std::pair<const char *, QPoint>> clicks = {{"a tile", centreOf(tile)}, {"the background", {200, 700}}};
    for (const auto &[what, where] : clicks) {
        QVERIFY2(!onScreen(preview).adjusted(-40, -40, 40, 40).contains(where), what);
        input_.click(where.x(), where.y());
        QTRY_VERIFY2_WITH_TIMEOUT(frm->isActiveWindow(), what, Patience);
        QTRY_VERIFY2_WITH_TIMEOUT(shownOnScreen(preview), what, Patience);
        QTRY_VERIFY2_WITH_TIMEOUT(clockShown(*frm), what, Patience);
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
        dialog = std::make_unique<FrmComplete>(*frm);
    QWidget *shown = dialog.get();
    if (dialog) {
        dialog->open();
    } else {
        frm->ImgThumbToolBar_Click();
        shown = frm->Priview();
    }
    QVERIFY(QTest::qWaitForWindowExposed(shown, Patience));
    QTRY_VERIFY_WITH_TIMEOUT(shown->isActiveWindow(), Patience);

    // A window manager that moves the game below its panels does so when
    // the other window takes the focus, which has happened by now.
    QTRY_VERIFY_WITH_TIMEOUT(clockShown(*frm), Patience);
    if (dialog)
        dialog->close();
    else
        frm->UnloadPriview();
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTilvaneResources();
    StackingOnX11 check;
    return QTest::qExec(&check, argc, argv);
}

#include "stacking_on_x11.moc"

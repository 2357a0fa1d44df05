// The board follows the screen's resolution on a real X server: a game in
// progress, with a tile chosen and not yet swapped, goes on after the
// screen drops from 1920 x 1080 to 1280 x 720 and back, its board centred
// each time, and is won with XTEST clicks on where the tiles now stand.
// With the screen split into two monitors before the window manager
// starts, the game is full screen on its monitor alone, and the board and
// the completion window stay centred there after the primary moves to the
// other.
// The preview first stands in the screen's top-right corner, clear of the
// toolbar's button and of the board's middle; a preview near the right
// edge comes back whole onto a smaller screen, at the refitted board's
// third.
// The resolution changes as a display settings tool changes it, through
// RandR (xrandr); this process keeps its connection to the server open all
// along, so the server keeps the modes added.
#include "board/random_source.h"
#include "board/twips.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "main_window/tile_widget.h"
#include "platform/qt_platform.h"
#include "support/completion_watch.h"
#include "support/test_support.h"
#include "windows/frm_complete.h"
#include "xtest_keyboard.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

constexpr int Patience = 30000; // ms: a loaded machine

// The real platform layer, without a web page or the end of the process.
class DesktopPlatform : public QtPlatform {
public:
    void openUrl(const QString &) override {}
    void endProcess() override {}
};

int tileOnCell(const Board &board, int cell)
{
    for (int i = 0; i <= board.lastTile; ++i)
        if (board.cellOf(i) == cell)
            return i;
    return -1;
}

bool xrandr(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), arguments);
    if (!tool.waitForFinished(Patience) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning() << "xrandr" << arguments << tool.readAllStandardError();
        return false;
    }
    return true;
}

// The RandR output Xvfb offers.
QString outputName()
{
    QProcess tool;
    tool.start(QStringLiteral("xrandr"), {QStringLiteral("--query")});
    tool.waitForFinished(Patience);
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n'))
        if (line.contains(" connected"))
            return QString::fromLatin1(line.left(line.indexOf(' ')));
    return {};
}

// Sets the output to a mode of the given size, added first unless the
// server has it already (the start size has).
bool switchTo(const QString &output, QSize size)
{
    const QString mode = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    if (size != QSize(1920, 1080)) {
        // A CEA timing; Xvfb only needs the sizes to be sane.
        const int w = size.width(), h = size.height();
        QStringList line = {QStringLiteral("--newmode"), mode, QStringLiteral("74.25")};
        for (const int n : {w, w + 110, w + 150, w + 370, h, h + 5, h + 10, h + 30})
            line << QString::number(n);
        if (!xrandr(line) || !xrandr({QStringLiteral("--addmode"), output, mode}))
            return false;
    }
    return xrandr({QStringLiteral("--output"), output, QStringLiteral("--mode"), mode});
}

QRect onScreen(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Whether the screen shows, where the widget stands, what the widget draws:
// it has been painted there and no other window covers it.
bool shownOnScreen(QWidget *widget)
{
    const QRect place = onScreen(widget);
    const QImage screen = widget->screen()
                              ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    return screen == widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What keeps the game from covering the screen with its board in the
// middle, whole, every tile where the board model puts it; empty once it
// does. The window manager resizes the window some time after the screen
// has changed, and the board follows each in turn: only the last state
// counts.
QString offCentre(const FrmMain &frm, const QRect &screen)
{
    QString why;
    QDebug out(&why);
    if (frm.screen()->geometry() != screen)
        out << "screen" << frm.screen()->geometry();
    if (frm.geometry() != screen)
        out << "window" << frm.geometry();
    const QRect board = onScreen(frm.PicObjectsBorder);
    if ((board.center() - screen.center()).manhattanLength() > 2 || !screen.contains(board))
        out << "board" << board;
    for (int i = 0; i <= frm.board.lastTile; ++i) {
        const Tile &t = frm.board.tiles[i];
        if (frm.PicObjects[i]->geometry() != twips::toPixelRect(t.left, t.top, t.width(), t.height()))
            out << "tile" << i << frm.PicObjects[i]->geometry();
    }
    return why;
}

// A picture too large for a 1280 x 720 screen's board, saved in the folder;
// shaded so that a tile off its cell shows. Empty if it cannot be saved.
QString largePicture(const QString &dir)
{
    const QString path = dir + QStringLiteral("/large.png");
    QImage large(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, qRgb(x * 255 / 1199, y * 255 / 899, 90));
    return large.save(path) ? path : QString();
}

// Saves what the whole desktop shows, every monitor, when
// TILVANE_SCREENSHOTS names a folder, for a person to look at.
void screenshot(const QString &name)
{
    const QString dir = qEnvironmentVariable("TILVANE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // A grab of the root window reaches over one screen only, counted from
    // its corner: each monitor in turn, put together.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    QImage whole(desktop.size(), QImage::Format_RGB32);
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen *screen : QGuiApplication::screens())
        painter.drawPixmap(screen->geometry().topLeft() - desktop.topLeft(), screen->grabWindow(0));
    painter.end();
    whole.save(QDir(dir).filePath(name));
}

// The monitors as the game sees them, the primary first and marked.
QStringList monitors()
{
    QStringList list;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QString line =
            QStringLiteral("%1 %2,%3 %4x%5").arg(screen->name()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        if (screen == QGuiApplication::primaryScreen())
            list.prepend(QLatin1Char('*') + line);
        else
            list << line;
    }
    return list;
}

} // namespace

class ScreenChangeOnX11 : public QObject {
    Q_OBJECT
private slots:
    void gameGoesOnAcrossResolutions();
    void gameStaysOnItsMonitor();
    void previewStaysOnTheScreen();

private:
    void clickTile(const FrmMain &frm, int index);
    XTestKeyboard input_;
};

void ScreenChangeOnX11::clickTile(const FrmMain &frm, int index)
{
    const QPoint at = frm.PicObjects[index]->mapToGlobal(frm.PicObjects[index]->rect().center());
    QVERIFY2(frm.screen()->geometry().contains(at), qPrintable(QStringLiteral("tile %1 off the screen").arg(index)));
    input_.click(at.x(), at.y());
}

void ScreenChangeOnX11::gameGoesOnAcrossResolutions()
{
    QVERIFY2(input_.ok(), "no XTEST on this display");
    const QString output = outputName();
    QVERIFY2(!output.isEmpty(), "no RandR output on this display");
    TestEnvironment env;
    std::unique_ptr<Platform> recording = installPlatform(std::make_unique<DesktopPlatform>());
    const auto restore = qScopeGuard([&recording] { installPlatform(std::move(recording)); });
    // No browser on the test desktop: the first start's page stays shut.
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));

    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(frm.isActiveWindow(), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1920, 1080)), QString(), Patience);
    // A picture too large for the smaller screen's board, so the board
    // must shrink there.
    const QString path = largePicture(env.dir());
    QVERIFY(!path.isEmpty());
    OpenImageFile(frm, path);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, Patience);
    QCOMPARE(frm.picturePath, path);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1920, 1080)), QString(), Patience);
    frm.imgRandom_Click();
    QCOMPARE(frm.board.gridSide(), 3);
    const int fullWidth = frm.PicObjectsBorder->width();

    // Some moves at the start resolution, each placing one tile, then one
    // tile chosen.
    int cell = 0;
    const auto nextWrongCell = [&] {
        while (cell <= frm.board.lastTile && tileOnCell(frm.board, cell) == cell)
            ++cell;
        return cell;
    };
    for (int placed = 0; placed < 2 && nextWrongCell() <= frm.board.lastTile; ++placed) {
        clickTile(frm, cell);
        QTRY_COMPARE_WITH_TIMEOUT(frm.session.selection(), std::optional<int>(cell), Patience);
        clickTile(frm, tileOnCell(frm.board, cell));
        QTRY_VERIFY_WITH_TIMEOUT(!frm.board.tiles[cell].enabled, Patience);
    }
    QVERIFY2(nextWrongCell() <= frm.board.lastTile, "the shuffle left too little to play");
    clickTile(frm, cell);
    QTRY_COMPARE_WITH_TIMEOUT(frm.session.selection(), std::optional<int>(cell), Patience);
    const qint64 clicks = frm.session.moves();
    std::array<int, Board::TileCount> cells{};
    for (int i = 0; i <= frm.board.lastTile; ++i)
        cells[i] = frm.board.cellOf(i);

    // A smaller screen in mid-game: the board shrinks and stands centred on
    // it, the game untouched.
    QVERIFY(switchTo(output, QSize(1280, 720)));
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1280, 720)), QString(), Patience);
    QVERIFY2(frm.PicObjectsBorder->width() < fullWidth, qPrintable(QString::number(fullWidth)));
    for (int i = 0; i <= frm.board.lastTile; ++i)
        QCOMPARE(frm.board.cellOf(i), cells[i]);
    QCOMPARE(frm.session.selection(), std::optional<int>(cell));
    QCOMPARE(frm.session.moves(), clicks);
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(frm.PicObjectsBorder), Patience);
    qInfo() << "board at 1280 x 720:" << onScreen(frm.PicObjectsBorder);
    screenshot(QStringLiteral("continued-1280x720.png"));

    // The game won by clicks on where the tiles stand now, the chosen tile
    // first.
    QRect completion;
    bool completionShown = false;
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&](FrmComplete &window) {
        completionShown = QTest::qWaitFor([&window] { return shownOnScreen(&window); }, Patience);
        completion = onScreen(&window);
        screenshot(QStringLiteral("won-1280x720.png"));
    });
    clickTile(frm, tileOnCell(frm.board, cell));
    QTRY_VERIFY_WITH_TIMEOUT(!frm.board.tiles[cell].enabled, Patience);
    while (nextWrongCell() <= frm.board.lastTile) {
        clickTile(frm, cell);
        QTRY_COMPARE_WITH_TIMEOUT(frm.session.selection(), std::optional<int>(cell), Patience);
        clickTile(frm, tileOnCell(frm.board, cell));
        QTRY_VERIFY_WITH_TIMEOUT(!frm.board.tiles[cell].enabled, Patience);
    }
    QTRY_COMPARE_WITH_TIMEOUT(watch.seen.size(), 1, Patience);
    QVERIFY(watch.seen.constFirst().clicks.toInt() > clicks);
    qInfo() << "completion window at 1280 x 720:" << completion;
    QVERIFY(completionShown);
    // Centred on the new screen, give or take the window manager's frame.
    QVERIFY(QRect(0, 0, 1280, 720).contains(completion));
    QVERIFY((completion.center() - QPoint(640, 360)).manhattanLength() <= 40);

    // Back to the full resolution: the board grows back, centred again.
    QVERIFY(switchTo(output, QSize(1920, 1080)));
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1920, 1080)), QString(), Patience);
    QCOMPARE(frm.PicObjectsBorder->width(), fullWidth);
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(frm.PicObjectsBorder), Patience);
    qInfo() << "board at 1920 x 1080:" << onScreen(frm.PicObjectsBorder);
}

void ScreenChangeOnX11::gameStaysOnItsMonitor()
{
    QVERIFY2(input_.ok(), "no XTEST on this display");
    // The window manager started on the two monitors already, as
    // run-on-desktop.sh splits the screen for this test: it places and
    // full-screens the game on the layout it read at its start. The other
    // monitor is smaller, so that anything fitted or centred for the primary
    // instead of the game's own monitor shows.
    if (qEnvironmentVariableIsEmpty("TILVANE_MONITORS") && QGuiApplication::screens().size() < 2)
        QSKIP("needs two monitors side by side; see TILVANE_MONITORS in run-on-desktop.sh");
    QCOMPARE(monitors(), QStringList({QStringLiteral("*left 0,0 1920x1080"), QStringLiteral("right 1920,0 1280x720")}));
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 720);
    TestEnvironment env;
    std::unique_ptr<Platform> recording = installPlatform(std::make_unique<DesktopPlatform>());
    const auto restore = qScopeGuard([&recording] { installPlatform(std::move(recording)); });
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));

    // The game starts where new windows start, on the primary, and covers
    // that monitor alone.
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(frm.isActiveWindow(), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, left), QString(), Patience);
    const QString path = largePicture(env.dir());
    QVERIFY(!path.isEmpty());
    // The picture is read beside the window's thread: its board is
    // measured once it has landed.
    OpenImageFile(frm, path);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, Patience);
    QCOMPARE(frm.picturePath, path);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, left), QString(), Patience);
    const QSize boardSize = frm.PicObjectsBorder->size();

    // The primary moves to the other monitor: the game stays where it is,
    // full screen on its own monitor, its board centred there.
    QVERIFY(xrandr({QStringLiteral("--delmonitor"), QStringLiteral("right")}));
    QVERIFY(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("*right"), QStringLiteral("1280/339x720/190+1920+0"),
                    QStringLiteral("none")}));
    QTRY_COMPARE_WITH_TIMEOUT(
        monitors(), QStringList({QStringLiteral("*right 1920,0 1280x720"), QStringLiteral("left 0,0 1920x1080")}),
        Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, left), QString(), Patience);
    // A picture opened now is fitted to the game's monitor and centred
    // there, not on the primary, which is too small for this board.
    OpenImageFile(frm, path);
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, left), QString(), Patience);
    QCOMPARE(frm.PicObjectsBorder->size(), boardSize);
    frm.imgRandom_Click();
    QCOMPARE(frm.board.gridSide(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(frm.PicObjectsBorder), Patience);
    qInfo() << "board on the left monitor:" << onScreen(frm.PicObjectsBorder);
    screenshot(QStringLiteral("two-monitors.png"));

    // The game won by clicks; the completion window opens centred on the
    // game's monitor too.
    QRect completion;
    bool completionShown = false;
    CompletionWatch watch(frm, CompletionWatch::CloseWay::Button, [&](FrmComplete &window) {
        completionShown = QTest::qWaitFor([&window] { return shownOnScreen(&window); }, Patience);
        completion = onScreen(&window);
        screenshot(QStringLiteral("two-monitors-won.png"));
    });
    for (int cell = 0; cell <= frm.board.lastTile; ++cell) {
        if (tileOnCell(frm.board, cell) == cell)
            continue;
        clickTile(frm, cell);
        QTRY_COMPARE_WITH_TIMEOUT(frm.session.selection(), std::optional<int>(cell), Patience);
        clickTile(frm, tileOnCell(frm.board, cell));
        QTRY_VERIFY_WITH_TIMEOUT(!frm.board.tiles[cell].enabled, Patience);
    }
    QTRY_COMPARE_WITH_TIMEOUT(watch.seen.size(), 1, Patience);
    qInfo() << "completion window:" << completion;
    QVERIFY(completionShown);
    QVERIFY(left.contains(completion));
    QVERIFY((completion.center() - left.center()).manhattanLength() <= 40);
    // Nothing of the game ever went to the primary.
    QVERIFY(!frm.geometry().intersects(right));
    QCOMPARE(offCentre(frm, left), QString());
}

void ScreenChangeOnX11::previewStaysOnTheScreen()
{
    const QString output = outputName();
    QVERIFY2(!output.isEmpty(), "no RandR output on this display");
    TestEnvironment env;
    std::unique_ptr<Platform> recording = installPlatform(std::make_unique<DesktopPlatform>());
    const auto restore = qScopeGuard([&recording] { installPlatform(std::move(recording)); });
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));
    FrmMain frm;
    frm.startUp();
    QTRY_VERIFY_WITH_TIMEOUT(frm.isActiveWindow(), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1920, 1080)), QString(), Patience);

    // A picture too large for the smaller screen's board.
    OpenImageFile(frm, largePicture(env.dir()));
    QTRY_COMPARE_WITH_TIMEOUT(frm.picturesUnderWay, 0, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1920, 1080)), QString(), Patience);

    // Nothing stored: the top-right corner, whole on the screen, clear of
    // the menu button and of the board's middle.
    frm.ImgThumbToolBar_Click();
    FrmPreview *preview = frm.Preview();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    const QRect menu(frm.PicToolbarMenu->mapToGlobal(QPoint(0, 0)), frm.PicToolbarMenu->size());
    const QPoint middle = frm.PicObjectsBorder->mapToGlobal(frm.PicObjectsBorder->rect().center());
    const auto placedInTheCorner = [&] {
        const QRect outer = preview->frameGeometry();
        return QRect(0, 0, 1920, 1080).contains(outer) && outer.right() >= 1920 - 40 && outer.top() <= 40
               && !outer.intersects(menu) && !outer.contains(middle);
    };
    QTRY_VERIFY_WITH_TIMEOUT(placedInTheCorner(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(preview), Patience);
    qInfo() << "preview first at" << preview->frameGeometry();
    screenshot(QStringLiteral("preview-first-place.png"));

    // Near the right edge, as a player drags it: most of it falls off a
    // 1280 x 720 screen. It comes back whole, the smaller board's third.
    // Shown again, it opens at the place stored.
    frm.ImgThumbToolBar_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!frm.isPreviewLoaded(), Patience);
    WriteSetting(QString::fromLatin1(SettingKey::Left), QString::number(1500 * 15));
    WriteSetting(QString::fromLatin1(SettingKey::Top), QString::number(300 * 15));
    frm.ImgThumbToolBar_Click();
    preview = frm.Preview();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    QTRY_COMPARE_WITH_TIMEOUT(preview->pos(), QPoint(1500, 300), Patience);
    const QSize before = preview->size();
    QVERIFY(switchTo(output, QSize(1280, 720)));
    const auto restoreSize = qScopeGuard([&output] { switchTo(output, QSize(1920, 1080)); });
    QTRY_COMPARE_WITH_TIMEOUT(offCentre(frm, QRect(0, 0, 1280, 720)), QString(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(QRect(0, 0, 1280, 720).contains(preview->frameGeometry()), Patience);
    QVERIFY2(preview->height() < before.height(), qPrintable(QString::number(preview->height())));
    QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(preview), Patience);
    qInfo() << "preview at 1280 x 720:" << preview->frameGeometry();
    screenshot(QStringLiteral("preview-1280x720.png"));
    // Its new place is its own: shown again, it opens there.
    const QPoint place = preview->pos();
    frm.ImgThumbToolBar_Click();
    QTRY_VERIFY_WITH_TIMEOUT(!frm.isPreviewLoaded(), Patience);
    frm.ImgThumbToolBar_Click();
    preview = frm.Preview();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    QTRY_VERIFY_WITH_TIMEOUT(preview->isActiveWindow(), Patience);
    QCOMPARE(preview->pos(), place);
}

QTEST_MAIN(ScreenChangeOnX11)
#include "screen_change_on_x11.moc"

// The congratulation window on its own: what it reads, what it shows, how
// it closes, and its looks.
#include "board/records.h"
#include "main_window/frm_main.h"
#include "platform/platform.h"
#include "records/records_file.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "windows/frm_complete.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// The expected level captions, compared word for word against lblLevel; the names say which level
// each one belongs to.
const QString Easy = QStringLiteral("آسان");
const QString Normal = QStringLiteral("عادى");
const QString Hard = QStringLiteral("دشوار");

// The three ways showsResults closes the window. Each one must leave it hidden with its values
// still in its labels.
enum class CloseWay { Button, Enter, CloseBox };

// A game as the session gives it at the win: every tile home and locked.
GameState wonGame(Level level = Level::Easy, qint64 seconds = 95, qint64 moves = 40)
{
    GameState state;
    state.level = level;
    state.picture = RecordPicture::BuiltIn.toByteArray();
    // Adds LastTileOf(level) + 1 tiles, one for each index 0 through LastTileOf(level), each with
    // its index and the flag true.
    for (int i = 0; i <= LastTileOf(level); ++i)
        state.tiles.push_back({i, true});
    state.seconds = seconds;
    state.moves = moves;
    state.counts = true;
    return state;
}

// Runs window modally; act runs inside its event loop once it is up.
void runModal(FrmComplete &window, const std::function<void()> &act)
{
    // A zero-delay single shot fires only once exec has started the window's own event loop, so
    // act sees the window up and modal. act must close the window, or exec never returns and the
    // test hangs.
    QTimer::singleShot(0, &window, act);
    window.exec();
}

// Sum of the channel differences, 0 to 765, with alpha ignored. For example, 0x404040 against
// 0x666666 gives 3 × 38 = 114.
int distance(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// Rows and columns of the pixels close to colour inside area.
QRect spanOf(const QImage &image, QRgb colour, const QRect &area, int tolerance = 24)
{
    // A null QRect united with a pixel becomes that pixel, so the result is the bounding box of
    // every match. It stays empty when nothing matches, which callers test with isEmpty.
    QRect span;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixel(x, y), colour) <= tolerance)
                span |= QRect(x, y, 1, 1);
    return span;
}

} // namespace

// Lets QFETCH carry CloseWay and Level through the data columns.
Q_DECLARE_METATYPE(CloseWay)
Q_DECLARE_METATYPE(Level)

class TestComplete : public QObject {
    Q_OBJECT
private slots:
    // Each X_data/X pair is data-driven: QtTest runs X once per row added in X_data.
    void levelCaption_data();
    void levelCaption();
    void showsResults_data();
    void showsResults();
    void escapeDoesNotClose();
    void windowAsDesigned();
    void storedTransparency_data();
    void storedTransparency();
    void handCursorOverTheButton();
    void backgroundPicture();
    void recordLine_data();
    void recordLine();
};

void TestComplete::levelCaption_data()
{
    QTest::addColumn<Level>("won");
    QTest::addColumn<QString>("stored"); // "Level" in the settings by now; null: key absent
    QTest::addColumn<QString>("caption");
    QTest::newRow("Easy") << Level::Easy << "Easy" << Easy;
    QTest::newRow("Normal") << Level::Normal << "Normal" << Normal;
    // A null stored value leaves the Level key unwritten, so this row covers a settings file with
    // no level at all.
    QTest::newRow("Hard") << Level::Hard << QString() << Hard;
    // A game kept at Hard, won after the settings were saved at Easy: the
    // records count it under Hard, and so does the window.
    QTest::newRow("Hard, settings since at Easy") << Level::Hard << "Easy" << Hard;
    // The reverse of the row above: the caption follows the won game's level, never the stored
    // one.
    QTest::newRow("Easy, settings since at Normal") << Level::Easy << "Normal" << Easy;
}

void TestComplete::levelCaption()
{
    QFETCH(Level, won);
    QFETCH(QString, stored);
    QFETCH(QString, caption);
    TestEnvironment env;
    // Written before FrmMain is built, so the setting is already in place when the windows are
    // made.
    if (!stored.isNull())
        WriteSetting(QString::fromLatin1(SettingKey::Level), stored);
    FrmMain frm;
    // The caption is read right after construction, without showing the window.
    FrmComplete window(frm, wonGame(won));
    QCOMPARE(window.lblLevel->text(), caption);
}

void TestComplete::showsResults_data()
{
    QTest::addColumn<CloseWay>("way");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("moves");
    // clang-format off
    QTest::newRow("button") << CloseWay::Button << "95" << "40";
    // Numbers go in as text, are parsed for the game, and are compared as text against the labels.
    // The 0 row checks that zero seconds still shows as "0 Sec.".
    QTest::newRow("Enter") << CloseWay::Enter << "157" << "1";
    QTest::newRow("close box") << CloseWay::CloseBox << "0" << "12";
    // clang-format on
}

void TestComplete::showsResults()
{
    QFETCH(CloseWay, way);
    QFETCH(QString, seconds);
    QFETCH(QString, moves);
    TestEnvironment env;
    FrmMain frm;
    FrmComplete window(frm, wonGame(Level::Easy, seconds.toLongLong(), moves.toLongLong()));
    // Nothing is shown before the window shows.
    QCOMPARE(window.lblTime->text(), QString());

    // Filled inside the modal loop, because after exec returns the checks must see what was on
    // screen while the window was up.
    QString time, clicks;
    bool modal = false;
    runModal(window, [&] {
        time = window.lblTime->text();
        clicks = window.lblClicks->text();
        // The active modal widget being this window shows that exec made it application-modal.
        modal = QApplication::activeModalWidget() == &window;
        switch (way) {
        case CloseWay::Button: QTest::mouseClick(window.cmdExit, Qt::LeftButton); break;
        // Return reaches cmdExit because it is the default button (checked in windowAsDesigned).
        case CloseWay::Enter: QTest::keyClick(&window, Qt::Key_Return); break;
        // close() takes the same path as the close box of the frame.
        case CloseWay::CloseBox: window.close(); break;
        }
    });

    QCOMPARE(time, seconds + QStringLiteral(" Sec."));
    QCOMPARE(clicks, moves);
    QVERIFY(modal);
    QVERIFY(!window.isVisible());
    // Closing hides the window but leaves its labels filled.
    QCOMPARE(window.lblTime->text(), seconds + QStringLiteral(" Sec."));
}

void TestComplete::escapeDoesNotClose()
{
    TestEnvironment env;
    FrmMain frm;
    FrmComplete window(frm, wonGame());
    bool openAfterEscape = false;
    runModal(window, [&] {
        QTest::keyClick(&window, Qt::Key_Escape);
        // The short wait lets any close posted by Escape run before visibility is read. The window
        // is then closed by hand so that exec returns.
        QTest::qWait(10);
        openAfterEscape = window.isVisible();
        window.close();
    });
    QVERIFY(openAfterEscape);
}

void TestComplete::windowAsDesigned()
{
    TestEnvironment env;
    FrmMain frm;
    FrmComplete window(frm, wonGame());

    QCOMPARE(window.windowTitle(), QStringLiteral("Congratulation!"));
    // No Qt parent, even though the window is built from frm.
    QVERIFY(window.parentWidget() == nullptr);
    // Equal cache keys mean the very same icon data is shared, not just one that looks alike.
    QCOMPARE(window.windowIcon().cacheKey(), frm.windowIcon().cacheKey());
    // A fixed frame with a close box only.
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.minimumSize(), QSize(399, 365));
    // Equal minimum and maximum sizes fix the window at 399×365.
    QCOMPARE(window.maximumSize(), QSize(399, 365));
    // Centred on the screen that the test platform reports.
    QCOMPARE(window.geometry().center(), env.platform().screen.center());
    // No owner, but a transient of the main window once shown: a Wayland
    // compositor then opens it over the game.
    frm.show();
    window.show();
    QCOMPARE(window.windowHandle()->transientParent(), frm.windowHandle());
    QVERIFY(window.parentWidget() == nullptr);
    window.close();

    // Where each control sits, in window coordinates, and its font size in points.
    struct Expected {
        QWidget *control;
        QRect place;
        double points;
    };
    const QList<Expected> controls = {
        {window.lblTime, QRect(104, 132, 125, 21), 12},
        {window.lblClicks, QRect(88, 172, 142, 21), 12},
        {window.lblLevel, QRect(88, 208, 142, 21), 12},
        {window.cmdExit, QRect(11, 312, 377, 41), 9},
    };
    for (const Expected &e : controls) {
        QCOMPARE(e.control->geometry(), e.place);
        QCOMPARE(e.control->font().pointSizeF(), e.points);
    }
    // Each value ends at its label's right edge, Persian text included, in
    // dark grey over the background picture.
    window.lblTime->setText(QStringLiteral("95 Sec."));
    window.lblClicks->setText(QStringLiteral("40"));
    window.lblLevel->setText(Normal);
    // grab renders the window without it being shown. RGB32 makes pixel() return opaque values
    // that distance can compare.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QLabel *label : {window.lblTime, window.lblClicks, window.lblLevel}) {
        // A tolerance of 90 takes in the anti-aliased edges of 0x404040 text. Pure 0x666666 grey,
        // at 114, falls outside it.
        const QRect text = spanOf(shown, qRgb(0x40, 0x40, 0x40), label->geometry(), 90);
        // A right gap of at most 4 px pins the text to the label's right edge. A left gap over 40
        // px rules out text that starts at the left.
        QVERIFY2(!text.isEmpty() && label->geometry().right() - text.right() <= 4
                     && text.left() - label->geometry().left() > 40,
                 qPrintable(label->text()));
        // The label must not paint its own background, so the picture behind it shows through.
        QVERIFY(!label->autoFillBackground());
    }
    QCOMPARE(window.cmdExit->text(), QStringLiteral("بـازگـشـت"));
    // Being the default button is what lets Enter close the window in showsResults.
    QVERIFY(window.cmdExit->isDefault());
}

void TestComplete::storedTransparency_data()
{
    QTest::addColumn<QString>("trans");
    QTest::addColumn<QString>("transValue");
    QTest::addColumn<int>("alpha"); // -1: opaque, not layered
    // clang-format off
    QTest::newRow("on, 180") << "1" << "180" << 180;
    QTest::newRow("off") << "0" << "180" << -1;
    QTest::newRow("never stored") << QString() << QString() << -1;
    QTest::newRow("Trans unreadable") << "yes" << "180" << -1;
    QTest::newRow("TransValue unreadable") << "1" << "half" << -1;
    // Each unreadable or out-of-range pair falls back to an opaque window; 99999 is more than
    // 65535.
    QTest::newRow("TransValue beyond 16 bits") << "1" << "99999" << -1;
    // clang-format on
}

void TestComplete::storedTransparency()
{
    QFETCH(QString, trans);
    QFETCH(QString, transValue);
    QFETCH(int, alpha);
    TestEnvironment env;
    if (!trans.isNull())
        WriteSetting(QString::fromLatin1(SettingKey::Trans), trans);
    if (!transValue.isNull())
        WriteSetting(QString::fromLatin1(SettingKey::TransValue), transValue);
    FrmMain frm;
    FrmComplete window(frm, wonGame());
    // alphas is keyed by widget. The -1 default means the window never got an alpha.
    QCOMPARE(env.platform().alphas.value(&window, -1), alpha);
    // The layered style is present exactly when an alpha was set.
    QCOMPARE(bool(env.platform().styles.value(&window) & Platform::LayeredStyle), alpha >= 0);
}

void TestComplete::handCursorOverTheButton()
{
    TestEnvironment env;
    FrmMain frm;
    FrmComplete window(frm, wonGame());
    window.show();
    // Waits until the window is on screen before any mouse events are sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A plain move at (5, 5) inside the button, with the global point mapped to match.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), window.cmdExit->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.cmdExit, &move);
    // The move alone puts the hand cursor on cmdExit and on nothing else.
    QCOMPARE(env.platform().handCursorOn, QList<QWidget *>{window.cmdExit});
    QTest::mousePress(window.cmdExit, Qt::LeftButton);
    // handCursorOn records each call, so the press adds a second entry.
    QCOMPARE(env.platform().handCursorOn.size(), 2);
    QTest::mouseRelease(window.cmdExit, Qt::LeftButton);
}

void TestComplete::backgroundPicture()
{
    // Read straight from the resource, with no window involved, and converted so that pixels
    // compare as opaque RGB.
    const QImage picture = QImage(QStringLiteral(":/complete-bg.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), QSize(400, 400));
    // The band: a gradient from top to bottom over a darker line.
    QVERIFY(distance(picture.pixel(2, 0), qRgb(0xFE, 0xB8, 0x5C)) <= 6);
    QVERIFY(distance(picture.pixel(2, 93), qRgb(0xFB, 0x9D, 0x24)) <= 6);
    QCOMPARE(picture.pixel(2, 94), qRgb(0xDC, 0x78, 0x00));
    QCOMPARE(picture.pixel(2, 95), qRgb(0xFB, 0xFB, 0xFB));
    // Below the band, the picture is the same light grey down to its bottom-right corner.
    QCOMPARE(picture.pixel(399, 399), qRgb(0xFB, 0xFB, 0xFB));
    // White letters in the band.
    const QRect letters = spanOf(picture, qRgb(255, 255, 255), QRect(0, 0, 400, 94), 30);
    // Each edge of the lettering must lie within 4 px of where it is expected.
    QVERIFY2(qAbs(letters.left() - 36) <= 4 && qAbs(letters.right() - 364) <= 4 && qAbs(letters.top() - 26) <= 4
                 && qAbs(letters.bottom() - 74) <= 4,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(letters.x())
                            .arg(letters.y())
                            .arg(letters.width())
                            .arg(letters.height())));
    // Three grey captions, colons lined up near column 247, none beyond 364.
    const QList<QPair<int, int>> rows = {{133, 152}, {172, 192}, {211, 235}};
    // Each pair is the expected top and bottom row of one caption.
    for (const auto &[top, bottom] : rows) {
        // Searches rows top − 4 through bottom + 4. For 133 and 152, the height is 152 − 133 + 9 =
        // 28, which covers rows 129 to 156.
        const QRect caption = spanOf(picture, qRgb(0x66, 0x66, 0x66), QRect(0, top - 4, 400, bottom - top + 9), 60);
        // The right edge may reach 366, which leaves 2 px of slack past 364.
        QVERIFY2(!caption.isEmpty() && qAbs(caption.left() - 247) <= 4 && caption.right() <= 366
                     && qAbs(caption.top() - top) <= 5 && qAbs(caption.bottom() - bottom) <= 5,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(caption.x())
                                .arg(caption.y())
                                .arg(caption.width())
                                .arg(caption.height())));
    }

    // The window shows it unscaled at its top-left corner.
    TestEnvironment env;
    // Only this part needs the test environment; the checks above read the resource directly.
    FrmMain frm;
    FrmComplete window(frm, wonGame());
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(2, 94), picture.pixel(2, 94));
    QCOMPARE(shown.pixel(300, 50), picture.pixel(300, 50));
    // (398, 364) is the window's bottom-right pixel, so matching there and at two other spots
    // shows the picture drawn at the origin and unscaled.
    QCOMPARE(shown.pixel(398, 364), picture.pixel(398, 364));
}

void TestComplete::recordLine_data()
{
    QTest::addColumn<QByteArray>("fileBefore"); // the records file as the game finds it; null: none
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QString>("line");
    // One stored line holding a best of 45 seconds and 12 moves at Easy for the built-in picture,
    // judging by the rows that beat it with 44 seconds or 11 moves.
    const QByteArray best = "built-in Easy 45 12\n";
    // clang-format off
    QTest::newRow("first game") << QByteArray() << "45" << "12" << "نخستین رکورد";
    // A record kept at Hard only still counts as nothing for Easy.
    QTest::newRow("first at this level") << QByteArray("built-in Hard 45 12\n") << "45" << "12" << "نخستین رکورد";
    QTest::newRow("a better time") << best << "44" << "30" << "رکورد تازه!";
    // Beating either the time or the move count alone is enough for the new-record text.
    QTest::newRow("a better move count") << best << "300" << "11" << "رکورد تازه!";
    QTest::newRow("both better") << best << "3" << "9" << "رکورد تازه!";
    QTest::newRow("neither") << best << "46" << "13" << "بهترین: 45 ثانیه، 12 حرکت";
    // A tie is not a new record; the stored best is shown as it was in the row above.
    QTest::newRow("a tie") << best << "45" << "12" << "بهترین: 45 ثانیه، 12 حرکت";
    QTest::newRow("long figures") << QByteArray("built-in Easy 99998 9998\n") << "99999" << "9999"
                                  << "بهترین: 99998 ثانیه، 9998 حرکت";
    // 100000 seconds is beyond what the records keep, so the line stays empty.
    QTest::newRow("beyond what is kept: nothing said") << best << "100000" << "12" << "";
    // clang-format on
}

// The records line: what it says, and that it sits under the level, in its
// font and colour, ending at the same right edge as the values above it.
void TestComplete::recordLine()
{
    QFETCH(QByteArray, fileBefore);
    QFETCH(QString, seconds);
    QFETCH(QString, moves);
    QFETCH(QString, line);
    TestEnvironment env;
    const QString path = RecordsFilePath();
    if (!fileBefore.isNull()) {
        // The directory may not exist yet in a fresh test environment.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // Fails unless every byte was written.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(fileBefore) == fileBefore.size());
    }
    FrmMain frm;
    // Won as the session says it: the game is counted beside the window.
    const GameState won = wonGame(Level::Easy, seconds.toLongLong(), moves.toLongLong());
    // Emitted before the window is built, so the keeper has already counted this game when
    // lastCount is handed to the window.
    emit frm.session.ended(GameEnd::Won, won);
    FrmComplete window(frm, won, frm.keeper().lastCount());
    QImage shown;
    // Grabbed inside the modal loop, so the window is laid out as it is while shown.
    runModal(window, [&] {
        shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        window.close();
    });
    QCOMPARE(window.lblRecord->text(), line);

    QLabel *record = window.lblRecord;
    QCOMPARE(record->geometry(), QRect(11, 244, 219, 21));
    QVERIFY(record->geometry().top() > window.lblLevel->geometry().bottom());
    QVERIFY(record->geometry().bottom() < window.cmdExit->geometry().top());
    QCOMPARE(record->font(), window.lblLevel->font());
    QCOMPARE(record->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
    QVERIFY(!record->autoFillBackground());
    // An empty line has no pixels to look for.
    if (line.isEmpty())
        return;
    // In the grab's own pixels, so that a denser screen is checked alike.
    const qreal density = shown.devicePixelRatio();
    // Scales a logical rectangle into grab pixels. At a density of 2, (11, 244, 219, 21) becomes
    // (22, 488, 438, 42).
    const auto inPixels = [density](const QRect &r) {
        return QRect((QPointF(r.topLeft()) * density).toPoint(), (QSizeF(r.size()) * density).toSize());
    };
    const QRect place = inPixels(record->geometry());
    const QRect text = spanOf(shown, qRgb(0x40, 0x40, 0x40), place, 90);
    // The 4 px slack scales with the density. text.left() > place.left() requires the text not to
    // start at the label's left edge.
    QVERIFY2(!text.isEmpty() && place.right() - text.right() <= 4 * density && text.left() > place.left(),
             qPrintable(QStringLiteral("%1: %2..%3").arg(line).arg(text.left()).arg(text.right())));
    // The value above ends at the same column.
    const QRect level = spanOf(shown, qRgb(0x40, 0x40, 0x40), inPixels(window.lblLevel->geometry()), 90);
    // The records line and the level value above it end within 4 px of the same column.
    QVERIFY(qAbs(level.right() - text.right()) <= 4 * density);
}

QTEST_MAIN(TestComplete)
#include "tst_complete.moc"

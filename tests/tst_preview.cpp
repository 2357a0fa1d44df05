// The preview window: its kind, its size from the board's picture, its
// stored place, dragging by the picture, closing, and its opacity.
#include "board/twips.h"
#include "main_window/frm_main.h"
#include "main_window/mod_main.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_pictures.h"
#include "support/test_support.h"
#include "windows/frm_preview.h"

#include <QLabel>
#include <QWindow>
#include <QtTest>

namespace {

QImage filled(QSize size, QRgb colour = qRgb(30, 160, 90))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void sendMove(QWidget *target, Qt::MouseButtons buttons, QPoint at = QPoint(20, 15))
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// The toolbar's preview command, up to the activation that follows it.
void showPreview(FrmMain &frm)
{
    frm.ImgThumbToolBar_Click();
    QVERIFY(frm.Preview()->isVisible());
    QTRY_VERIFY(frm.Preview()->isActiveWindow());
}

// Makes the preview the active window again, as coming back to it from
// another window of the program does.
void reactivate(FrmMain &frm, FrmPreview *preview)
{
    frm.activateWindow();
    QTRY_VERIFY(frm.isActiveWindow());
    preview->activateWindow();
    QTRY_VERIFY(preview->isActiveWindow());
}

QString stored(const TestEnvironment &env, const QString &key)
{
    for (const QString &line : env.storedSettings())
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return QString();
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void kindOfWindow();
    void sizeIsAThirdOfThePicture_data();
    void sizeIsAThirdOfThePicture();
    void frameResizeStretchesUntilTheNextActivation();
    void outerSizeTakesTheReportedFrame();
    void placeIsNotStoredWherePositionsAreUnknown();
    void storedPlace_data();
    void storedPlace();
    void screenChangeBringsItBackWhole();
    void pointerOverThePicture_data();
    void pointerOverThePicture();
    void restingPointerLeavesTheFileAlone();
    void draggedPlaceIsKeptAcrossRuns();
    void closing_data();
    void closing();
    void opacity_data();
    void opacity();
};

void TestPreview::kindOfWindow()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    FrmPreview *preview = frm.Preview();
    QVERIFY(!preview->isVisible());
    QVERIFY(!preview->parentWidget());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Preview"));
    const Qt::WindowFlags flags = preview->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(env.platform().topMost.contains(preview));
    QCOMPARE(preview->ImgThumb->toolTip(), QStringLiteral("Double Click to Close"));
    QCOMPARE(preview->ImgThumb->pos(), QPoint(0, 0));

    // No owner, yet stacked with the main window: a transient of it, which
    // window managers keep above a focused full-screen main window.
    frm.show();
    preview->show();
    QVERIFY(preview->windowHandle());
    QCOMPARE(preview->windowHandle()->transientParent(), frm.windowHandle());
    QVERIFY(!preview->parentWidget());
}

void TestPreview::sizeIsAThirdOfThePicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("built-in 800 x 600") << QSize(800, 600) << QSize(267, 200);
    QTest::newRow("400 x 300") << QSize(400, 300) << QSize(133, 100);
    // Fitted to the 1080-pixel window first: 270 x 1080 on the board.
    QTest::newRow("tall 500 x 2000") << QSize(500, 2000) << QSize(90, 360);
}

void TestPreview::sizeIsAThirdOfThePicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, expected);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    if (picture != QSize(800, 600)) {
        frm.board.assignPicture(filled(picture, qRgb(200, 40, 150)));
        frm.LayOutBoard();
    }
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->frameGeometry().size(), expected);
    QCOMPARE(preview->ImgThumb->geometry(), QRect(QPoint(0, 0), expected));
    if (picture != QSize(800, 600))
        QCOMPARE(preview->ImgThumb->grab().toImage().pixel(expected.width() / 2, expected.height() / 2),
                 qRgb(200, 40, 150));
}

void TestPreview::outerSizeTakesTheReportedFrame()
{
    // A frame with a caption, as the window manager reports it; a shadow
    // drawn around it is not part of it and must not shrink the picture.
    TestEnvironment env;
    env.platform().frame = QMargins(5, 29, 5, 5);
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    QCOMPARE(preview->size(), QSize(267 - 10, 200 - 34));
    QCOMPARE(preview->ImgThumb->size(), QSize(267, 200));
}

void TestPreview::placeIsNotStoredWherePositionsAreUnknown()
{
    TestEnvironment env;
    env.platform().reportsPositions = false;
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    sendMove(preview->ImgThumb, Qt::NoButton);
    sendMove(preview->ImgThumb, Qt::LeftButton);
    preview->close();
    QVERIFY(stored(env, QStringLiteral("Top")).isEmpty());
    QVERIFY(stored(env, QStringLiteral("Left")).isEmpty());
}

void TestPreview::frameResizeStretchesUntilTheNextActivation()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    preview->resize(500, 120);
    // The picture covers the outer size, frame included.
    QVERIFY(preview->frameGeometry().width() > 500);
    QCOMPARE(preview->ImgThumb->size(), preview->frameGeometry().size());
    reactivate(frm, preview);
    QCOMPARE(preview->frameGeometry().size(), QSize(267, 200));
    QCOMPARE(preview->ImgThumb->size(), QSize(267, 200));
}

void TestPreview::storedPlace_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QPoint>("expected"); // (-1, -1): the top-right corner of the game's screen
    // clang-format off
    QTest::newRow("on the screen") << "3000" << "4500" << QPoint(300, 200);
    QTest::newRow("off the screen, not clamped") << "99990" << "60000" << QPoint(4000, 6666);
    QTest::newRow("fractional") << "150.4" << "1.25e3" << QPoint(83, 10);
    QTest::newRow("nothing stored") << "" << "" << QPoint(-1, -1);
    // clang-format on
}

void TestPreview::storedPlace()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(QPoint, expected);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    if (!top.isEmpty())
        WriteSetting(QString::fromLatin1(SettingKey::Top), top);
    if (!left.isEmpty())
        WriteSetting(QString::fromLatin1(SettingKey::Left), left);

    // At load, still hidden, and at activation: the place stored since then.
    // With none stored, the corner that covers neither the toolbar's button
    // nor the board's middle, its outer frame flush with the screen's edges.
    const auto cornerPlace = [&] {
        const QMargins frame = env.platform().frame;
        return QPoint(env.platform().screen.right() + 1 - frm.Preview()->width() - frame.left() - frame.right(),
                      env.platform().screen.top());
    };
    if (expected == QPoint(-1, -1)) {
        QCOMPARE(frm.Preview()->pos(), cornerPlace());
        showPreview(frm);
        QCOMPARE(frm.Preview()->pos(), cornerPlace());
        QVERIFY(!frm.Preview()->frameGeometry().intersects(
            QRect(frm.PicToolbarMenu->mapToGlobal(QPoint(0, 0)), frm.PicToolbarMenu->size())));
        QVERIFY(!frm.Preview()->frameGeometry().contains(env.platform().screen.center()));
    } else {
        QCOMPARE(frm.Preview()->pos(), expected);
        showPreview(frm);
        QCOMPARE(frm.Preview()->pos(), expected);
    }
    WriteSetting(QString::fromLatin1(SettingKey::Top), QStringLiteral("1500"));
    WriteSetting(QString::fromLatin1(SettingKey::Left), QStringLiteral("750"));
    reactivate(frm, frm.Preview());
    QCOMPARE(frm.Preview()->pos(), QPoint(50, 100));
}

// The screen shrinks under a preview near its right edge: the preview
// comes back whole onto the new screen, that place is kept, and its size
// follows the board refitted to the smaller screen.
void TestPreview::screenChangeBringsItBackWhole()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    // A picture larger than either screen's board, so the board shrinks.
    OpenImageFile(frm, env.file(QStringLiteral("large.png"), EncodedPicture("PNG", QSize(2400, 1800))));
    QTRY_COMPARE(frm.picturesUnderWay, 0);
    WriteSetting(QString::fromLatin1(SettingKey::Top), QStringLiteral("1500"));
    WriteSetting(QString::fromLatin1(SettingKey::Left), QStringLiteral("25500")); // 1700 px
    showPreview(frm);
    QCOMPARE(frm.Preview()->pos(), QPoint(1700, 100));
    const QSize before = frm.Preview()->size();

    // The screen drops to 1280 x 720, and the full-screen window with it.
    env.platform().screen = QRect(0, 0, 1280, 720);
    frm.setWindowState(Qt::WindowNoState);
    frm.setGeometry(0, 0, 1280, 720);
    QTRY_COMPARE(frm.height(), 720);
    const QRect outer = frm.Preview()->frameGeometry();
    QVERIFY2(
        env.platform().screen.contains(outer),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())));
    QCOMPARE(frm.Preview()->y(), 100);
    QVERIFY(frm.Preview()->size().height() < before.height());
    QCOMPARE(frm.Preview()->frameGeometry().height(), twips::toPixels(frm.board.picMainHeight() / 3.0f));
    // Kept: the next activation leaves it where it is.
    const QPoint place = frm.Preview()->pos();
    reactivate(frm, frm.Preview());
    QCOMPARE(frm.Preview()->pos(), place);
}

void TestPreview::pointerOverThePicture_data()
{
    QTest::addColumn<Qt::MouseButtons>("buttons");
    QTest::addColumn<bool>("moves");
    QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton) << false;
    QTest::newRow("left") << Qt::MouseButtons(Qt::LeftButton) << true;
    QTest::newRow("right") << Qt::MouseButtons(Qt::RightButton) << false;
    QTest::newRow("middle") << Qt::MouseButtons(Qt::MiddleButton) << false;
    QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << false;
}

void TestPreview::pointerOverThePicture()
{
    QFETCH(Qt::MouseButtons, buttons);
    QFETCH(bool, moves);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    preview->move(140, 70);
    QVERIFY(stored(env, QStringLiteral("Top")).isEmpty());

    if (buttons != Qt::NoButton) {
        QTest::mousePress(preview->ImgThumb, Qt::LeftButton);
        QCOMPARE(preview->cursor().shape(), Qt::SizeAllCursor);
    }
    sendMove(preview->ImgThumb, buttons);
    sendMove(preview->ImgThumb, buttons, QPoint(22, 16));

    QCOMPARE(env.platform().systemMoves, moves ? QList<QWidget *>{preview} : QList<QWidget *>{});
    QCOMPARE(preview->pos(), QPoint(140, 70));
    QCOMPARE(stored(env, QStringLiteral("Top")), QStringLiteral("1050"));
    QCOMPARE(stored(env, QStringLiteral("Left")), QStringLiteral("2100"));
    QCOMPARE(preview->cursor().shape(), Qt::ArrowCursor);
}

void TestPreview::restingPointerLeavesTheFileAlone()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    FrmPreview *preview = frm.Preview();
    preview->move(140, 70);
    FlushSettings();
    // The file is replaced whole at every rewrite: count the files it was.
    auto fileIdentity = [&env] { return FileVersion(env.settingsFile()); };
    QSet<QString> files{fileIdentity()};
    for (int i = 0; i < 40; ++i) {
        sendMove(preview->ImgThumb, Qt::NoButton, QPoint(10 + i, 10));
        QCoreApplication::processEvents();
        files << fileIdentity();
    }
    // At most once for the new place (the store may still be holding it),
    // then never again while nothing moves.
    QVERIFY(files.size() <= 2);
    QCOMPARE(stored(env, QStringLiteral("Top")), QStringLiteral("1050"));
}

void TestPreview::draggedPlaceIsKeptAcrossRuns()
{
    TestEnvironment env;
    {
        FrmMain frm;
        frm.startUp();
        frm.ImgThumbToolBar_Click();
        FrmPreview *preview = frm.Preview();
        sendMove(preview->ImgThumb, Qt::LeftButton);
        QCOMPARE(env.platform().systemMoves.size(), 1);
        // The window system moves the window after the drag has begun,
        // with no pointer event over the picture in between.
        preview->move(700, 400);
        frm.close();
    }
    // On disk by the end of the run.
    QSettings file(env.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Settings/Top")).toString(), QStringLiteral("6000"));
    QCOMPARE(file.value(QStringLiteral("Settings/Left")).toString(), QStringLiteral("10500"));

    FrmMain next;
    next.startUp();
    showPreview(next);
    QCOMPARE(next.Preview()->pos(), QPoint(700, 400));
}

void TestPreview::closing_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("closes");
    QTest::newRow("double-click") << "double-click" << true;
    QTest::newRow("close box") << "close box" << true;
    QTest::newRow("right double-click") << "right double-click" << false;
}

void TestPreview::closing()
{
    QFETCH(QString, way);
    QFETCH(bool, closes);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    showPreview(frm);
    QPointer<FrmPreview> preview = frm.Preview();
    QCOMPARE(frm.previewShown, true);

    if (way == QLatin1String("double-click"))
        QTest::mouseDClick(preview->ImgThumb, Qt::LeftButton);
    else if (way == QLatin1String("right double-click"))
        QTest::mouseDClick(preview->ImgThumb, Qt::RightButton);
    else
        preview->close();

    if (!closes) {
        QVERIFY(preview->isVisible());
        QCOMPARE(frm.previewShown, true);
        return;
    }
    QCOMPARE(frm.previewShown, false);
    QTRY_VERIFY(preview.isNull());
    QVERIFY(!frm.isPreviewLoaded());
    // One click of the preview button shows it again.
    showPreview(frm);
    QCOMPARE(frm.previewShown, true);
}

void TestPreview::opacity_data()
{
    QTest::addColumn<QString>("trans");
    QTest::addColumn<QString>("transValue");
    QTest::addColumn<int>("atLoad"); // -1: not layered
    QTest::addColumn<int>("whenShown");
    // clang-format off
    QTest::newRow("on, 120") << "1" << "120" << 230 << 120;
    QTest::newRow("off") << "0" << "120" << -1 << -1;
    // An unreadable switch counts as on.
    QTest::newRow("switch not a number") << "yes" << "120" << 230 << 120;
    QTest::newRow("value not a number") << "1" << "dim" << 230 << 230;
    // clang-format on
}

void TestPreview::opacity()
{
    QFETCH(QString, trans);
    QFETCH(QString, transValue);
    QFETCH(int, atLoad);
    QFETCH(int, whenShown);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    WriteSetting(QString::fromLatin1(SettingKey::Trans), trans);
    WriteSetting(QString::fromLatin1(SettingKey::TransValue), transValue);
    FrmPreview *preview = frm.Preview();
    QCOMPARE(env.platform().alphas.value(preview, -1), atLoad);
    showPreview(frm);
    QCOMPARE(env.platform().alphas.value(preview, -1), whenShown);
    // Switched off later: an open preview keeps what it has.
    WriteSetting(QString::fromLatin1(SettingKey::Trans), QStringLiteral("0"));
    reactivate(frm, preview);
    QCOMPARE(env.platform().alphas.value(preview, -1), whenShown);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

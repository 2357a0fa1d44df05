// The toolbar: the menu button's hover, the strip's buttons and the
// preview toggle, driven through the main window like a player would.
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "support/modal_watcher.h"
#include "support/test_support.h"
#include "ui/hit_area.h"
#include "windows/frm_preview.h"

#include <QLabel>
#include <QtTest>

namespace {

// Points in the main window, in pixels.
const QPoint OnMenuButton(30, 30);
const QPoint OnBackground(600, 20);

QPoint onStrip(const FrmMain &frm, int x)
{
    return frm.PicToolBar->mapTo(&frm, QPoint(x, 20));
}

bool hoverLook(const FrmMain &frm)
{
    return frm.PicToolbarMenu->pixmap().cacheKey() == frm.PicToolbarMenuHover.cacheKey();
}

void moveTo(FrmMain &frm, QPoint p)
{
    QTest::mouseMove(frm.windowHandle(), p);
}

// The window only hears of a move to a new place: start from the background,
// wherever the previous test left the pointer.
void showStrip(FrmMain &frm)
{
    moveTo(frm, OnBackground);
    moveTo(frm, OnMenuButton);
    QVERIFY(!frm.PicToolBar->isHidden());
}

} // namespace

class TestToolbar : public QObject {
    Q_OBJECT
private slots:
    void eachIconHasItsButton_data();
    void eachIconHasItsButton();
    void hoverShowsAndHides();
    void handCursorOnButtons();
    void settingsAndAboutHideTheStrip_data();
    void settingsAndAboutHideTheStrip();
    void otherButtonsLeaveTheStrip();
    void previewToggle();
};

void TestToolbar::eachIconHasItsButton_data()
{
    QTest::addColumn<int>("iconCentre");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("imgOpen") << 31 << QStringLiteral("imgOpen") << QString::fromUtf8("(Ctrl+O) فراخوانى تصوير");
    QTest::newRow("imgRandom") << 69 << QStringLiteral("imgRandom") << QString::fromUtf8("(Ctrl+R) دگرگونى");
    QTest::newRow("ImgThumbToolBar") << 107 << QStringLiteral("ImgThumbToolBar") << QString::fromUtf8("پيشنمايش");
    QTest::newRow("ImgSetting") << 157 << QStringLiteral("ImgSetting") << QString::fromUtf8("(Ctrl+S) تنظيمات");
    QTest::newRow("imgAbout") << 199 << QStringLiteral("imgAbout") << QString::fromUtf8("(F1) درباره برنامه");
    QTest::newRow("imgClose") << 241 << QStringLiteral("imgClose") << QString::fromUtf8("(Ctrl+Q) خروج از برنامه");
}

// The buttons are invisible: what the player aims at is the icon drawn in
// the strip's picture, so each icon's centre must land on its own button.
void TestToolbar::eachIconHasItsButton()
{
    QFETCH(int, iconCentre);
    QFETCH(QString, button);
    QFETCH(QString, toolTip);
    TestEnvironment env;
    FrmMain frm;
    const QHash<QString, HitArea *> buttons = {
        {QStringLiteral("imgOpen"), frm.imgOpen},
        {QStringLiteral("imgRandom"), frm.imgRandom},
        {QStringLiteral("ImgThumbToolBar"), frm.ImgThumbToolBar},
        {QStringLiteral("ImgSetting"), frm.ImgSetting},
        {QStringLiteral("imgAbout"), frm.imgAbout},
        {QStringLiteral("imgClose"), frm.imgClose},
    };
    QWidget *hit = frm.PicToolBar->childAt(iconCentre, 20);
    QCOMPARE(hit, buttons.value(button));
    QCOMPARE(hit->toolTip(), toolTip);
    QCOMPARE(frm.PicToolbarMenu->toolTip(), QStringLiteral("Tilvane"));
    // The strip overlaps the button so the pointer can cross without
    // touching the background.
    QVERIFY(frm.PicToolBar->geometry().intersects(frm.PicToolbarMenu->geometry()));
}

void TestToolbar::hoverShowsAndHides()
{
    TestEnvironment env;
    // The board is centred on the screen: make it the test screen's size.
    env.platform().screen = QGuiApplication::primaryScreen()->geometry();
    FrmMain frm;
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QVERIFY(frm.PicToolBar->isHidden());
    QVERIFY(!hoverLook(frm));

    const QPoint tile = frm.PicObjects[4]->mapTo(&frm, frm.PicObjects[4]->rect().center());
    const QPoint container = frm.PicObjectsBorder->mapTo(&frm, QPoint(1, 1));
    QCOMPARE(frm.childAt(container), frm.PicObjectsBorder);
    for (const QPoint away : {OnBackground, container, tile}) {
        showStrip(frm);
        QVERIFY(hoverLook(frm));
        // Along the strip, over its buttons and the gaps between them.
        for (int x = 2; x < 260; x += 6) {
            moveTo(frm, onStrip(frm, x));
            QVERIFY2(!frm.PicToolBar->isHidden(), qPrintable(QStringLiteral("x=%1").arg(x)));
        }
        QVERIFY(hoverLook(frm));
        moveTo(frm, away);
        QVERIFY(frm.PicToolBar->isHidden());
        QVERIFY(!hoverLook(frm));
    }
}

void TestToolbar::handCursorOnButtons()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    auto &cursorOn = env.platform().handCursorOn;
    moveTo(frm, OnBackground);
    moveTo(frm, OnMenuButton);
    QCOMPARE(cursorOn.count(frm.PicToolbarMenu), 1);
    moveTo(frm, OnMenuButton + QPoint(3, 0));
    QTest::mousePress(frm.windowHandle(), Qt::LeftButton, {}, OnMenuButton + QPoint(3, 0));
    QTest::mouseRelease(frm.windowHandle(), Qt::LeftButton, {}, OnMenuButton + QPoint(3, 0));
    // Every move and every press sets it again.
    QCOMPARE(cursorOn.count(frm.PicToolbarMenu), 3);
    QVERIFY(!frm.PicToolBar->isHidden());

    cursorOn.clear();
    moveTo(frm, onStrip(frm, 199));
    QTest::mousePress(frm.windowHandle(), Qt::RightButton, {}, onStrip(frm, 199));
    QTest::mouseRelease(frm.windowHandle(), Qt::RightButton, {}, onStrip(frm, 199));
    QCOMPARE(cursorOn, (QList<QWidget *>{frm.imgAbout, frm.imgAbout}));
}

void TestToolbar::settingsAndAboutHideTheStrip_data()
{
    QTest::addColumn<int>("iconCentre");
    QTest::addColumn<QString>("window");
    QTest::newRow("settings") << 157 << QStringLiteral("FrmSettings");
    QTest::newRow("about") << 199 << QStringLiteral("FrmAbout");
}

void TestToolbar::settingsAndAboutHideTheStrip()
{
    QFETCH(int, iconCentre);
    QFETCH(QString, window);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    showStrip(frm);
    ModalWatcher watcher;
    bool hiddenWhileOpen = false;
    QWidget *owner = nullptr;
    watcher.whileOpen = [&](QDialog *dlg) {
        hiddenWhileOpen = frm.PicToolBar->isHidden();
        owner = dlg->parentWidget();
    };
    QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {}, onStrip(frm, iconCentre));
    QCOMPARE(watcher.seen, QStringList{window});
    QVERIFY(hiddenWhileOpen);
    QCOMPARE(owner, &frm);
    // The pointer never touched the background: the button keeps its hover
    // look until it does.
    QVERIFY(frm.PicToolBar->isHidden());
    QVERIFY(hoverLook(frm));
}

void TestToolbar::otherButtonsLeaveTheStrip()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    showStrip(frm);
    ModalWatcher watcher;
    for (int icon : {31, 69, 107}) {
        QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {}, onStrip(frm, icon));
        QVERIFY2(!frm.PicToolBar->isHidden(), qPrintable(QString::number(icon)));
    }
    QCOMPARE(env.platform().dialogCalls.size(), 1);
    QCOMPARE(frm.previewShown, true);
    QVERIFY(watcher.seen.isEmpty());

    QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {}, onStrip(frm, 241));
    QCOMPARE(env.platform().endProcessCalls, 1);
    frm.UnloadPreview();
}

// The preview button shows the preview, then closes it; the preview's own
// ways of closing leave the flag so that the next click shows it again.
void TestToolbar::previewToggle()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    auto shown = [&frm] { return frm.isPreviewLoaded() && frm.Preview()->isVisible(); };

    frm.ImgThumbToolBar_Click();
    QVERIFY(shown());
    QCOMPARE(frm.previewShown, true);
    frm.ImgThumbToolBar_Click();
    QVERIFY(!frm.isPreviewLoaded());
    QCOMPARE(frm.previewShown, false);

    frm.ImgThumbToolBar_Click();
    QVERIFY(shown());
    frm.Preview()->close(); // its close box
    QTRY_VERIFY(!frm.isPreviewLoaded());
    QCOMPARE(frm.previewShown, false);
    frm.ImgThumbToolBar_Click();
    QVERIFY(shown());
    QCOMPARE(frm.previewShown, true);
    frm.UnloadPreview();
}

QTEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"

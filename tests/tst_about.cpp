// The about window: version, transparency, the maker's link, closing.
#include "main_window/frm_main.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "windows/frm_about.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Events are processed right after the move, so hover handling has run before the caller checks
// the underline.
void moveOnto(QWidget *window, QPoint placeInWindow)
{
    QTest::mouseMove(window, placeInWindow);
    QCoreApplication::processEvents();
}

// The centre of control in window coordinates, as QTest::mouseMove on the window expects.
QPoint centreOf(QWidget *control, QWidget *window)
{
    return control->mapTo(window, control->rect().center());
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void window();
    void storedTransparency_data();
    void storedTransparency();
    void linkOpensTheMakersPage();
    void linkUnderlineFollowsThePointer();
    void closing_data();
    void closing();
};

void TestAbout::window()
{
    TestEnvironment env;
    FrmMain frm;
    FrmAbout dlg(frm);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("About"));
    QCOMPARE(dlg.lblVersion->text(), QStringLiteral("Version 2.6"));
    QCOMPARE(dlg.parentWidget(), &frm);
    QCOMPARE(dlg.windowIcon().cacheKey(), frm.windowIcon().cacheKey());
    QCOMPARE(dlg.size(), QSize(384, 240));
    // Equal minimum and maximum sizes make the window impossible to resize.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    // None of the title-bar hints may be set, so the only ways out are the ones closing() checks.
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                  Qt::WindowSystemMenuHint})
        QVERIFY(!dlg.windowFlags().testFlag(button));
    QCOMPARE(dlg.PicSplash->geometry(), QRect(0, 16, 380, 100));
    QVERIFY(!dlg.PicSplash->isEnabled());
    QCOMPARE(dlg.LBL[1]->text(), QStringLiteral(":پايگاه اينترنتى"));
    QVERIFY(dlg.cmdOK->isDefault());
}

void TestAbout::storedTransparency_data()
{
    QTest::addColumn<QString>("trans");
    QTest::addColumn<QString>("transValue");
    // Stored values outside 0..255 are not clamped: each such row expects no alpha at all.
    QTest::addColumn<int>("alpha"); // -1: opaque, not layered

    // clang-format off
    QTest::newRow("on at 200") << "1" << "200" << 200;
    QTest::newRow("on at 255") << "1" << "255" << 255;
    QTest::newRow("off") << "0" << "200" << -1;
    QTest::newRow("first start, nothing stored") << "" << "" << -1;
    // Values the game never writes leave the window opaque.
    QTest::newRow("Trans not a number") << "yes" << "200" << -1;
    QTest::newRow("TransValue not a number") << "1" << "half" << -1;
    QTest::newRow("TransValue beyond 16 bits") << "1" << "99999" << -1;
    QTest::newRow("TransValue beyond 0..255") << "1" << "300" << -1;
    // clang-format on
}

void TestAbout::storedTransparency()
{
    QFETCH(QString, trans);
    QFETCH(QString, transValue);
    QFETCH(int, alpha);
    TestEnvironment env;
    // An empty column leaves the key unwritten, as on a first start.
    if (!trans.isEmpty())
        WriteSetting(QStringLiteral("Trans"), trans);
    if (!transValue.isEmpty())
        WriteSetting(QStringLiteral("TransValue"), transValue);
    FrmMain frm;
    FrmAbout dlg(frm);
    // value(&dlg, -1) turns an absent alpha into -1, and the style check then demands LayeredStyle
    // exactly when an alpha was recorded.
    QCOMPARE(env.platform().alphas.value(&dlg, -1), alpha);
    QCOMPARE(bool(env.platform().styles.value(&dlg) & Platform::LayeredStyle), alpha != -1);
}

void TestAbout::linkOpensTheMakersPage()
{
    TestEnvironment env;
    FrmMain frm;
    FrmAbout dlg(frm);
    dlg.show();
    QCOMPARE(dlg.lblWebSite->text(), QStringLiteral("www.tilvane.example"));
    QCOMPARE(dlg.lblWebSite->toolTip(), QStringLiteral("https://www.tilvane.example"));
    // The page the link opens must extend the address shown in the tooltip with /link/.
    QVERIFY(FrmMain::MakerPageAddress.startsWith(dlg.lblWebSite->toolTip() + QStringLiteral("/link/")));

    // Two clicks open the address twice and leave the window open: each click opens anew and none
    // closes the dialog.
    QTest::mouseClick(dlg.lblWebSite, Qt::LeftButton);
    QTest::mouseClick(dlg.lblWebSite, Qt::LeftButton);
    QCOMPARE(env.platform().openedUrls, (QStringList{FrmMain::MakerPageAddress, FrmMain::MakerPageAddress}));
    QVERIFY(dlg.isVisible());
    // The link is the first control given the hand cursor.
    QCOMPARE(env.platform().handCursorOn.first(), dlg.lblWebSite);

    // A press dragged off the link before its release opens nothing.
    QTest::mousePress(dlg.lblWebSite, Qt::LeftButton);
    // A release at (-30, 5) lies left of the label, so the count stays at the two earlier opens.
    QTest::mouseRelease(dlg.lblWebSite, Qt::LeftButton, Qt::NoModifier, QPoint(-30, 5));
    QCOMPARE(env.platform().openedUrls.size(), 2);
}

void TestAbout::linkUnderlineFollowsThePointer()
{
    TestEnvironment env;
    FrmMain frm;
    FrmAbout dlg(frm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // (5, 125) must be bare window: the banner covers rows 16 to 115, and no child sits there.
    const QPoint background(5, 125);
    QVERIFY(!dlg.childAt(background));
    const auto underlined = [&dlg] { return dlg.lblWebSite->font().underline(); };

    QVERIFY(!underlined());
    moveOnto(&dlg, centreOf(dlg.lblWebSite, &dlg));
    QVERIFY(underlined());
    QVERIFY(env.platform().handCursorOn.contains(dlg.lblWebSite));
    // Straight on to the neighbouring label, and the white strip: still on.
    moveOnto(&dlg, centreOf(dlg.LBL[1], &dlg));
    QVERIFY(underlined());
    moveOnto(&dlg, centreOf(dlg.lblVersion, &dlg));
    QVERIFY(underlined());
    // Only reaching bare window turns the underline off.
    moveOnto(&dlg, background);
    QVERIFY(!underlined());

    // The banner takes no input: over it is over the window itself.
    moveOnto(&dlg, centreOf(dlg.lblWebSite, &dlg));
    QVERIFY(underlined());
    moveOnto(&dlg, centreOf(dlg.PicSplash, &dlg));
    QVERIFY(!underlined());
}

void TestAbout::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter") << "enter";
    QTest::newRow("button") << "button";
}

void TestAbout::closing()
{
    QFETCH(QString, how);
    TestEnvironment env;
    FrmMain frm;
    FrmAbout dlg(frm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Escape is not one of its ways out.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(dlg.isVisible());
    // Return reaches cmdOK as the default button; either way the dialog must be accepted, not
    // rejected.
    if (how == QLatin1String("enter"))
        QTest::keyClick(&dlg, Qt::Key_Return);
    else
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

// QTEST_MAIN makes the application object first, so each slot builds its fixture and windows after
// it exists.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"

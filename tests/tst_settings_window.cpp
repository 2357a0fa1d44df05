// The settings window against a throw-away store and a scripted keyboard.
#include "main_window/frm_main.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "windows/frm_settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

namespace {

using Settings = QList<QPair<QString, QString>>;

// Writes each pair in list order. with() below appends a row's extra pairs after the defaults, so
// a row's own Trans or TransValue is written after the default for that key.
void store(const Settings &settings)
{
    for (const auto &[key, value] : settings)
        WriteSetting(key, value);
}

// The same values, besides the version key, that tst_startup's FirstRunKeys expects a first start
// to store.
const Settings FirstRunDefaults = {
    {QStringLiteral("Installed"), QStringLiteral("1")},
    {QStringLiteral("Trans"), QStringLiteral("0")},
    {QStringLiteral("TransValue"), QStringLiteral("255")},
    {QStringLiteral("Play Sound"), QStringLiteral("1")},
};

// Joins every checked level option with '+'. No checked option gives an empty string, and two
// checked give, for example, "Easy+Normal". A single expected word in load therefore also asserts
// that exactly one option is checked.
QString selectedLevel(const FrmSettings &dlg)
{
    QStringList selected;
    if (dlg.OptEasy->isChecked())
        selected << QStringLiteral("Easy");
    if (dlg.OptNormal->isChecked())
        selected << QStringLiteral("Normal");
    if (dlg.OptHard->isChecked())
        selected << QStringLiteral("Hard");
    return selected.join(QLatin1Char('+'));
}

// True only if tiles 0 through lastTile inclusive all show a border. Tiles past lastTile are not
// looked at.
bool bordersShown(const FrmMain &frm)
{
    for (int i = 0; i <= frm.board.lastTile; ++i)
        if (!frm.board.tiles[i].border())
            return false;
    return true;
}

// Presses and releases at the centre of the control's own rect, so both land inside it.
// labelsToggleTheirBoxes checks what happens when the release falls outside.
void click(QWidget *control)
{
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

} // namespace

// Needed so that Settings can be a QTest data column in load_data.
Q_DECLARE_METATYPE(Settings)

class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    void window();
    void load_data();
    void load();
    void save_data();
    void save();
    void saveWithTransparencyOffKeepsTheSliderValue();
    void labelsToggleTheirBoxes();
    void sliderCommitsFinishedChangesOnly();
    void closesWithoutSaving_data();
    void closesWithoutSaving();
    void earlierEscapeDoesNotCloseIt();
    void handCursorOverClickableControls();
};

void TestSettingsWindow::window()
{
    TestEnvironment env;
    FrmMain frm;
    FrmSettings dlg(frm);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(dlg.parentWidget(), &frm);
    // Equal minimum and maximum sizes make 322 x 258 a fixed size.
    QCOMPARE(dlg.size(), QSize(322, 258));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(dlg.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The same cache key means the dialog shows the main window's own icon.
    QCOMPARE(dlg.windowIcon().cacheKey(), frm.windowIcon().cacheKey());
    QVERIFY(dlg.cmdOK->isDefault());
    // Right-to-left reading: every box right of its label.
    for (auto [label, box] : {std::pair{dlg.lblChk1, dlg.chkOpenLastImg}, std::pair{dlg.lblChk2, dlg.chkPuzzleBorder},
                              std::pair{dlg.lblChk3, dlg.chkTrans}, std::pair{dlg.lblChk4, dlg.chkPlaySound}}) {
        // Each check box starts to the right of its label's right edge, and the label's text is
        // right-aligned.
        QVERIFY(box->x() > label->geometry().right());
        QVERIFY(label->alignment().testFlag(Qt::AlignRight));
    }
    // The sound box and its label sit in the boxes' frame, over no other
    // control.
    for (QWidget *added : {static_cast<QWidget *>(dlg.lblChk4), static_cast<QWidget *>(dlg.chkPlaySound)}) {
        // Both the sound label and its box must lie inside S2. They may overlap nothing among the
        // dialog's direct children except each other, S2 and Shape1.
        QVERIFY(dlg.S2->geometry().contains(added->geometry()));
        for (QWidget *other : dlg.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (other != dlg.lblChk4 && other != dlg.chkPlaySound && other != dlg.S2 && other != dlg.Shape1)
                QVERIFY2(!other->geometry().intersects(added->geometry()), qPrintable(other->objectName()));
    }
}

void TestSettingsWindow::load_data()
{
    QTest::addColumn<Settings>("stored");
    QTest::addColumn<bool>("trans");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("alpha"); // -1: the window stays opaque
    QTest::addColumn<bool>("openLast");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("sound");

    // Builds a store from the first-run defaults followed by the row's extra pairs.
    const auto with = [](Settings extra) { return FirstRunDefaults + extra; };
    // clang-format off
    QTest::newRow("first opening after a first start") << FirstRunDefaults << false << 255 << "255" << -1
                                                        << false << false << "Easy" << true;
    QTest::newRow("transparent at 120, boxes on, Normal")
        << with({{"Trans", "1"}, {"TransValue", "120"}, {"OpenLastImage", "1"}, {"PuzzleBorder", "1"},
                 {"Level", "Normal"}})
        << true << 120 << "120" << 120 << true << true << "Normal" << true;
    QTest::newRow("the slider's own value 10, Hard")
        << with({{"TransValue", "10"}, {"Level", "Hard"}}) << false << 10 << "10" << -1 << false << false
        << "Hard" << true;
    // "yes", " 1", "normal" and "on" all read as off or absent. Only "1" turns a box on, and only
    // "Normal" with its capital selects Normal.
    QTest::newRow("only exact words count")
        << with({{"OpenLastImage", "yes"}, {"PuzzleBorder", " 1"}, {"Level", "normal"}, {"Play Sound", "on"}})
        << false << 255 << "255" << -1 << false << false << "Easy" << false;
    QTest::newRow("sound off") << with({{"Play Sound", "0"}}) << false << 255 << "255" << -1 << false << false
                               << "Easy" << false;
    // Values the game never writes.
    QTest::newRow("Trans not a number counts as on")
        << with({{"Trans", "on"}, {"TransValue", "200"}}) << true << 200 << "200" << 200 << false << false
        << "Easy" << true;
    // With nothing stored, Trans counts as on, the slider sits at its minimum of 10 and the label
    // shows the empty stored text.
    QTest::newRow("empty store") << Settings{} << true << 10 << "" << -1 << false << false << "Easy" << false;
    // The label shows the stored text "dim" as it is, while the slider falls back to 10.
    QTest::newRow("TransValue not a number")
        << with({{"Trans", "1"}, {"TransValue", "dim"}}) << true << 10 << "dim" << -1 << false << false << "Easy"
        << true;
    // The slider is clamped to its maximum of 255, yet the label still shows the stored "300".
    QTest::newRow("TransValue above the slider") << with({{"TransValue", "300"}}) << false << 255 << "300" << -1
                                                 << false << false << "Easy" << true;
    // clang-format on
}

void TestSettingsWindow::load()
{
    QFETCH(Settings, stored);
    QFETCH(bool, trans);
    QFETCH(int, slider);
    QFETCH(QString, label);
    QFETCH(int, alpha);
    QFETCH(bool, openLast);
    QFETCH(bool, border);
    QFETCH(QString, level);
    QFETCH(bool, sound);

    TestEnvironment env;
    // Stored before the dialog is built, because these expectations come from what the dialog
    // reads when it is constructed.
    store(stored);
    FrmMain frm;
    FrmSettings dlg(frm);

    QCOMPARE(dlg.chkTrans->isChecked(), trans);
    QCOMPARE(dlg.ScrollTrans->isEnabled(), trans);
    QCOMPARE(dlg.lblScrollVal->isEnabled(), trans);
    QCOMPARE(dlg.ScrollTrans->value(), slider);
    QCOMPARE(dlg.lblScrollVal->text(), label);
    // A missing entry yields -1, matching the column's meaning of "opaque". The next line ties the
    // layered style to exactly those cases where an alpha was set.
    QCOMPARE(env.platform().alphas.value(&dlg, -1), alpha);
    QCOMPARE(bool(env.platform().styles.value(&dlg) & Platform::LayeredStyle), alpha != -1);
    QCOMPARE(dlg.chkOpenLastImg->isChecked(), openLast);
    QCOMPARE(dlg.chkPuzzleBorder->isChecked(), border);
    QCOMPARE(selectedLevel(dlg), level);
    QCOMPARE(dlg.chkPlaySound->isChecked(), sound);
}

void TestSettingsWindow::save_data()
{
    QTest::addColumn<QString>("levelInPlay");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("levelTexts"); // the levels set in play during the save
    QTest::addColumn<int>("gridSide");

    // clang-format off
    QTest::newRow("Normal at Normal passes through 8") << "Normal" << "Normal" << QStringList{"8", "15"} << 4;
    QTest::newRow("Easy to Normal") << "Easy" << "Normal" << QStringList{"15"} << 4;
    QTest::newRow("Normal to Hard") << "Normal" << "Hard" << QStringList{"24"} << 5;
    QTest::newRow("Hard to Easy") << "Hard" << "Easy" << QStringList{"8"} << 3;
    QTest::newRow("Easy at Easy") << "Easy" << "Easy" << QStringList{} << 3;
    QTest::newRow("Hard at Hard") << "Hard" << "Hard" << QStringList{} << 5;
    // clang-format on
}

void TestSettingsWindow::save()
{
    QFETCH(QString, levelInPlay);
    QFETCH(QString, chosen);
    QFETCH(QStringList, levelTexts);
    QFETCH(int, gridSide);

    TestEnvironment env;
    // Stored before the main window starts, so startUp lays out this level. No Installed key is
    // stored, so startUp also writes the first-run defaults seen in the final comparison.
    WriteSetting(QStringLiteral("Level"), levelInPlay);
    FrmMain frm;
    frm.startUp();
    QVERIFY(!bordersShown(frm));

    FrmSettings dlg(frm);
    dlg.show();
    // Each label click toggles its box, starting from the stored defaults: borders and reopening
    // go from off to on, and sound goes from on to off.
    click(dlg.lblChk2); // borders on
    click(dlg.lblChk1); // reopen on
    click(dlg.lblChk4); // sound off
    QRadioButton *option = chosen == QLatin1String("Easy")     ? dlg.OptEasy
                           : chosen == QLatin1String("Normal") ? dlg.OptNormal
                                                               : dlg.OptHard;
    click(option);

    // What the board sees at each change of the level text: the borders are
    // already stored, the level word not yet.
    QStringList seen;
    // The dialog is the context object, so the connection ends with the dialog. Each entry records
    // the last tile index of the level in play, the stored Level and the stored PuzzleBorder.
    connect(&frm, &FrmMain::levelChanged, &dlg, [&] {
        seen << QString::number(LastTileOf(frm.level())) + QLatin1Char(' ') + ReadSetting(QStringLiteral("Level"))
                    + QLatin1Char(' ') + ReadSetting(QStringLiteral("PuzzleBorder"));
    });
    click(dlg.cmdOK);

    QStringList expected;
    // For Easy to Normal this expects "15 Easy 1": PuzzleBorder is already "1" while Level still
    // holds the old word.
    for (const QString &text : levelTexts)
        expected << text + QLatin1Char(' ') + levelInPlay + QStringLiteral(" 1");
    QCOMPARE(seen, expected);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(frm.board.gridSide(), gridSide);
    QVERIFY(bordersShown(frm)); // laid out anew with the borders, whatever the level
    // QStringList comparison is exact and ordered. The list holds no LastImage entry, because the
    // main window is never closed here.
    QCOMPARE(env.storedSettings(), (QStringList{
                                       QStringLiteral("2.6=1"),
                                       QStringLiteral("Installed=1"),
                                       QStringLiteral("Level=") + chosen,
                                       QStringLiteral("OpenLastImage=1"),
                                       QStringLiteral("Play Sound=0"),
                                       QStringLiteral("PuzzleBorder=1"),
                                       QStringLiteral("Trans=0"),
                                       QStringLiteral("TransValue=255"),
                                   }));
}

void TestSettingsWindow::saveWithTransparencyOffKeepsTheSliderValue()
{
    TestEnvironment env;
    store(FirstRunDefaults);
    FrmMain frm;
    frm.startUp();
    FrmSettings dlg(frm);
    dlg.show();
    // Turning transparency on enables the slider, which otherwise ignores the page step below.
    click(dlg.lblChk3);
    QVERIFY(dlg.ScrollTrans->isEnabled());
    // One page step down from 255 gives 235, the value expected in the store.
    dlg.ScrollTrans->triggerAction(QAbstractSlider::SliderPageStepSub);
    click(dlg.lblChk3);
    QVERIFY(!dlg.ScrollTrans->isEnabled());
    click(dlg.cmdOK);
    const QStringList stored = env.storedSettings();
    QVERIFY(stored.contains(QStringLiteral("Trans=0")));
    // The stored TransValue keeps the slider's 235 even though Trans is saved as 0.
    QVERIFY(stored.contains(QStringLiteral("TransValue=235")));
}

void TestSettingsWindow::labelsToggleTheirBoxes()
{
    TestEnvironment env;
    store(FirstRunDefaults);
    FrmMain frm;
    FrmSettings dlg(frm);
    dlg.show();
    for (auto [label, box] : {std::pair{dlg.lblChk1, dlg.chkOpenLastImg}, std::pair{dlg.lblChk2, dlg.chkPuzzleBorder},
                              std::pair{dlg.lblChk3, dlg.chkTrans}}) {
        QVERIFY(!box->isChecked());
        click(label);
        QVERIFY(box->isChecked());
        // Only the transparency box enables the slider. The checks after the second click show
        // that turning it off disables both the slider and its value label.
        QCOMPARE(dlg.ScrollTrans->isEnabled(), box == dlg.chkTrans);
        click(label);
        QVERIFY(!box->isChecked());
        QVERIFY(!dlg.ScrollTrans->isEnabled());
        QVERIFY(!dlg.lblScrollVal->isEnabled());
    }
    // A press that leaves the label before its release is no click.
    QTest::mousePress(dlg.lblChk1, Qt::LeftButton, Qt::NoModifier, dlg.lblChk1->rect().center());
    // The release lands at (-20, -20), outside the label.
    QTest::mouseRelease(dlg.lblChk1, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QVERIFY(!dlg.chkOpenLastImg->isChecked());
}

void TestSettingsWindow::sliderCommitsFinishedChangesOnly()
{
    TestEnvironment env;
    store(FirstRunDefaults + Settings{{"Trans", "1"}, {"TransValue", "120"}});
    FrmMain frm;
    FrmSettings dlg(frm);
    QScrollBar *slider = dlg.ScrollTrans;

    // While the slider is held down, position changes leave the label at 120. The label takes 200
    // only once the slider is released.
    slider->setSliderDown(true);
    slider->setSliderPosition(200);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("120"));
    slider->setSliderDown(false);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("200"));

    // A single step adds 10 (200 to 210), and two page steps add 20 each (210 to 250). The
    // extremes give 255 and 10.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("210"));
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("250"));
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("255"));
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(dlg.lblScrollVal->text(), QStringLiteral("10"));

    // The opacity of the open window stays as it was loaded.
    QCOMPARE(env.platform().alphas.value(&dlg), 120);
}

void TestSettingsWindow::closesWithoutSaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("back button") << "back";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape held") << "escape held";
    QTest::newRow("Escape pressed and released") << "escape pressed";
}

void TestSettingsWindow::closesWithoutSaving()
{
    QFETCH(QString, how);
    TestEnvironment env;
    store(FirstRunDefaults);
    FrmMain frm;
    FrmSettings dlg(frm);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    click(dlg.lblChk2);
    click(dlg.lblChk4);
    QVERIFY(!dlg.chkPlaySound->isChecked());
    click(dlg.OptHard);
    // Snapshot taken after the dialog was changed but before it closes. The store must be
    // identical to it afterwards.
    const QStringList before = env.storedSettings();

    if (how == QLatin1String("back")) {
        click(dlg.CmdBack);
    } else if (how == QLatin1String("close")) {
        dlg.close();
    } else if (how == QLatin1String("escape held")) {
        // The scripted platform's key word for Escape is set to the value this row calls "held".
        // Neither a Qt key event nor a press is sent.
        env.platform().keyWords[Platform::KeyEscape] = 0x8000;
    } else {
        env.platform().keys.press(Platform::KeyEscape);
        env.platform().keys.release(Platform::KeyEscape);
    }
    // QTRY_VERIFY retries, because in these cases the dialog closes on a later event-loop turn
    // rather than during the call above.
    QTRY_VERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(env.storedSettings(), before);
    // The sound box was unchecked in the dialog, yet the store still says on, and the level in
    // play stays Easy although Hard was picked.
    QVERIFY(before.contains(QStringLiteral("Play Sound=1")));
    QCOMPARE(frm.level(), Level::Easy);
}

void TestSettingsWindow::earlierEscapeDoesNotCloseIt()
{
    TestEnvironment env;
    FrmMain frm;
    // Escape typed earlier, e.g. to leave the file dialog.
    env.platform().keys.press(Platform::KeyEscape);
    env.platform().keys.release(Platform::KeyEscape);
    FrmSettings dlg(frm);
    dlg.show();
    // The window's own Escape handling is left to the timer.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Waits 350 ms with both the earlier Escape and the Qt key click already delivered. The dialog
    // must still be open.
    QTest::qWait(350);
    QVERIFY(dlg.isVisible());
    // A press alone, with no release, is enough to close it.
    env.platform().keys.press(Platform::KeyEscape);
    QTRY_VERIFY(!dlg.isVisible());
}

void TestSettingsWindow::handCursorOverClickableControls()
{
    TestEnvironment env;
    FrmMain frm;
    FrmSettings dlg(frm);
    dlg.show();
    const QList<QWidget *> clickable = {dlg.cmdOK, dlg.CmdBack, dlg.lblChk1, dlg.lblChk2, dlg.lblChk3, dlg.lblChk4};
    // lblDefText and OptNormal also get a move but are not in the clickable list. The exact
    // comparison below proves that neither turned the hand cursor on.
    for (QWidget *control : clickable + QList<QWidget *>{dlg.lblDefText, dlg.OptNormal}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
    }
    QCOMPARE(env.platform().handCursorOn, clickable);
    env.platform().handCursorOn.clear();
    // A press on a label also puts the hand cursor on that one control.
    QTest::mousePress(dlg.lblChk3, Qt::LeftButton);
    QCOMPARE(env.platform().handCursorOn, QList<QWidget *>{dlg.lblChk3});
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"

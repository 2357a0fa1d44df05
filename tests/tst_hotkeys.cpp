// The hot keys: a scripted key state polled by the main window's tick, and
// the tracker that turns this program's key events into key words.
#include "main_window/frm_main.h"
#include "platform/key_state.h"
#include "support/modal_watcher.h"
#include "support/test_support.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QtTest>

namespace {

constexpr int Ctrl = Platform::KeyControl;

// A main window as the player finds it, with its own timer stopped so that
// the test decides when a tick happens.
void startQuiet(FrmMain &frm)
{
    frm.startUp();
    frm.TimerHotKey.stop();
}

// One tick, and the commands it handed on to run outside it.
void tick(FrmMain &frm)
{
    frm.TimerHotKey_Timer();
    QCoreApplication::processEvents();
}

int openModalWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->isModal();
    return n;
}

} // namespace

class TestHotKeys : public QObject {
    Q_OBJECT
private slots:
    void ctrlQIsTheAndOfTwoWords_data();
    void ctrlQIsTheAndOfTwoWords();
    void keysOpenTheirWindows_data();
    void keysOpenTheirWindows();
    void heldKeyFiresOnce();
    void keysStayLiveWhileAWindowIsOpen();
    void severalCommandsInOneTick();
    void clockShowsTheTimeOfDay();
    void trackerKeepsTwoBitsPerKey();
};

void TestHotKeys::ctrlQIsTheAndOfTwoWords_data()
{
    QTest::addColumn<int>("ctrl");
    QTest::addColumn<int>("q");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Ctrl held, Q tapped between ticks") << 0x8000 << 0x0001 << false;
    QTest::newRow("both down") << 0x8000 << 0x8000 << true;
    QTest::newRow("both tapped between ticks") << 0x0001 << 0x0001 << true;
    QTest::newRow("Ctrl just pressed, Q held") << 0x8001 << 0x8000 << true;
    QTest::newRow("Q alone") << 0x0000 << 0x8001 << false;
    QTest::newRow("Ctrl alone") << 0x8001 << 0x0000 << false;
}

// Ctrl+Q shuts down (the last picture stored, the process ended) and the
// rest of the tick does not run: F1, down as well, opens nothing then.
void TestHotKeys::ctrlQIsTheAndOfTwoWords()
{
    QFETCH(int, ctrl);
    QFETCH(int, q);
    QFETCH(bool, closes);
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    frm.lblImgPath.setText(QStringLiteral("/pictures/boats.jpg"));
    ModalWatcher watcher;
    auto &words = env.platform().keyWords;
    words[Ctrl] = quint16(ctrl);
    words[Platform::KeyQ] = quint16(q);
    words[Platform::KeyF1] = 0x8000;
    tick(frm);
    QCOMPARE(env.platform().endProcessCalls, closes ? 1 : 0);
    QCOMPARE(env.storedSettings().contains(QStringLiteral("LastImage=/pictures/boats.jpg")), closes);
    QCOMPARE(watcher.seen, closes ? QStringList() : QStringList{QStringLiteral("FrmAbout")});
    tick(frm);
    QCOMPARE(env.platform().endProcessCalls, closes ? 1 : 0);
}

void TestHotKeys::keysOpenTheirWindows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("withCtrl");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("stripStays");
    // F1 is the about button; Ctrl+P opens the settings without touching
    // the strip, unlike the settings button.
    QTest::newRow("F1") << int(Platform::KeyF1) << false << QStringLiteral("FrmAbout") << false;
    QTest::newRow("Ctrl+P") << int(Platform::KeyP) << true << QStringLiteral("FrmSettings") << true;
}

void TestHotKeys::keysOpenTheirWindows()
{
    QFETCH(int, key);
    QFETCH(bool, withCtrl);
    QFETCH(QString, window);
    QFETCH(bool, stripStays);
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    // From the background onto the menu button: a move the window notices
    // whatever the pointer's last place was.
    QTest::mouseMove(frm.windowHandle(), QPoint(600, 20));
    QTest::mouseMove(frm.windowHandle(), QPoint(30, 30));
    QVERIFY(!frm.PicToolBar->isHidden());
    ModalWatcher watcher;
    bool stripShownWhileOpen = false;
    QWidget *owner = nullptr;
    watcher.whileOpen = [&](QDialog *dlg) {
        stripShownWhileOpen = !frm.PicToolBar->isHidden();
        owner = dlg->parentWidget();
    };
    if (withCtrl)
        env.platform().keys.press(Ctrl);
    env.platform().keys.press(key);
    tick(frm);
    QCOMPARE(watcher.seen, QStringList{window});
    QCOMPARE(stripShownWhileOpen, stripStays);
    QCOMPARE(owner, &frm);
}

// Holding a key does not repeat its command every tick, and a press while
// the window it opened is still up does not open a second copy.
void TestHotKeys::heldKeyFiresOnce()
{
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    auto &keys = env.platform().keys;
    ModalWatcher watcher;
    int mostOpen = 0;
    watcher.whileOpen = [&](QDialog *) {
        for (int i = 0; i < 5; ++i)
            tick(frm);
        keys.release(Platform::KeyP);
        tick(frm);
        keys.press(Platform::KeyP);
        tick(frm);
        mostOpen = std::max(mostOpen, openModalWindows());
    };
    keys.press(Ctrl);
    keys.press(Platform::KeyP);
    tick(frm);
    QCOMPARE(watcher.seen, QStringList{QStringLiteral("FrmSettings")});
    QCOMPARE(mostOpen, 1);

    // Still held after the window closed: nothing.
    watcher.whileOpen = nullptr;
    for (int i = 0; i < 5; ++i)
        tick(frm);
    QCOMPARE(watcher.seen.size(), 1);
    // Released and pressed again between two ticks: a new press.
    keys.release(Platform::KeyP);
    keys.press(Platform::KeyP);
    tick(frm);
    QCOMPARE(watcher.seen.size(), 2);
    // Ctrl let go and pressed again while P stays down: a new combination.
    keys.release(Ctrl);
    tick(frm);
    keys.press(Ctrl);
    tick(frm);
    QCOMPARE(watcher.seen.size(), 3);
}

// Keys reach the game while any of its windows is active: F1 in the
// settings window that Ctrl+P opened brings the about window over it. The
// main window's own timer does the polling here, as in play.
void TestHotKeys::keysStayLiveWhileAWindowIsOpen()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QVERIFY(frm.TimerHotKey.isActive());
    auto &keys = env.platform().keys;
    ModalWatcher watcher;
    watcher.whileOpen = [&](QDialog *dlg) {
        if (watcher.seen.size() > 1)
            return;
        QCOMPARE(dlg->metaObject()->className(), "FrmSettings");
        keys.release(Platform::KeyP);
        keys.release(Ctrl);
        keys.press(Platform::KeyF1);
        QTRY_COMPARE(watcher.seen.size(), 2);
    };
    keys.press(Ctrl);
    keys.press(Platform::KeyP);
    QTRY_COMPARE(watcher.seen, (QStringList{QStringLiteral("FrmSettings"), QStringLiteral("FrmAbout")}));
}

// The commands of one tick run in the tick's order, each window after the
// one before it has closed.
void TestHotKeys::severalCommandsInOneTick()
{
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    ModalWatcher watcher;
    QStringList events;
    watcher.whileOpen = [&](QDialog *dlg) {
        events << QStringLiteral("%1 (open windows %2, file dialogs %3, clock %4)")
                      .arg(QString::fromLatin1(dlg->metaObject()->className()))
                      .arg(openModalWindows())
                      .arg(env.platform().dialogCalls.size())
                      .arg(frm.Timer1.isActive() ? "on" : "off");
    };
    auto &words = env.platform().keyWords;
    for (int key : {Ctrl, int(Platform::KeyF1), int(Platform::KeyR), int(Platform::KeyO), int(Platform::KeyP)})
        words[key] = 0x8000;
    tick(frm);
    QCOMPARE(events, (QStringList{
                         QStringLiteral("FrmAbout (open windows 1, file dialogs 0, clock off)"),
                         QStringLiteral("FrmSettings (open windows 1, file dialogs 1, clock on)"),
                     }));
}

void TestHotKeys::clockShowsTheTimeOfDay()
{
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    const QLocale locale = QLocale::system();
    const QString before = locale.toString(QTime::currentTime(), QLocale::LongFormat);
    tick(frm);
    const QString after = locale.toString(QTime::currentTime(), QLocale::LongFormat);
    QVERIFY2(frm.lblTime->text() == before || frm.lblTime->text() == after, qPrintable(frm.lblTime->text()));
}

// Key events that reach this program's windows become the two bits of the
// key word: down now, and pressed since the last query.
void TestHotKeys::trackerKeepsTwoBitsPerKey()
{
    KeyStateTracker keys;
    qApp->installEventFilter(&keys);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow *w = window.windowHandle();

    QTest::keyPress(w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(keys.query(Ctrl), quint16(0x8001));
    QCOMPARE(keys.query('Q'), quint16(0x8001));
    QCOMPARE(keys.query('Q'), quint16(0x8000));
    // The window system's repeats of a held key are no new presses.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(), true);
    QCoreApplication::sendEvent(w, &repeat);
    QCOMPARE(keys.query('Q'), quint16(0x8000));
    QTest::keyRelease(w, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(keys.query('Q'), quint16(0x0000));
    // Tapped between two queries.
    QTest::keyClick(w, Qt::Key_F1);
    QCOMPARE(keys.query(Platform::KeyF1), quint16(0x0001));
    QCOMPARE(keys.query(Platform::KeyF1), quint16(0x0000));
    // A key let go in another program is never seen: leaving the program
    // lets go of everything.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    QCOMPARE(keys.query(Ctrl), quint16(0x0000));
    QVERIFY(!keys.hasActivity());
    qApp->removeEventFilter(&keys);
}

QTEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"

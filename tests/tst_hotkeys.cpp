// The hot keys: a scripted key state polled by the main window's tick, and
// the tracker that turns this program's key events into key words.
#include "main_window/frm_main.h"
#include "platform/keys/key_state.h"
#include "support/modal_watcher.h"
#include "support/test_support.h"
#include "windows/frm_complete.h"

#include <QLabel>
#include <QTime>
#include <QtTest>

#include <functional>

namespace {

// A clock no shuffle leaves: a shuffle sets it to 0.
constexpr qint64 NotShuffled = 4242; // seconds no test plays: a shuffle starts them at 0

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
public:
    // Runs before the application is made.
    static void initMain() { UseKnownTimeFormat(); }

private slots:
    void ctrlQIsTheAndOfTwoWords_data();
    void ctrlQIsTheAndOfTwoWords();
    void keysOpenTheirWindows_data();
    void keysOpenTheirWindows();
    void heldKeyFiresOnce();
    void keysStayLiveWhileAWindowIsOpen();
    void keyboardReclaimedAfterAWindowCloses_data();
    void keyboardReclaimedAfterAWindowCloses();
    void severalCommandsInOneTick();
    void clockShowsTheTimeOfDay();
    void trackerKeepsTwoBitsPerKey();
    void physicalKeyToVirtualKey_data();
    void physicalKeyToVirtualKey();
    void releaseMatchesPressByKeyCode();
    void windowSystemStateEndsStuckKeys();
    void keysNobodyPollsLetThePollSleep();
    void latePollStillSeesTheChord_data();
    void latePollStillSeesTheChord();
    void upKeysAreNeverOverdue();
    void escapeNobodyAsksForLeavesThePollAlone_data();
    void escapeNobodyAsksForLeavesThePollAlone();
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
    frm.picturePath = QStringLiteral("/pictures/boats.jpg");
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
    // F1 is the about button; Ctrl+P, and Ctrl+S that the settings button's
    // tooltip names, open the settings without touching the strip, unlike
    // the settings button.
    QTest::newRow("F1") << int(Platform::KeyF1) << false << QStringLiteral("FrmAbout") << false;
    QTest::newRow("Ctrl+P") << int(Platform::KeyP) << true << QStringLiteral("FrmSettings") << true;
    QTest::newRow("Ctrl+S") << int(Platform::KeyS) << true << QStringLiteral("FrmSettings") << true;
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
void TestHotKeys::keyboardReclaimedAfterAWindowCloses_data()
{
    QTest::addColumn<std::function<void(FrmMain &)>>("open");
    QTest::newRow("about") << std::function<void(FrmMain &)>([](FrmMain &frm) { frm.imgAbout_Click(); });
    QTest::newRow("settings") << std::function<void(FrmMain &)>([](FrmMain &frm) { frm.ShowSettings(); });
    QTest::newRow("completion") << std::function<void(FrmMain &)>(
        [](FrmMain &frm) { frm.ShowCompletion(frm.snapshot()); });
}

// Once one of the game's windows has closed, and a moment later, the game
// asks for the keyboard back where the window system may have left it on
// no window (weston's XWayland); not while the window is still open.
void TestHotKeys::keyboardReclaimedAfterAWindowCloses()
{
    QFETCH(std::function<void(FrmMain &)>, open);
    TestEnvironment env;
    FrmMain frm;
    startQuiet(frm);
    ModalWatcher watcher;
    int reclaimsWhileOpen = -1;
    watcher.whileOpen = [&](QDialog *) {
        QTest::qWait(600);
        reclaimsWhileOpen = int(env.platform().keyboardReclaims.size());
    };
    open(frm);
    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(reclaimsWhileOpen, 0);
    QTRY_COMPARE(env.platform().keyboardReclaims, QList<QWidget *>{&frm});
}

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
                      .arg(frm.session.clockRunning() ? "on" : "off");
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
    const QString before = KnownClockText(QTime::currentTime());
    tick(frm);
    const QString after = KnownClockText(QTime::currentTime());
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
    // Nor does a window that a modal window has just blocked see releases.
    QTest::keyPress(w, Qt::Key_O, Qt::ControlModifier);
    QEvent blocked(QEvent::WindowBlocked);
    QCoreApplication::sendEvent(w, &blocked);
    QCOMPARE(keys.query(Ctrl), quint16(0x0001));
    QCOMPARE(keys.query('O'), quint16(0x0001));
    qApp->removeEventFilter(&keys);
}

namespace {

// A key event as the window system sends it: X key code and key symbol.
void sendKey(QWindow *w, QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 code, quint32 symbol)
{
    QKeyEvent event(type, qtKey, modifiers, code, symbol, 0);
    QCoreApplication::sendEvent(w, &event);
}

constexpr quint32 CodeCtrl = 37, CodeQ = 24, CodeR = 27;
constexpr quint32 SymControl = 0xffe3;
constexpr quint32 SymQaf = 0x5c2; // the Persian letter on the US R key
constexpr quint32 SymZad = 0x5d6; // the Persian letter on the US Q key

} // namespace

void TestHotKeys::physicalKeyToVirtualKey_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("symbol");
    QTest::addColumn<int>("virtualKey");
    QTest::newRow("US R") << int(Qt::Key_R) << CodeR << quint32('r') << int('R');
    QTest::newRow("US R with Shift") << int(Qt::Key_R) << CodeR << quint32('R') << int('R');
    // Persian: Qt may or may not put a Latin key in for a Ctrl chord; the
    // key's US place decides either way.
    QTest::newRow("Persian on the R key") << 0x642 << CodeR << SymQaf << int('R');
    QTest::newRow("Persian on the R key, Latin substitute") << int(Qt::Key_R) << CodeR << SymQaf << int('R');
    QTest::newRow("Persian on the Q key") << 0x636 << CodeQ << SymZad << int('Q');
    QTest::newRow("Persian on the M key") << 0x67e << quint32(58) << quint32(0x100067e) << int('M');
    // French: a Latin letter is the letter, wherever its key is.
    QTest::newRow("French Q on the US A key") << int(Qt::Key_Q) << quint32(38) << quint32('q') << int('Q');
    QTest::newRow("French A on the US Q key") << int(Qt::Key_A) << CodeQ << quint32('a') << int('A');
    QTest::newRow("French 1 on the digit row") << int(Qt::Key_Ampersand) << quint32(10) << quint32('&') << int('1');
    QTest::newRow("French 0 on the digit row") << int(Qt::Key_Agrave) << quint32(19) << quint32(0xe0) << int('0');
    // Keys that mean the same in every layout come from Qt's key.
    QTest::newRow("F1") << int(Qt::Key_F1) << quint32(67) << quint32(0xffbe) << 0x70;
    QTest::newRow("Control") << int(Qt::Key_Control) << CodeCtrl << SymControl << int(Ctrl);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << quint32(9) << quint32(0xff1b) << int(Platform::KeyEscape);
    QTest::newRow("made-up event") << int(Qt::Key_P) << quint32(0) << quint32(0) << int('P');
    QTest::newRow("a key the game has no use for") << int(Qt::Key_Period) << quint32(60) << quint32('.') << 0;
}

void TestHotKeys::physicalKeyToVirtualKey()
{
    QFETCH(int, qtKey);
    QFETCH(quint32, code);
    QFETCH(quint32, symbol);
    QFETCH(int, virtualKey);
    QCOMPARE(KeyStateTracker::virtualKeyFor(qtKey, code, symbol), virtualKey);
}

// Ctrl+R with Persian active: the press carries a Latin R (or a Persian
// letter), the release after Ctrl is let go a Persian one. The key code
// ties them together, so R does not stay down and a later lone Ctrl tap
// does not make a shuffle of it.
void TestHotKeys::releaseMatchesPressByKeyCode()
{
    KeyStateTracker keys;
    qApp->installEventFilter(&keys);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow *w = window.windowHandle();

    sendKey(w, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, CodeCtrl, SymControl);
    sendKey(w, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, CodeR, SymQaf);
    QCOMPARE(keys.query(Ctrl) & keys.query('R'), 0x8001);
    sendKey(w, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, CodeCtrl, SymControl);
    sendKey(w, QEvent::KeyRelease, 0x642, Qt::NoModifier, CodeR, SymQaf);
    QCOMPARE(keys.query('R'), quint16(0));
    sendKey(w, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, CodeCtrl, SymControl);
    QCOMPARE(keys.query(Ctrl) & keys.query('R'), 0);
    qApp->removeEventFilter(&keys);
}

// Where the window system tells which keys are down, a key whose release
// never reached the program (sent to a window that a new dialog had just
// blocked) is up at the next query. The state is read once per turn of
// the event loop, however many keys a tick asks for.
void TestHotKeys::windowSystemStateEndsStuckKeys()
{
    KeyStateTracker keys;
    qApp->installEventFilter(&keys);
    std::bitset<256> held;
    int reads = 0;
    bool canTell = true;
    keys.setKeyboardStateReader(
        [&]() -> std::optional<std::bitset<256>> {
            ++reads;
            if (!canTell)
                return std::nullopt;
            return held;
        },
        {CodeCtrl, 105});
    QWidget window;
    keys.addPoller(&window, {Ctrl, 'R'});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow *w = window.windowHandle();

    held.set(CodeCtrl).set(CodeR);
    sendKey(w, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, CodeCtrl, SymControl);
    sendKey(w, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, CodeR, 'r');
    QCOMPARE(keys.query(Ctrl), quint16(0x8001));
    QCOMPARE(keys.query('R'), quint16(0x8001));
    QVERIFY(keys.hasActivity());
    QCOMPARE(reads, 1);
    QCoreApplication::processEvents();

    // Both let go, no release seen: the releases may still be on their way
    // at the first read; at the next one they are up, and the poll may sleep.
    held.reset();
    QCOMPARE(keys.query(Ctrl), quint16(0x8000));
    QCOMPARE(keys.query('R'), quint16(0x8000));
    QCOMPARE(reads, 2);
    QCoreApplication::processEvents();
    QCOMPARE(keys.query(Ctrl), quint16(0));
    QCOMPARE(keys.query('R'), quint16(0));
    QVERIFY(!keys.hasActivity());
    QCOMPARE(reads, 3);
    QCoreApplication::processEvents();

    // Ctrl pressed while another program was active is known only as R's
    // modifier: it is whichever Control key the window system says is down.
    held.set(105).set(CodeR);
    sendKey(w, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, CodeR, 'r');
    QCOMPARE(keys.query(Ctrl) & keys.query('R'), 0x8001);
    QCoreApplication::processEvents();
    held.reset(105);
    keys.query(Ctrl);
    QCoreApplication::processEvents();
    QCOMPARE(keys.query(Ctrl), quint16(0));
    QCoreApplication::processEvents();

    // When the window system cannot tell, the events decide.
    canTell = false;
    held.reset();
    QCOMPARE(keys.query('R'), quint16(0x8000));
    sendKey(w, QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier, CodeR, 'r');
    QCOMPARE(keys.query('R'), quint16(0));
    qApp->removeEventFilter(&keys);
}

// A letter the game never asks for, or a held Shift, would otherwise keep
// the key poll running for good after the first press; so would a key whose
// only poller has gone.
void TestHotKeys::keysNobodyPollsLetThePollSleep()
{
    KeyStateTracker keys;
    QObject poller;
    keys.addPoller(&poller, {Ctrl});
    keys.press('A');
    keys.press(0x10);
    QVERIFY(!keys.hasActivity());
    keys.press(Ctrl);
    QVERIFY(keys.hasActivity());
    keys.query(Ctrl);
    QVERIFY(keys.hasActivity());
    keys.release(Ctrl);
    QVERIFY(!keys.hasActivity());
    {
        QObject escapePoller;
        keys.addPoller(&escapePoller, {Platform::KeyEscape});
        keys.press(Platform::KeyEscape);
        keys.release(Platform::KeyEscape);
        QVERIFY(keys.hasActivity());
        keys.query(Platform::KeyEscape);
    }
    keys.press(Platform::KeyEscape);
    keys.release(Platform::KeyEscape);
    QVERIFY(!keys.hasActivity());
}

void TestHotKeys::latePollStillSeesTheChord_data()
{
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<bool>("ctrlFirst");
    QTest::addColumn<bool>("shuffles");
    // Held two poll intervals: a timely poll would have seen it.
    QTest::newRow("R held 20 ms, Ctrl let go first") << 20 << true << true;
    QTest::newRow("R held 40 ms, R let go first") << 40 << false << true;
    // A tap shorter than that may fall between two ticks, Ctrl's word 8000
    // and R's 0001: not a chord.
    QTest::newRow("R tapped 5 ms") << 5 << false << false;
}

// The program was busy from just after Ctrl went down until both keys were
// up again: every event arrives at once, after the fact. The poll that
// should have run while both were down runs before the first release.
void TestHotKeys::latePollStillSeesTheChord()
{
    QFETCH(int, heldMs);
    QFETCH(bool, ctrlFirst);
    QFETCH(bool, shuffles);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    std::bitset<256> held;
    env.platform().keys.setKeyboardStateReader([&] { return std::optional<std::bitset<256>>(held); }, {CodeCtrl});
    qApp->installEventFilter(&env.platform().keys);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&env.platform().keys); });
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QWindow *w = frm.windowHandle();
    const auto send = [&](QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, quint32 code, quint64 time) {
        QKeyEvent event(type, qtKey, mods, code, 0, 0);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(w, &event);
    };
    send(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, CodeCtrl, 1000);
    held.set(CodeCtrl);
    frm.TimerHotKey_Timer(); // Ctrl's press is polled: its word is 8000 from now on
    QCoreApplication::processEvents();
    // By the time the program gets to its events, both keys are up.
    held.reset();
    frm.session.setSeconds(NotShuffled);
    send(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, CodeR, 1030);
    const quint64 up = 1030 + quint64(heldMs);
    if (ctrlFirst) {
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, CodeCtrl, up);
        send(QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier, CodeR, up);
    } else {
        send(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, CodeR, up);
        send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, CodeCtrl, up);
    }
    frm.TimerHotKey_Timer();
    frm.TimerHotKey_Timer();
    QCOMPARE(frm.session.seconds() == 0, shuffles);
}

// A press that was never asked about, of a key that is up again, leaves
// nothing for a late poll to find: the next release is no cause for one.
void TestHotKeys::upKeysAreNeverOverdue()
{
    KeyStateTracker keys;
    QObject poller;
    keys.addPoller(&poller, {Ctrl, 'R'});
    qApp->installEventFilter(&keys);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&keys); });
    QSignalSpy overdue(&keys, &KeyStateTracker::pollOverdue);
    QWindow window;
    const auto send = [&](QEvent::Type type, int qtKey, quint32 code, quint64 time) {
        QKeyEvent event(type, qtKey, Qt::NoModifier, code, 0, 0);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(&window, &event);
    };
    send(QEvent::KeyPress, Qt::Key_R, CodeR, 1000);
    send(QEvent::KeyRelease, Qt::Key_R, CodeR, 1005);
    send(QEvent::KeyPress, Qt::Key_Control, CodeCtrl, 2000);
    send(QEvent::KeyRelease, Qt::Key_Control, CodeCtrl, 2010);
    QCOMPARE(overdue.count(), 0);
    // Held past two poll intervals and still down: a late poll is due.
    send(QEvent::KeyPress, Qt::Key_Control, CodeCtrl, 3000);
    send(QEvent::KeyRelease, Qt::Key_Control, CodeCtrl, 3030);
    QCOMPARE(overdue.count(), 1);
}

void TestHotKeys::escapeNobodyAsksForLeavesThePollAlone_data()
{
    QTest::addColumn<bool>("settingsFirst");
    QTest::addColumn<QString>("escapeIn");
    QTest::newRow("fresh start") << false << QString();
    QTest::newRow("settings, then Escape in the about window") << true << QStringLiteral("about");
    QTest::newRow("settings, then Escape in the completion window") << true << QStringLiteral("completion");
    QTest::newRow("settings, then Escape in the main window") << true << QStringLiteral("main");
}

// The settings window polls Escape while it is open. Once it has gone, an
// Escape pressed anywhere else is asked for by nobody: the poll still
// sleeps when no key is down, and a quick Ctrl+R tap is taken as on a fresh
// start: no late poll at its releases, and the next tick, which asks for
// Ctrl afresh for each chord, finds the two words' AND zero.
void TestHotKeys::escapeNobodyAsksForLeavesThePollAlone()
{
    QFETCH(bool, settingsFirst);
    QFETCH(QString, escapeIn);
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    qApp->installEventFilter(&env.platform().keys);
    const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&env.platform().keys); });
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    quint64 time = 1000;
    const auto send = [&](QWidget *window, QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, quint32 code) {
        QKeyEvent event(type, qtKey, mods, code, 0, 0);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window->windowHandle(), &event);
    };
    constexpr quint32 CodeEscape = 9;
    const auto escape = [&](QWidget *window) {
        send(window, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, CodeEscape);
        time += 30;
        send(window, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, CodeEscape);
        time += 1000;
    };

    ModalWatcher watcher;
    if (settingsFirst) {
        bool closedByEscape = false;
        watcher.whileOpen = [&](QDialog *dlg) {
            escape(dlg);
            closedByEscape = QTest::qWaitFor([dlg] { return dlg->isHidden(); });
        };
        frm.ShowSettings();
        QVERIFY(closedByEscape);
    }
    watcher.whileOpen = [&](QDialog *dlg) { escape(dlg); };
    if (escapeIn == QLatin1String("about")) {
        frm.imgAbout_Click();
    } else if (escapeIn == QLatin1String("completion")) {
        FrmComplete complete(frm, frm.snapshot());
        complete.exec();
    } else if (escapeIn == QLatin1String("main")) {
        escape(&frm);
    }

    QTRY_VERIFY(!frm.TimerHotKey.isActive());

    frm.session.setSeconds(NotShuffled);
    send(&frm, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, CodeCtrl);
    time += 2;
    send(&frm, QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, CodeR);
    time += 4;
    send(&frm, QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier, CodeR);
    time += 2;
    send(&frm, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, CodeCtrl);
    QCOMPARE(frm.session.seconds(), NotShuffled);
    frm.TimerHotKey_Timer();
    QCOMPARE(frm.session.seconds(), NotShuffled);
    QTRY_VERIFY(!frm.TimerHotKey.isActive());
}

QTEST_MAIN(TestHotKeys)
#include "tst_hotkeys.moc"

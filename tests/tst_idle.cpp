// A game left alone does nothing but turn its clock: the key poll sleeps
// while no key is down, a press wakes it, and the clock still turns with
// each second while the poll sleeps.
#include "main_window/frm_main.h"
#include "support/test_support.h"

#include <QLabel>
#include <QTime>
#include <QtTest>

class TestIdle : public QObject {
    Q_OBJECT
public:
    // Runs before the application is made.
    static void initMain() { UseKnownTimeFormat(); }

private slots:
    void keyPollSleepsUntilAPress();
    void clockTurnsWhileThePollSleeps();
};

void TestIdle::keyPollSleepsUntilAPress()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    auto &keys = env.platform().keys;
    QTRY_VERIFY(!frm.TimerHotKey.isActive());

    // Held, the poll keeps running; let go, it sleeps again.
    keys.press(Platform::KeyControl);
    QVERIFY(frm.TimerHotKey.isActive());
    QTest::qWait(50);
    QVERIFY(frm.TimerHotKey.isActive());
    keys.release(Platform::KeyControl);
    QTRY_VERIFY(!frm.TimerHotKey.isActive());

    // A press and release that both fall between two polls still counts.
    keys.press(Platform::KeyControl);
    keys.press(Platform::KeyQ);
    keys.release(Platform::KeyQ);
    QTRY_COMPARE(env.platform().endProcessCalls, 1);
}

void TestIdle::clockTurnsWhileThePollSleeps()
{
    TestEnvironment env;
    FrmMain frm;
    frm.startUp();
    QTRY_VERIFY(!frm.TimerHotKey.isActive());
    for (int turn = 0; turn < 2; ++turn) {
        const QString shown = frm.lblTime->text();
        QTRY_VERIFY_WITH_TIMEOUT(frm.lblTime->text() != shown, 3000);
        const QString now = KnownClockText(QTime::currentTime());
        const QString before = KnownClockText(QTime::currentTime().addSecs(-1));
        QVERIFY2(frm.lblTime->text() == now || frm.lblTime->text() == before, qPrintable(frm.lblTime->text()));
    }
    QVERIFY(!frm.TimerHotKey.isActive());
}

QTEST_MAIN(TestIdle)
#include "tst_idle.moc"

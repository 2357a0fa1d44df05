// Choosing the window system: XWayland when a Wayland session offers one.
#include "platform/session.h"

#include <QtTest>

// Tests PreferX11UnderWayland, which picks the window system by writing QT_QPA_PLATFORM from the
// session's environment. Each row sets XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY and
// QT_QPA_PLATFORM, calls the function and reads back QT_QPA_PLATFORM. The test then puts back the
// saved values before comparing.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    void prefersX11UnderWayland_data();
    void prefersX11UnderWayland();
};

void TestSession::prefersX11UnderWayland_data()
{
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosenBefore");
    // An empty expected value means QT_QPA_PLATFORM ends unset or empty, since qgetenv gives an
    // empty array for both.
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    QTest::newRow("wayland with a remote X display") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("otherhost:0") << QByteArray() << QByteArray("xcb");
    // With XDG_SESSION_TYPE unset, a WAYLAND_DISPLAY alone still counts as a Wayland session.
    QTest::newRow("wayland socket only") << QByteArray() << QByteArray("wayland-0") << QByteArray("otherhost:0") << QByteArray() << QByteArray("xcb");
    // A DISPLAY with only a local display number, here :4242, chooses nothing when that display's
    // socket is not there.
    QTest::newRow("wayland, local X socket missing") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":4242") << QByteArray() << QByteArray();
    QTest::newRow("wayland, no X at all") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("X11 session") << QByteArray("x11") << QByteArray() << QByteArray("otherhost:0") << QByteArray() << QByteArray();
    // A QT_QPA_PLATFORM already set is left as it was.
    QTest::newRow("the player's choice wins") << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray("otherhost:0") << QByteArray("wayland") << QByteArray("wayland");
    // clang-format on
}

void TestSession::prefersX11UnderWayland()
{
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, chosenBefore);
    QFETCH(QByteArray, expected);
    // An empty value unsets the variable, so an empty column, or a saved variable that was unset,
    // both mean absent.
    auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    const QByteArray saved[] = {qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                qgetenv("QT_QPA_PLATFORM")};
    set("XDG_SESSION_TYPE", sessionType);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", chosenBefore);
    PreferX11UnderWayland();
    // The result is read before restoring, and compared after, because a failing QCOMPARE returns
    // at once and would skip the restore.
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    set("XDG_SESSION_TYPE", saved[0]);
    set("WAYLAND_DISPLAY", saved[1]);
    set("DISPLAY", saved[2]);
    set("QT_QPA_PLATFORM", saved[3]);
    QCOMPARE(chosen, expected);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"

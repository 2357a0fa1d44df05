// Translucency and always-on-top, and how a window applies the stored
// transparency setting to itself.
#include "platform/qt_platform.h"
#include "settings/settings_store.h"
#include "support/test_support.h"
#include "window_effects/window_effects.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {
// Seeded as the window's style before each call, so the rows show that only the layered bit is
// ever added and this bit survives.
constexpr quint32 OtherStyle = 0x00000100; // a style bit the game never touches
}

class TestWindowEffects : public QObject {
    Q_OBJECT
private slots:
    void setTransparency_data();
    void setTransparency();
    void layeredStateIsOnlyAdded();
    void onTheRealWindowSystem();
    void storedTransparency_data();
    void storedTransparency();
};

void TestWindowEffects::setTransparency_data()
{
    QTest::addColumn<int>("alpha");
    QTest::addColumn<bool>("platformFails");
    QTest::addColumn<int>("status");
    QTest::addColumn<quint32>("style");
    // Status 0 means applied, 1 means alpha outside 0..255, and 2 means a platform step failed.
    QTest::addColumn<int>("shownAlpha"); // -1: never set

    // An accepted alpha leaves the seeded bit plus the layered bit. A refused or failed call
    // leaves the style exactly as seeded and no alpha recorded.
    const quint32 layered = OtherStyle | Platform::LayeredStyle;
    QTest::newRow("-1: refused") << -1 << false << 1 << OtherStyle << -1;
    QTest::newRow("0: invisible") << 0 << false << 0 << layered << 0;
    QTest::newRow("128") << 128 << false << 0 << layered << 128;
    QTest::newRow("255: layered but opaque") << 255 << false << 0 << layered << 255;
    QTest::newRow("256: refused") << 256 << false << 1 << OtherStyle << -1;
    QTest::newRow("a failing step") << 200 << true << 2 << OtherStyle << -1;
    // 300 with a failing platform still gives 1, so the range check runs before any platform call.
    QTest::newRow("out of range wins over a failing platform") << 300 << true << 1 << OtherStyle << -1;
}

void TestWindowEffects::setTransparency()
{
    QFETCH(int, alpha);
    QFETCH(bool, platformFails);
    QFETCH(int, status);
    QFETCH(quint32, style);
    QFETCH(int, shownAlpha);
    TestEnvironment env;
    QWidget window;
    env.platform().styles[&window] = OtherStyle;
    env.platform().failStyleCalls = platformFails;

    // Every row value fits in qint16, so -1, 256 and 300 reach SetTransparency unchanged and are
    // refused by its own range check.
    QCOMPARE(SetTransparency(&window, qint16(alpha)), status);
    QCOMPARE(env.platform().styles.value(&window), style);
    // The default of -1 tells an alpha that was never set apart from one set to 0.
    QCOMPARE(env.platform().alphas.value(&window, -1), shownAlpha);
}

void TestWindowEffects::layeredStateIsOnlyAdded()
{
    TestEnvironment env;
    QWidget window;
    QCOMPARE(SetTransparency(&window, 180), 0);
    QCOMPARE(SetTransparency(&window, 255), 0);
    // Going back to 255 keeps the layered bit. The refused -5 changes neither the style nor the
    // last alpha of 255.
    QCOMPARE(SetTransparency(&window, -5), 1);
    QCOMPARE(env.platform().styles.value(&window), Platform::LayeredStyle);
    QCOMPARE(env.platform().alphas.value(&window), 255);
}

// On Qt the opacity is the window's own, readable without a compositor.
void TestWindowEffects::onTheRealWindowSystem()
{
    // The test double is swapped for the real Qt platform, and the returned previous one is
    // installed again at the end.
    std::unique_ptr<Platform> previous = installPlatform(std::make_unique<QtPlatform>());
    {
        QWidget window;
        window.setGeometry(100, 120, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(SetTransparency(&window, 51), 0);
        // Alpha is scaled by 255: 51 / 255 gives exactly 0.2.
        QCOMPARE(window.windowOpacity(), 0.2);
        QCOMPARE(SetTransparency(&window, 256), 1);
        QCOMPARE(window.windowOpacity(), 0.2);
        // A null window gets status 2, the same as a failing platform step.
        QCOMPARE(SetTransparency(nullptr, 100), 2);

        const QPoint place = window.pos();
        SetTopMost(&window);
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window.isVisible());
        // Changing window flags in Qt hides a widget and can move it. These checks hold SetTopMost
        // to leaving the window shown, in place and at its size.
        QCOMPARE(window.pos(), place);
        QCOMPARE(window.size(), QSize(200, 150));

        // Windows apply the setting as they load, before they are shown.
        QWidget loading;
        QCOMPARE(SetTransparency(&loading, 204), 0);
        loading.show();
        QVERIFY(QTest::qWaitForWindowExposed(&loading));
        // The opacity set before show reaches the native window once it exists: 204 / 255 gives
        // 0.8.
        QCOMPARE(loading.windowHandle()->opacity(), 0.8);
    }
    installPlatform(std::move(previous));
}

void TestWindowEffects::storedTransparency_data()
{
    QTest::addColumn<bool>("skipFailing");
    QTest::addColumn<QString>("trans");      // null: key absent
    QTest::addColumn<QString>("transValue"); // null: key absent
    QTest::addColumn<int>("fixedAlpha");     // -1: "TransValue" is used
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("shownAlpha"); // -1: not translucent

    const QString absent;
    // Every case runs in both modes, and the mode prefix keeps the row names unique.
    for (bool skip : {false, true}) {
        const char *mode = skip ? "skipping: " : "opaque: ";
        auto row = [&](const char *name) -> QTestData & {
            return QTest::newRow((QByteArray(mode) + name).constData());
        };
        row("on") << skip << "1"
                  << "180" << -1 << true << 180;
        // " 1.0" still counts as on, while another number such as 2 is off.
        row("on, as a number") << skip << " 1.0"
                               << "180" << -1 << true << 180;
        row("off") << skip << "0"
                   << "180" << -1 << false << -1;
        row("another number is off") << skip << "2"
                                     << "180" << -1 << false << -1;
        // The result reports that "Trans" is on even when the alpha is refused, so nothing is
        // shown and the window stays opaque.
        row("on with a value out of range") << skip << "1"
                                            << "300" << -1 << true << -1;
        row("on with a value beyond 16 bits") << skip << "1"
                                              << "70000" << -1 << true << -1;
        row("on with an unreadable value") << skip << "1"
                                           << "dim" << -1 << true << -1;
        // A fixed alpha replaces "TransValue", so 230 is shown instead of 180.
        row("on, fixed alpha") << skip << "1"
                               << "180" << 230 << true << 230;
        // Only here do the two kinds of window part: a window that skips
        // failing steps takes an unreadable "Trans" as on.
        row("Trans absent") << skip << absent << "180" << -1 << skip << (skip ? 180 : -1);
        row("Trans not a number") << skip << "yes"
                                  << "200" << -1 << skip << (skip ? 200 : -1);
        row("both unreadable") << skip << "yes"
                               << "dim" << -1 << skip << -1;
        row("Trans absent, fixed alpha") << skip << absent << absent << 230 << skip << (skip ? 230 : -1);
    }
}

void TestWindowEffects::storedTransparency()
{
    QFETCH(bool, skipFailing);
    QFETCH(QString, trans);
    QFETCH(QString, transValue);
    QFETCH(int, fixedAlpha);
    QFETCH(bool, on);
    QFETCH(int, shownAlpha);
    TestEnvironment env;
    // A null string leaves the key unwritten, which is not the same as writing an empty value.
    if (!trans.isNull())
        WriteSetting(QString::fromLatin1(SettingKey::Trans), trans);
    if (!transValue.isNull())
        WriteSetting(QString::fromLatin1(SettingKey::TransValue), transValue);
    QWidget window;

    // A fixedAlpha of -1 becomes std::nullopt, so the stored "TransValue" is used.
    const bool result = ApplyStoredTransparency(
        &window, skipFailing ? UnreadableTransparency::SkipFailingStep : UnreadableTransparency::StayOpaque,
        fixedAlpha < 0 ? std::nullopt : std::optional<qint16>(qint16(fixedAlpha)));

    QCOMPARE(result, on);
    QCOMPARE(env.platform().alphas.value(&window, -1), shownAlpha);
    // The layered bit is set exactly when an alpha was shown, so a refused value leaves the style
    // untouched.
    QCOMPARE(bool(env.platform().styles.value(&window) & Platform::LayeredStyle), shownAlpha >= 0);
}

QTEST_MAIN(TestWindowEffects)
#include "tst_window_effects.moc"

// The hot keys on a real X server: raw key codes sent through XTEST with
// chosen hold times and release orders, under keyboard layouts with and
// without Latin letters, with the real key state of the platform layer.
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "platform/qt_platform.h"
#include "support/modal_watcher.h"
#include "support/test_support.h"
#include "xtest_keyboard.h"

#include <QKeyEvent>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// X key codes (evdev) of the keys the test presses.
constexpr int CodeCtrl = 37;
constexpr int CodeF1 = 67;
constexpr int CodeMarker = 96; // F12: the game does not poll it
constexpr int ReseedsPerShuffle = 17;

// Where a letter sits in a layout: the US place, but under the French
// layout the letter Q is where a US keyboard has A.
int codeOf(const QString &layout, QChar letter)
{
    if (layout == QLatin1String("fr") && letter == QLatin1Char('Q'))
        return 38;
    switch (letter.unicode()) {
    case 'O': return 32;
    case 'P': return 33;
    case 'Q': return 24;
    case 'R': return 27;
    case 'S': return 39;
    default: return 0;
    }
}

class CountingRandom : public SystemRandomSource {
public:
    explicit CountingRandom(int *reseeds) : reseeds_(reseeds) {}
    void reseedFromClock() override
    {
        ++*reseeds_;
        SystemRandomSource::reseedFromClock();
    }

private:
    int *reseeds_;
};

// The real platform layer, but the open-file dialog is a plain modal window
// (the watcher closes it), no web page opens and the process does not end.
class DesktopPlatform : public QtPlatform {
public:
    int quits = 0;
    void openUrl(const QString &) override {}
    std::optional<QString> openFileName(QWidget *owner, const QString &title, const QString &, const QString &) override
    {
        QDialog dialog(owner);
        dialog.setWindowTitle(title);
        dialog.exec();
        return std::nullopt;
    }
    void endProcess() override { ++quits; }
};

// Every key event that reaches one of the program's windows.
class KeyLog : public QObject {
public:
    KeyLog() { qApp->installEventFilter(this); }
    ~KeyLog() override { qApp->removeEventFilter(this); }
    int markers = 0;
    QHash<quint32, quint32> lastSymbol; // by key code, from presses

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWindowType() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress)
                lastSymbol[key->nativeScanCode()] = key->nativeVirtualKey();
            else if (key->nativeScanCode() == CodeMarker)
                ++markers;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool isLatinLetter(quint32 symbol)
{
    return (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z');
}

using Steps = std::vector<XTestKeyboard::Step>;

Steps tap(int code, int holdMs, int pauseMs = 20)
{
    return {{code, true, holdMs}, {code, false, pauseMs}};
}

Steps operator+(Steps a, const Steps &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the game did: shuffles, modal windows shown, shutdowns.
struct Actions {
    int shuffles = 0;
    QStringList windows;
    int quits = 0;
    bool operator==(const Actions &) const = default;
};

char *toString(const Actions &a)
{
    return QTest::toString(QStringLiteral("%1 shuffles, windows [%2], %3 quits")
                               .arg(a.shuffles)
                               .arg(a.windows.join(QLatin1Char(' ')))
                               .arg(a.quits));
}

// Counts of the whole table, by layout, hold and release order.
struct Tally {
    int presses = 0;
    int actions = 0;
};
QMap<QString, Tally> tally;

} // namespace

class HotKeysOnX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstChordOfANewKeyboard();
    void chords_data();
    void chords();
    void ctrlAndLetterMustOverlap_data();
    void ctrlAndLetterMustOverlap();

private:
    void useLayout(const QString &layout);
    void ensureWindow();
    Actions actions() const;
    // Plays steps and a marker key, and returns once the program has seen
    // the marker and its poll has nothing left to act on.
    bool playAndSettle(const Steps &steps);
    bool settled();
    Steps plainPresses() const;

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Platform> recording_;
    DesktopPlatform *platform_ = nullptr;
    std::unique_ptr<XTestKeyboard> keyboard_;
    std::unique_ptr<KeyLog> log_;
    std::unique_ptr<ModalWatcher> watcher_;
    std::unique_ptr<FrmMain> frm_;
    int reseeds_ = 0;
    QString layout_;
};

void HotKeysOnX11::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "runs on a real X server only");
    keyboard_ = std::make_unique<XTestKeyboard>();
    QVERIFY2(keyboard_->ok(), "no XTEST on this display");
    env_ = std::make_unique<TestEnvironment>();
    auto desktop = std::make_unique<DesktopPlatform>();
    platform_ = desktop.get();
    recording_ = installPlatform(std::move(desktop));
    log_ = std::make_unique<KeyLog>();
    watcher_ = std::make_unique<ModalWatcher>();
    // One process plays game after game: the application's own quit when
    // Ctrl+Q closes the last window would close the next game's window too.
    // The game ends itself through the platform, which counts it here.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void HotKeysOnX11::cleanupTestCase()
{
    frm_.reset();
    watcher_.reset();
    log_.reset();
    if (recording_)
        installPlatform(std::move(recording_));
    env_.reset();
    if (!tally.isEmpty()) {
        qInfo("layout | release order | hold ms | presses | actions");
        for (auto it = tally.cbegin(); it != tally.cend(); ++it)
            qInfo("%s | %d | %d", qPrintable(it.key()), it->presses, it->actions);
    }
}

void HotKeysOnX11::ensureWindow()
{
    if (frm_ && frm_->isVisible())
        return;
    frm_.reset();
    platform_->quits = 0;
    watcher_->seen.clear();
    reseeds_ = 0;
    frm_ = std::make_unique<FrmMain>();
    frm_->setRandomSource(std::make_unique<CountingRandom>(&reseeds_));
    frm_->startUp();
    // The window manager may hold back the focus from a window that maps
    // while keys are being typed elsewhere: then ask for it.
    for (int attempt = 0; attempt < 10 && !frm_->isActiveWindow(); ++attempt)
        if (!QTest::qWaitFor([&] { return frm_->isActiveWindow(); }, 3000))
            keyboard_->activate(frm_->winId());
    QVERIFY(frm_->isActiveWindow());
}

void HotKeysOnX11::useLayout(const QString &layout)
{
    if (layout == layout_)
        return;
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}), 0);
    layout_ = layout;
    // The program takes the new key map from the server's notification:
    // press the key of US Q until its symbol is the new layout's.
    const auto expected = [&](quint32 symbol) {
        if (layout == QLatin1String("us"))
            return symbol == 'q';
        if (layout == QLatin1String("fr"))
            return symbol == 'a';
        return symbol != 0 && !isLatinLetter(symbol); // ir, and ir,us in its first group
    };
    log_->lastSymbol.remove(24);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (keyboard_->done()) {
                if (expected(log_->lastSymbol.value(24)))
                    return true;
                keyboard_->play(tap(24, 5, 50));
            }
            return false;
        }(),
        30000);
    QVERIFY(playAndSettle({}));
}

Actions HotKeysOnX11::actions() const
{
    return {reseeds_ / ReseedsPerShuffle, watcher_->seen, platform_->quits};
}

bool HotKeysOnX11::settled()
{
    return !platform().keyActivity();
}

bool HotKeysOnX11::playAndSettle(const Steps &steps)
{
    const int markers = log_->markers;
    keyboard_->play(steps + tap(CodeMarker, 5, 0));
    if (QTest::qWaitFor([&] { return keyboard_->done() && log_->markers > markers && settled(); }, 30000)) {
        // The last tick may have handed a command on to run after it.
        QCoreApplication::processEvents();
        return true;
    }
    qWarning("no settled poll: sender %s, markers %d of %d, key activity %d, active window %s",
             keyboard_->done() ? "done" : "busy", log_->markers, markers + 1, int(!settled()),
             QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    return false;
}

// Letters without Ctrl, and a lone Ctrl tap: none of them may act.
Steps HotKeysOnX11::plainPresses() const
{
    Steps steps;
    for (QChar letter : {u'P', u'Q', u'R', u'O', u'S'})
        steps = steps + tap(codeOf(layout_, letter), 20);
    return steps + tap(CodeCtrl, 20);
}

// The first keys the server ever gets from the XTEST keyboard come from a
// device the game has not heard of yet, as those of a keyboard just plugged
// in do: the first chord acts like any later one. Runs first, on the fresh
// server of this program, before any other key is sent.
void HotKeysOnX11::firstChordOfANewKeyboard()
{
    ensureWindow();
    const int code = codeOf(QStringLiteral("us"), u'R');
    const Actions before = actions();
    const int markers = log_->markers;
    keyboard_->play(Steps{{CodeCtrl, true, 30}, {code, true, 40}, {CodeCtrl, false, 0}, {code, false, 20}}
                    + tap(CodeMarker, 5, 0));
    Actions expected = before;
    ++expected.shuffles;
    QVERIFY(QTest::qWaitFor(
        [&] { return actions() == expected || (keyboard_->done() && log_->markers > markers && settled()); }, 30000));
    QCoreApplication::processEvents();
    QCOMPARE(actions(), expected);
}

void HotKeysOnX11::chords_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ctrlFirst");
    QTest::addColumn<int>("hold");
    // The whole table, every layout with every key, hold and release order,
    // runs with TILVANE_KEY_TABLE=full (the stress run). The quick table
    // plays every layout with every key and release order once, the hold
    // turning with the layout and the key, so that each hold still meets
    // each layout, each key and each release order. TILVANE_KEY_REPEATS
    // plays the chosen table that many times over.
    const bool full = qEnvironmentVariable("TILVANE_KEY_TABLE") == QLatin1String("full");
    const int repeats = qMax(1, qEnvironmentVariableIntValue("TILVANE_KEY_REPEATS"));
    const int holds[] = {5, 12, 20, 40};
    const char *const layouts[] = {"us", "ir", "ir,us", "fr"};
    const char *const keys[] = {"R", "O", "P", "S", "Q", "F1"};
    for (int round = 1; round <= repeats; ++round)
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 6; ++k)
                for (int h = 0; h < 4; ++h)
                    for (bool ctrlFirst : {true, false}) {
                        const char *layout = layouts[l];
                        const char *key = keys[k];
                        const bool f1 = qstrcmp(key, "F1") == 0;
                        if (f1 && !ctrlFirst)
                            continue;
                        if (!full && h != (l + k + (ctrlFirst ? 0 : 2)) % 4)
                            continue;
                        const int hold = holds[h];
                        // clang-format off
                        QTest::addRow("%s %s%s, %s, %d ms, #%d", layout, f1 ? "" : "Ctrl+", key,
                                      f1 ? "alone" : ctrlFirst ? "Ctrl let go first" : "letter let go first", hold,
                                      round)
                            << QString::fromLatin1(layout) << QString::fromLatin1(key) << ctrlFirst << hold;
                        // clang-format on
                    }
}

// One chord under one layout, then plain letters and a lone Ctrl tap, both
// while the window it opened is up and after it closed: the chord acts at
// most once (a human-speed one exactly once), and nothing else ever does.
void HotKeysOnX11::chords()
{
    QFETCH(QString, layout);
    QFETCH(QString, key);
    QFETCH(bool, ctrlFirst);
    QFETCH(int, hold);
    ensureWindow();
    useLayout(layout);

    const bool f1 = key == QLatin1String("F1");
    const int code = f1 ? CodeF1 : codeOf(layout, key.at(0));
    Steps chord;
    if (f1) {
        chord = tap(CodeF1, hold);
    } else {
        const int first = ctrlFirst ? CodeCtrl : code;
        const int second = ctrlFirst ? code : CodeCtrl;
        chord = {{CodeCtrl, true, 30}, {code, true, hold}, {first, false, 0}, {second, false, 20}};
    }
    Actions expected = actions();
    const Actions before = expected;
    if (key == QLatin1String("R"))
        ++expected.shuffles;
    else if (key == QLatin1String("Q"))
        ++expected.quits;
    else
        expected.windows << (f1                                                       ? QStringLiteral("FrmAbout")
                             : key == QLatin1String("P") || key == QLatin1String("S") ? QStringLiteral("FrmSettings")
                                                                                      : QStringLiteral("QDialog"));

    bool plainWhileOpen = false;
    watcher_->whileOpen = [&](QDialog *dialog) {
        if (!QTest::qWaitFor([&] { return dialog->isActiveWindow(); }, 30000))
            return;
        plainWhileOpen = playAndSettle(plainPresses());
    };
    const auto cleanup = qScopeGuard([this] { watcher_->whileOpen = nullptr; });

    // The chord's own marker may be lost when the window it opens blocks the
    // main window first: wait for the action, or for a quiet poll without it.
    const int markers = log_->markers;
    keyboard_->play(chord + tap(CodeMarker, 5, 0));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return (actions() == expected && !QApplication::activeModalWidget())
                   || (keyboard_->done() && log_->markers > markers && settled() && !QApplication::activeModalWidget());
        },
        30000));
    // The last tick may have handed a command on to run after it.
    QCoreApplication::processEvents();
    const bool acted = actions() == expected;
    if (!acted)
        QCOMPARE(actions(), before);
    // A chord held for two poll intervals is seen every time, even when the
    // program was too busy to poll meanwhile. A shorter one is seen when a
    // tick falls while both keys are down, or both were pressed since the
    // last tick.
    if (hold >= 20)
        QCOMPARE(actions(), expected);
    if (acted && !expected.windows.isEmpty() && expected.windows != before.windows)
        QVERIFY2(plainWhileOpen, "the plain keys were not played while the window was open");

    if (expected.quits > before.quits && acted) {
        // The game ended: its window went away. The plain keys go to the
        // next game's window, where they must do nothing either. That window
        // comes once Ctrl and Q are up and known to be up: a game started
        // while they are still held would be one the same chord ends.
        QTRY_VERIFY_WITH_TIMEOUT(!frm_->isVisible() && keyboard_->done() && settled(), 30000);
        ensureWindow();
        QVERIFY(playAndSettle(plainPresses()));
        QCOMPARE(actions(), Actions{});
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(frm_->isActiveWindow(), 30000);
        QVERIFY(playAndSettle(plainPresses()));
        QCOMPARE(actions(), acted ? expected : before);
    }

    Tally &t = tally[QStringLiteral("%1 | %2 | %3")
                         .arg(layout, f1          ? QStringLiteral("(F1 alone)")
                                      : ctrlFirst ? QStringLiteral("Ctrl first")
                                                  : QStringLiteral("letter first"))
                         .arg(hold, 2)];
    ++t.presses;
    t.actions += acted;
}

void HotKeysOnX11::ctrlAndLetterMustOverlap_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("ctrlLast");
    QTest::addColumn<int>("shuffles");
    for (const char *layout : {"us", "ir,us"}) {
        // Ctrl let go (and polled) before R goes down: Ctrl's word is 0.
        QTest::addRow("%s: Ctrl tapped, then R", layout) << QString::fromLatin1(layout) << false << 0;
        // R held when Ctrl goes down: both are down together.
        QTest::addRow("%s: R held, then Ctrl", layout) << QString::fromLatin1(layout) << true << 1;
    }
}

void HotKeysOnX11::ctrlAndLetterMustOverlap()
{
    QFETCH(QString, layout);
    QFETCH(bool, ctrlLast);
    QFETCH(int, shuffles);
    ensureWindow();
    useLayout(layout);
    const int code = codeOf(layout, u'R');
    const Actions before = actions();
    if (ctrlLast) {
        QVERIFY(playAndSettle({{code, true, 60}, {CodeCtrl, true, 40}, {CodeCtrl, false, 0}, {code, false, 20}}));
    } else {
        QVERIFY(playAndSettle(tap(CodeCtrl, 40)));
        QVERIFY(playAndSettle(tap(code, 40)));
    }
    Actions expected = before;
    expected.shuffles += shuffles;
    QCOMPARE(actions(), expected);
}

QTEST_MAIN(HotKeysOnX11)
#include "hotkeys_on_x11.moc"

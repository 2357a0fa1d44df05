// A whole 3 x 3 game solved with the keyboard alone on a real X server:
// arrow keys and Space sent through XTEST as a physical keyboard sends them.
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "platform/qt_platform.h"
#include "support/completion_watch.h"
#include "support/test_support.h"
#include "xtest_keyboard.h"

#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

// X key codes (evdev).
constexpr int CodeLeft = 113;
constexpr int CodeUp = 111;
constexpr int CodeRight = 114;
constexpr int CodeDown = 116;
constexpr int CodeSpace = 65;
constexpr int Patience = 30000; // ms: a loaded machine

// The real platform layer, without a web page or the end of the process.
class DesktopPlatform : public QtPlatform {
public:
    void openUrl(const QString &) override {}
    void endProcess() override {}
};

// Scans tiles 0 through lastTile and returns the first whose cell is the given one, or -1 when no
// tile sits there.
int tileOnCell(const Board &board, int cell)
{
    for (int i = 0; i <= board.lastTile; ++i)
        if (board.cellOf(i) == cell)
            return i;
    return -1;
}

} // namespace

class KeyboardPlayOnX11 : public QObject {
    Q_OBJECT
private slots:
    void wholeGameByKeyboard();

private:
    void press(int code);
    void frameTo(int cell);
    XTestKeyboard keyboard_;
    FrmMain *frm_ = nullptr;
};

// Sends a key down and its release, 20 ms each, then waits until the XTEST keyboard reports that
// everything it was given has been played.
void KeyboardPlayOnX11::press(int code)
{
    keyboard_.play({{code, true, 20}, {code, false, 20}});
    QTRY_VERIFY_WITH_TIMEOUT(keyboard_.done(), Patience);
}

// Walks the key focus one cell per press, column first, then row. On a side of 3, going from cell
// 0 to cell 5 takes Right to 1, Right to 2, then Down to 5.
void KeyboardPlayOnX11::frameTo(int cell)
{
    const int side = frm_->board.gridSide();
    // With no focus shown yet, the first Down is expected to put the focus on cell 0, the start of
    // the walk.
    if (frm_->keyFocusCell() < 0) {
        press(CodeDown);
        QTRY_COMPARE_WITH_TIMEOUT(frm_->keyFocusCell(), 0, Patience);
    }
    while (frm_->keyFocusCell() != cell) {
        const int at = frm_->keyFocusCell();
        int next = at;
        if (at % side != cell % side) {
            next = at % side < cell % side ? at + 1 : at - 1;
            press(next > at ? CodeRight : CodeLeft);
        } else {
            next = at / side < cell / side ? at + side : at - side;
            press(next > at ? CodeDown : CodeUp);
        }
        // Each step waits for the focus to arrive before the next press, so the keys cannot outrun
        // the window.
        QTRY_COMPARE_WITH_TIMEOUT(frm_->keyFocusCell(), next, Patience);
    }
}

void KeyboardPlayOnX11::wholeGameByKeyboard()
{
    QVERIFY(keyboard_.ok());
    TestEnvironment env;
    // The displaced platform is kept and put back by the guard below, even when a check fails
    // early.
    std::unique_ptr<Platform> recording = installPlatform(std::make_unique<DesktopPlatform>());
    const auto restore = qScopeGuard([&recording] { installPlatform(std::move(recording)); });
    {
        FrmMain frm;
        frm_ = &frm;
        // Declared after frm, so it runs first and frm_ never points at a destroyed window.
        const auto forget = qScopeGuard([this] { frm_ = nullptr; });
        // Fixed numbers make the shuffle the same on every run.
        frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
            std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
        frm.startUp();
        keyboard_.activate(frm.winId());
        QTRY_VERIFY_WITH_TIMEOUT(frm.isActiveWindow(), Patience);
        frm.imgRandom_Click();
        QCOMPARE(frm.board.gridSide(), 3);

        CompletionWatch watch(frm);
        int moves = 0;
        // Solves cell by cell in order. A cell already holding its own tile is skipped and costs
        // no move.
        for (int cell = 0; cell <= frm.board.lastTile; ++cell) {
            if (tileOnCell(frm.board, cell) == cell)
                continue;
            // Goes to where tile number cell now lies and selects it with Space.
            frameTo(int(frm.board.cellOf(cell)));
            QVERIFY(frm.KeyFrame->isVisible());
            press(CodeSpace);
            QTRY_COMPARE_WITH_TIMEOUT(frm.session.selection(), std::optional<int>(cell), Patience);
            frameTo(cell);
            press(CodeSpace);
            ++moves;
            // The tile turning disabled shows the move has landed.
            QTRY_VERIFY_WITH_TIMEOUT(!frm.board.tiles[cell].enabled, Patience);
        }
        QTRY_COMPARE_WITH_TIMEOUT(watch.seen.size(), 1, Patience);
        // One completion, counting exactly the moves made here.
        QCOMPARE(watch.seen.constFirst().clicks, QString::number(moves));
    }
}

QTEST_MAIN(KeyboardPlayOnX11)
#include "keyboard_play_on_x11.moc"

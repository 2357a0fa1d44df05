// A seeded monkey against the real main window: tile clicks, toolbar
// commands, hot keys, settings saved with random choices, the preview shown,
// dragged and closed, good and bad pictures through the open dialog, the
// completion window closed at random moments and shuffles while it is open,
// and now and then the game ended and started again. After every event the
// game must still hold together.
//
// TILVANE_MONKEY_SEED picks the run (a failure prints it), and
// TILVANE_MONKEY_EVENTS how many events it has.
#include "board/board_text.h"
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_support.h"
#include "ui/hit_area.h"
#include "windows/frm_about.h"
#include "windows/frm_complete.h"
#include "windows/frm_preview.h"
#include "windows/frm_settings.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Seed used when TILVANE_MONKEY_SEED is unset or does not read as a whole number.
constexpr quint32 DefaultSeed = 20240611;
constexpr qint64 DefaultEvents = 100000;

// An unset variable reads as an empty string, which fails to parse, so the fallback comes back, as
// it does for any text that is not a whole number. Base 0 lets the value carry a C-style prefix,
// such as 0x for hexadecimal.
qint64 environmentNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok, 0);
    return ok ? value : fallback;
}

// The shuffle's draws from the monkey's own generator, so a seed replays
// the same games.
class SeededRandomSource : public RandomSource {
public:
    // Seeded from the monkey's generator in startGame, so each game gets its own sequence while
    // one seed still fixes every game of the run.
    explicit SeededRandomSource(quint64 seed) : random_(seed) {}
    // Left empty on purpose: reseeding from the clock would make two runs with the same seed
    // shuffle differently.
    void reseedFromClock() override {}
    double next() override { return random_.generateDouble(); }

private:
    QRandomGenerator64 random_;
};

// Collects every top-level widget of the given type, whether it is shown or hidden.
template <class Window>
QList<Window *> windowsOf()
{
    QList<Window *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w))
            found << window;
    return found;
}

// Counts only the visible ones: each visible window adds 1 and each hidden one adds 0.
template <class Window>
int shownWindowsOf()
{
    int shown = 0;
    for (Window *w : windowsOf<Window>())
        shown += w->isVisible();
    return shown;
}

// The offscreen platform's note on every raised window and the JPEG
// decoder's notes on the damaged pictures would run into the test log's
// limit of warnings and hide the summary.
QtMessageHandler previousHandler = nullptr;

// Drops the two kinds of note named above and hands everything else to the handler that was
// installed before, which randomEvents puts back when it leaves.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support raise()"))
        || qstrcmp(context.category, "qt.gui.imageio.jpeg") == 0)
        return;
    previousHandler(type, context, message);
}

// Drives one FrmMain at a time through its own event loop, one queued step per event. The single
// generator random_ both picks the events and seeds each game's shuffle source, so the seed fixes
// the whole run.
class Monkey : public QObject {
public:
    // The pictures are written once here and kept across every restart of the game.
    Monkey(TestEnvironment &env, quint32 seed, qint64 events) : env_(env), seed_(seed), random_(seed), total_(events)
    {
        preparePictures();
    }

    // Runs every event; returns the first broken invariant, or nothing.
    QString run()
    {
        // The first step is queued and loop_.exec() runs it. Each step queues the next, until one
        // of them calls loop_.quit().
        startGame();
        QMetaObject::invokeMethod(
            this, [this] { step(); }, Qt::QueuedConnection);
        loop_.exec();
        // The last game's window is destroyed before the failure text is handed back to
        // randomEvents.
        if (game_)
            game_.reset();
        return failure_;
    }

    // Counters for the summary that randomEvents prints. run_ counts only events acted on, not the
    // steps spent closing windows or starting a new game.
    qint64 eventsRun() const { return run_; }
    int restarts() const { return restarts_; }
    int completions() const { return completions_; }
    int saves() const { return saves_; }
    int pictures() const { return pictures_; }

private:
    RecordingPlatform &p() { return env_.platform(); }

    // good_ holds real pictures in several formats, one of them with a name that does not match
    // its content. bad_ holds inputs that must be refused. Each picture gets a single white pixel
    // in every seventh column, placed at row i modulo its height.
    void preparePictures()
    {
        auto bytes = [](QSize size, QRgb colour, const char *format) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            for (int i = 0; i < size.width(); i += 7)
                image.setPixel(i, i % size.height(), qRgb(255, 255, 255));
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return data;
        };
        good_ << env_.file(QStringLiteral("pictures/garden.bmp"), bytes(QSize(300, 225), qRgb(40, 160, 90), "BMP"))
              << env_.file(QStringLiteral("pictures/sea.jpg"), bytes(QSize(420, 280), qRgb(20, 90, 200), "JPG"))
              << env_.file(QStringLiteral("pictures/tower.jpeg"), bytes(QSize(200, 1400), qRgb(200, 90, 20), "JPG"))
              << env_.file(QStringLiteral("pictures/icon.ico"), bytes(QSize(48, 48), qRgb(120, 20, 120), "ICO"))
              << env_.file(QStringLiteral("pictures/png named.gif"), bytes(QSize(90, 90), qRgb(0, 0, 0), "PNG"));
        // Only the first 40 bytes of a real JPEG: the start of the file is present but the picture
        // data is not.
        const QByteArray jpeg = bytes(QSize(300, 200), qRgb(1, 2, 3), "JPG");
        bad_ << env_.file(QStringLiteral("pictures/notes.jpg"), "not a picture\n")
             << env_.file(QStringLiteral("pictures/cut.jpg"), jpeg.left(40))
             << env_.file(QStringLiteral("pictures/empty.bmp")) << env_.dir() + QStringLiteral("/pictures/missing.gif")
             << QStringLiteral("/dev/zero");
        // A directory that carries a picture's name.
        const QString folder = env_.dir() + QStringLiteral("/pictures/folder.jpg");
        QDir().mkpath(folder);
        bad_ << folder;
        // The pipe is added only where MakeNamedPipe succeeds, so on other systems bad_ has one
        // entry fewer.
        const QString fifo = env_.dir() + QStringLiteral("/pictures/pipe.gif");
        if (MakeNamedPipe(fifo))
            bad_ << fifo;
    }

    // The random source is set before startUp, so anything startUp draws already comes from the
    // seeded source. The count of process ends is taken before startUp, so an end during start-up
    // also counts as the game ending.
    void startGame()
    {
        game_ = std::make_unique<FrmMain>();
        game_->setRandomSource(std::make_unique<SeededRandomSource>(random_.generate64()));
        endCallsAtStart_ = p().endProcessCalls;
        game_->startUp();
        // The monkey ticks the key polling itself, so a seed replays exactly.
        game_->TimerHotKey.stop();
        releaseKeys();
    }

    // The recording platform keeps counting process ends across every game. A game has ended once
    // that count moves past the value saved in startGame, or once no game exists.
    bool gameEnded() const { return !game_ || env_.platform().endProcessCalls != endCallsAtStart_; }

    // Returns a value from 0 to n-1. Callers always pass at least 1.
    int pick(int n) { return int(random_.bounded(quint32(n))); }
    bool chance(double p) { return random_.generateDouble() < p; }

    // Only the last 25 events are kept for the failure report. With TILVANE_MONKEY_TRACE set, each
    // event is also printed as it happens.
    void note(const QString &event)
    {
        recent_ << QStringLiteral("%1: %2").arg(run_).arg(event);
        if (trace_)
            qInfo("%s", qPrintable(recent_.last()));
        if (recent_.size() > 25)
            recent_.removeFirst();
    }

    // One event, then the invariants. The next event is queued before this
    // one acts: when it opens a modal window, the events go on inside that
    // window's loop as a player's would.
    void step()
    {
        // The outermost loop is the monkey's; anything deeper is a modal
        // window still open.
        const bool nested = QThread::currentThread()->loopLevel() > baseLoopLevel_;
        // With tracing on, prints the loop depth and the class of the open modal window, if there
        // is one.
        if (trace_)
            qInfo("step: level %d, modal %s", QThread::currentThread()->loopLevel(),
                  QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className()
                                                    : "none");
        // The run ends on the first failure or once the event count is reached. From here on, each
        // step closes at most one modal window.
        if (!failure_.isEmpty() || run_ >= total_) {
            // A command the last key press handed on may still open a
            // window: stop only after a few rounds with nothing open.
            if (unwind(nested)) {
                // Windows are still closing, so the count of quiet rounds starts over. The loop
                // quits only after three steps in a row found nothing open.
                quietRounds_ = 0;
            } else if (++quietRounds_ < 3) {
                QMetaObject::invokeMethod(
                    this, [this] { step(); }, Qt::QueuedConnection);
            } else {
                loop_.quit();
            }
            return;
        }
        if (gameEnded()) {
            // The process would be gone: close what is open, then start anew.
            if (unwind(nested))
                return;
            // Runs only once every modal window is closed, because unwind returned false. Then
            // shutdown's write of LastImage is checked against the picture in use before the last
            // event.
            checkShutdown();
            game_.reset();
            ++restarts_;
            startGame();
            QMetaObject::invokeMethod(
                this, [this] { step(); }, Qt::QueuedConnection);
            return;
        }
        // The next step is queued before acting, so that if this event runs a modal window's loop,
        // the queued step runs inside that loop.
        QMetaObject::invokeMethod(
            this, [this] { step(); }, Qt::QueuedConnection);
        // A player's input comes after the work the program has posted to
        // itself: a window closed by the last event is gone by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The event is counted before it acts, so the failure text names the event that broke the
        // invariant.
        ++run_;
        act();
        // The checks are skipped on a game that has ended, since its window is shutting down. The
        // restart path checks shutdown instead.
        if (!gameEnded())
            check();
    }

    // Closes the innermost modal window. True while windows are still to
    // close (the next step comes back here).
    bool unwind(bool nested)
    {
        // For a dialog, done(Rejected) ends its exec loop. Any other modal widget is just closed.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        }
        // False only at the monkey's own loop level with no modal window left. When nested, the
        // modal window's loop still has to return, so the step is queued again even after the
        // window closes.
        if (!nested && !QApplication::activeModalWidget())
            return false;
        QMetaObject::invokeMethod(
            this, [this] { step(); }, Qt::QueuedConnection);
        return true;
    }

    // pathAtEnd_ is the picture path as it stood at the start of the event that ended the game.
    void checkShutdown()
    {
        // Every way out writes the picture in use.
        if (ReadSetting(QString::fromLatin1(SettingKey::LastImage)) != pathAtEnd_)
            fail(QStringLiteral("\"LastImage\" not written at shutdown"));
    }

    // pathAtEnd_ is saved before each event, since any event can end the game. The general roll
    // out of 1000 splits as follows. 0 to 329 is a plain tile click (33%). 330 to 589 is a helpful
    // pair (26%). 590 to 739 are hot keys. 740 and 741 are Ctrl+Q (2 in 1000). 742 to 759 is a
    // clock second. 760 to 769 is Escape. The rest goes through the mouse.
    void act()
    {
        FrmMain &frm = *game_;
        pathAtEnd_ = frm.picturePath;
        QWidget *modal = QApplication::activeModalWidget();
        // An open modal window gets its own action only with the given chance. Otherwise the
        // general roll goes on, so events still arrive while the window is up.
        if (auto *settings = qobject_cast<FrmSettings *>(modal); settings && chance(0.6))
            return actInSettings(*settings);
        if (auto *about = qobject_cast<FrmAbout *>(modal); about && chance(0.5)) {
            note(QStringLiteral("about closed"));
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
            return;
        }
        if (auto *complete = qobject_cast<FrmComplete *>(modal); complete && chance(0.3))
            return closeCompletion(*complete);

        const int roll = pick(1000);
        if (roll < 330)
            return clickTile(frm, false);
        if (roll < 590)
            return clickTile(frm, true);
        if (roll < 640)
            return hotKey(frm, Platform::KeyR, QStringLiteral("Ctrl+R"));
        if (roll < 680)
            return hotKey(frm, Platform::KeyP, QStringLiteral("Ctrl+P"));
        if (roll < 700)
            return hotKey(frm, Platform::KeyF1, QStringLiteral("F1"));
        if (roll < 740) {
            // The dialog's answer is queued before Ctrl+O, so the open command finds it waiting.
            queuePicture();
            return hotKey(frm, Platform::KeyO, QStringLiteral("Ctrl+O"));
        }
        if (roll < 742)
            return hotKey(frm, Platform::KeyQ, QStringLiteral("Ctrl+Q"));
        if (roll < 760) {
            note(QStringLiteral("clock second"));
            // Advances the game clock by one second directly, in place of a timer.
            frm.session.tick();
            return;
        }
        if (roll < 770) {
            note(QStringLiteral("Escape"));
            p().keys.press(Platform::KeyEscape);
            // The settings window reads keys only when its own TimerHotKey_Timer runs, so the
            // monkey calls that while Escape is held.
            if (auto *settings = qobject_cast<FrmSettings *>(modal))
                settings->TimerHotKey_Timer();
            p().keys.release(Platform::KeyEscape);
            return;
        }
        // The rest goes through the mouse: nothing under a modal window.
        if (modal)
            return clickTile(frm, false);
        if (roll < 840)
            return toolbar(frm);
        if (roll < 960)
            return previewEvent(frm);
        // Only a roll of exactly 960 asks the window to close: 1 in 1000.
        if (roll < 961) {
            note(QStringLiteral("close request"));
            frm.close();
            return;
        }
        return clickTile(frm, false);
    }

    // Test clicks reach a widget directly, past the window system, which
    // would hold them back from a window under a modal one.
    static bool boardReachable() { return QApplication::activeModalWidget() == nullptr; }

    // A helpful pair picks a tile whose cell is not its own, then the tile sitting on that tile's
    // home cell. It is tried only when no tile is selected, so the two clicks form a fresh pair.
    // If no such pair is found, a random tile is clicked instead.
    void clickTile(FrmMain &frm, bool helpful)
    {
        if (!boardReachable()) {
            note(QStringLiteral("tile click held back by a modal window"));
            return;
        }
        const int last = frm.board.lastTile;
        int target = pick(last + 1);
        if (helpful) {
            // A tile away from home, then the one on its home cell: the
            // games end now and then, so the completion window comes up.
            QList<int> away;
            for (int i = 0; i <= last; ++i)
                if (frm.board.tiles[i].enabled && frm.board.cellOf(i) != i)
                    away << i;
            if (!away.isEmpty() && !frm.session.selection()) {
                const int first = away[pick(int(away.size()))];
                int second = -1;
                for (int j = 0; j <= last; ++j)
                    if (frm.board.cellOf(j) == first)
                        second = j;
                if (second >= 0) {
                    note(QStringLiteral("helpful pair %1 %2").arg(first).arg(second));
                    // The first click can end the game or open a modal window, so the second click
                    // is made only if the window still exists, the game goes on and the board is
                    // reachable.
                    QPointer<FrmMain> alive(&frm);
                    QTest::mouseClick(frm.PicObjects[first], Qt::LeftButton);
                    if (alive && !gameEnded() && boardReachable())
                        QTest::mouseClick(frm.PicObjects[second], Qt::LeftButton);
                    return;
                }
            }
        }
        note(QStringLiteral("tile %1").arg(target));
        QTest::mouseClick(frm.PicObjects[target], Qt::LeftButton);
    }

    // F1 is pressed alone, every other hot key with Control. The keys are read twice: once while
    // held down, and once after they are released. The second read is skipped if the first one
    // ended the game.
    void hotKey(FrmMain &frm, int key, const QString &name)
    {
        note(name);
        const bool ctrl = key != Platform::KeyF1;
        if (ctrl)
            p().keys.press(Platform::KeyControl);
        p().keys.press(key);
        frm.TimerHotKey_Timer();
        releaseKeys();
        if (!gameEnded())
            frm.TimerHotKey_Timer();
    }

    // Releases every key, then queries each key the monkey uses once, after the release.
    void releaseKeys()
    {
        p().keys.releaseAll();
        for (int key : {int(Platform::KeyControl), int(Platform::KeyQ), int(Platform::KeyR), int(Platform::KeyO),
                        int(Platform::KeyP), int(Platform::KeyF1), int(Platform::KeyEscape)})
            p().keys.query(key);
    }

    // The old answers are cleared first, so an answer left over from an open that never asked
    // cannot be used now. A roll of 0 to 4 offers a good picture (50%), 5 to 8 a bad one (40%),
    // and 9 leaves the queue empty, which acts as cancel.
    void queuePicture()
    {
        const int roll = pick(10);
        p().dialogAnswers.clear();
        if (roll < 5) {
            p().dialogAnswers.enqueue(good_[pick(int(good_.size()))]);
            ++pictures_;
        } else if (roll < 9) {
            p().dialogAnswers.enqueue(bad_[pick(int(bad_.size()))]);
            ++pictures_;
        } // else: cancelled
        note(QStringLiteral("dialog answers %1")
                 .arg(p().dialogAnswers.isEmpty() ? QStringLiteral("cancel") : *p().dialogAnswers.head()));
    }

    void toolbar(FrmMain &frm)
    {
        // Of six choices, two are the preview button. The exit button comes up only in 3% of the
        // sixth choice, which is 0.5% of toolbar events.
        switch (pick(6)) {
        case 0:
            queuePicture();
            note(QStringLiteral("open button"));
            frm.imgOpen_Click();
            break;
        case 1:
            note(QStringLiteral("shuffle button"));
            frm.imgRandom_Click();
            break;
        case 2:
        case 3:
            note(QStringLiteral("preview button"));
            frm.ImgThumbToolBar_Click();
            break;
        case 4:
            note(QStringLiteral("settings button"));
            frm.ImgSetting_Click();
            break;
        default:
            if (chance(0.97)) {
                note(QStringLiteral("about button"));
                frm.imgAbout_Click();
            } else {
                note(QStringLiteral("exit button"));
                frm.imgClose_Click();
            }
        }
    }

    void previewEvent(FrmMain &frm)
    {
        // If no preview is shown, the event shows it instead, so the later events have a window to
        // act on.
        if (!frm.isPreviewLoaded() || !frm.Preview()->isVisible()) {
            note(QStringLiteral("preview button"));
            frm.ImgThumbToolBar_Click();
            return;
        }
        FrmPreview *preview = frm.Preview();
        QWidget *thumb = preview->ImgThumb;
        // The max with 1 keeps pick's bound positive even for a thumb of zero width or height.
        const QPoint at(pick(std::max(1, thumb->width())), pick(std::max(1, thumb->height())));
        // Events go straight to ImgThumb, with the point both in local and in global coordinates.
        auto send = [thumb, at](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(thumb->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(thumb, &event);
        };
        const int roll = pick(10);
        if (roll < 6) {
            // A drag: the window system moves the window while the button is
            // down, then the button comes up.
            note(QStringLiteral("preview drag"));
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
            // x ranges from -100 to 1799 and y from -50 to 949, so the window can end up partly
            // off the screen.
            preview->move(pick(1900) - 100, pick(1000) - 50);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        } else if (roll < 8) {
            note(QStringLiteral("pointer over the preview"));
            send(QEvent::MouseMove, Qt::NoButton, chance(0.5) ? Qt::NoButton : Qt::RightButton);
        } else if (roll < 9) {
            note(QStringLiteral("preview double-click"));
            send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        } else {
            note(QStringLiteral("preview close box"));
            preview->close();
        }
    }

    void actInSettings(FrmSettings &settings)
    {
        // 60% saves random choices, 20% goes back, 10% presses Escape and 10% uses the close box.
        const int roll = pick(10);
        if (roll < 6) {
            // Random choices, then saved.
            settings.chkOpenLastImg->setChecked(chance(0.5));
            settings.chkPuzzleBorder->setChecked(chance(0.5));
            settings.chkTrans->setChecked(chance(0.5));
            // Sets a value from 10 to 255.
            settings.ScrollTrans->setValue(10 + pick(246));
            QRadioButton *level[] = {settings.OptEasy, settings.OptNormal, settings.OptHard};
            level[pick(3)]->setChecked(true);
            note(QStringLiteral("settings saved"));
            ++saves_;
            QTest::mouseClick(settings.cmdOK, Qt::LeftButton);
        } else if (roll < 8) {
            note(QStringLiteral("settings back"));
            QTest::mouseClick(settings.CmdBack, Qt::LeftButton);
        } else if (roll < 9) {
            note(QStringLiteral("settings Escape"));
            p().keys.press(Platform::KeyEscape);
            settings.TimerHotKey_Timer();
            p().keys.release(Platform::KeyEscape);
        } else {
            note(QStringLiteral("settings close box"));
            settings.close();
        }
    }

    void closeCompletion(FrmComplete &complete)
    {
        // Counted when a closing is tried, whichever of the three ways is picked.
        ++completions_;
        switch (pick(3)) {
        case 0:
            note(QStringLiteral("completion button"));
            QTest::mouseClick(complete.cmdExit, Qt::LeftButton);
            break;
        case 1:
            note(QStringLiteral("completion Enter"));
            QTest::keyClick(&complete, Qt::Key_Return);
            break;
        default: note(QStringLiteral("completion close box")); complete.close();
        }
    }

    // Only the first failure is kept. Its text carries the seed and the last 25 events, so the run
    // can be replayed.
    void fail(const QString &what)
    {
        if (!failure_.isEmpty())
            return;
        failure_ = QStringLiteral("%1 after event %2 (seed %3: TILVANE_MONKEY_SEED=%3 replays it)\nlast events:\n  %4")
                       .arg(what)
                       .arg(run_)
                       .arg(seed_)
                       .arg(recent_.join(QStringLiteral("\n  ")));
    }

    void check()
    {
        const FrmMain &frm = *game_;
        const Board &board = frm.board;
        const QString text = BoardText(board);
        // BoardText marks with '?' a cell in play that holds no tile, or two.
        if (text.contains(u'?'))
            return fail(QStringLiteral("a cell in play holds no tile or two: ") + text);
        // A disabled tile must sit on its own cell.
        for (int i = 0; i <= board.lastTile; ++i)
            if (!board.tiles[i].enabled && board.cellOf(i) != i)
                return fail(QStringLiteral("tile %1 is locked away from home: %2").arg(i).arg(text));
        if (frm.session.moves() < 1)
            return fail(QStringLiteral("move counter reads %1").arg(frm.session.moves()));
        if (frm.session.seconds() < 0)
            return fail(QStringLiteral("clock reads %1").arg(frm.session.seconds()));
        // At most one shown window of each modal kind is allowed, and at most one preview object
        // at all, shown or hidden.
        if (shownWindowsOf<FrmSettings>() > 1 || shownWindowsOf<FrmAbout>() > 1 || shownWindowsOf<FrmComplete>() > 1
            || windowsOf<FrmPreview>().size() > 1)
            return fail(QStringLiteral("a window is open twice: settings %1, about %2, completion %3, previews %4")
                            .arg(shownWindowsOf<FrmSettings>())
                            .arg(shownWindowsOf<FrmAbout>())
                            .arg(shownWindowsOf<FrmComplete>())
                            .arg(windowsOf<FrmPreview>().size()));
        // The visible preview count must agree with the flag the main window keeps.
        const bool previewShown = shownWindowsOf<FrmPreview>() == 1;
        if (previewShown != frm.previewShown)
            return fail(
                QStringLiteral("preview shown: %1, the main window thinks %2").arg(previewShown).arg(frm.previewShown));
    }

    TestEnvironment &env_;
    quint32 seed_;
    // Only 32 bits wide: the seed is a quint32.
    QRandomGenerator random_;
    qint64 total_;
    qint64 run_ = 0;
    const bool trace_ = qEnvironmentVariableIsSet("TILVANE_MONKEY_TRACE");
    QEventLoop loop_;
    // Set while the constructor runs. loop_.exec() later runs one level above that, so a higher
    // level inside step means a modal window's loop.
    const int baseLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    std::unique_ptr<FrmMain> game_;
    // The platform's count of process ends when the current game started. gameEnded compares
    // against it.
    int endCallsAtStart_ = 0;
    QString pathAtEnd_;
    QStringList good_, bad_;
    QStringList recent_;
    QString failure_;
    int restarts_ = 0;
    // Steps in a row during the wind-down that found no modal window to close.
    int quietRounds_ = 0;
    int completions_ = 0;
    int saves_ = 0;
    int pictures_ = 0;
};

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT
private slots:
    void randomEvents();
};

// Reads the seed and event count from the environment, runs the monkey, and prints a summary
// before judging the run.
void TestMonkey::randomEvents()
{
    // Truncated to 32 bits, the width of the monkey's generator seed.
    const quint32 seed = quint32(environmentNumber("TILVANE_MONKEY_SEED", DefaultSeed));
    const qint64 events = environmentNumber("TILVANE_MONKEY_EVENTS", DefaultEvents);
    // Printed first, so that even a crash leaves the seed behind.
    qInfo("monkey seed %u, %lld events (TILVANE_MONKEY_SEED, TILVANE_MONKEY_EVENTS)", seed, events);
    previousHandler = qInstallMessageHandler(quietHandler);
    // Puts the earlier handler back however this function leaves, including an early return from a
    // failed QVERIFY.
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });
    TestEnvironment env;
    Monkey monkey(env, seed, events);
    QElapsedTimer clock;
    clock.start();
    const QString failure = monkey.run();
    qInfo("%lld events in %lld ms: %d games ended and started again, %d completion windows closed, "
          "%d settings saves, %d pictures offered",
          monkey.eventsRun(), clock.elapsed(), monkey.restarts(), monkey.completions(), monkey.saves(),
          monkey.pictures());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // A run that stopped before its full event count fails even if no invariant broke.
    QCOMPARE(monkey.eventsRun(), events);
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"

// The toolbar, its commands and the hot keys of the main window.
#include "main_window/frm_main.h"

#include "board/twips.h"
#include "main_window/mod_main.h"
#include "platform/platform.h"
#include "ui/builtin_pictures.h"
#include "ui/hit_area.h"
#include "windows/frm_about.h"
#include "windows/frm_settings.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QTime>

namespace {

// The hot keys, in the order a tick tests them; the index is the command's
// slot in hotKeyHeld_.
enum HotKey { HotClose, HotAbout, HotShuffle, HotOpen, HotSettings, HotSettingsByS, HotPaste };

// A command runs once per press: it fires when its keys become active, or
// when the key was pressed afresh since the last tick while still counted
// as held (released and pressed again between two ticks). Holding the key
// does not repeat it.
bool fires(bool &held, bool active, bool freshPress)
{
    const bool fire = active && (!held || freshPress);
    held = active;
    return fire;
}

// Ctrl with a letter counts when the AND of the two key words is not zero:
// both down now, or both pressed since their last queries. Ctrl is queried
// afresh for each combination.
bool comboFires(bool &held, int letter)
{
    const quint16 control = platform().asyncKeyState(Platform::KeyControl);
    const quint16 key = platform().asyncKeyState(letter);
    return fires(held, (control & key) != 0, (key & Platform::KeyPressedSinceQuery) != 0);
}

bool keyFires(bool &held, int key)
{
    const quint16 word = platform().asyncKeyState(key);
    return fires(held, word != 0, (word & Platform::KeyPressedSinceQuery) != 0);
}

} // namespace

void FrmMain::setupToolbar()
{
    const qreal ratio = devicePixelRatioF();
    PicToolbarMenuNormal = BuiltInPixmap(QStringLiteral("menu-normal.png"), ratio);
    PicToolbarMenuHover = BuiltInPixmap(QStringLiteral("menu-hover.png"), ratio);
    auto *menu = new MenuButton(this);
    PicToolbarMenu = menu;
    PicToolbarMenu->setPixmap(PicToolbarMenuNormal);
    PicToolbarMenu->setGeometry(twips::toPixels(120), twips::toPixels(120), 50, 50);
    PicToolbarMenu->setToolTip(QStringLiteral("Tilvane"));
    connect(menu, &MenuButton::pointerMoved, this, [this] {
        showToolbar();
        platform().setHandCursor(PicToolbarMenu);
    });
    connect(menu, &MenuButton::pressed, this, [this] { platform().setHandCursor(PicToolbarMenu); });

    // The strip overlaps the button's right edge, so the pointer passes from
    // one to the other without touching the background (which would hide it).
    PicToolBar = new QLabel(this);
    PicToolBar->setPixmap(BuiltInPixmap(QStringLiteral("toolbar.png"), ratio));
    PicToolBar->setGeometry(twips::toPixels(760), twips::toPixels(200), 260, 40);
    PicToolBar->hide();

    // Places in twips relative to the strip, over the icons of the picture.
    struct Button {
        HitArea *FrmMain::*member;
        int left, top, width, height;
        const char16_t *toolTip;
        void (FrmMain::*command)();
    };
    static const Button buttons[] = {
        {&FrmMain::imgOpen, 180, 0, 525, 615, u"(Ctrl+O) فراخوانى تصوير", &FrmMain::imgOpen_Click},
        {&FrmMain::imgRandom, 780, 0, 480, 615, u"(Ctrl+R) دگرگونى", &FrmMain::imgRandom_Click},
        {&FrmMain::ImgThumbToolBar, 1370, 0, 500, 615, u"پيشنمايش", &FrmMain::ImgThumbToolBar_Click},
        {&FrmMain::ImgSetting, 2100, 0, 525, 600, u"(Ctrl+S) تنظيمات", &FrmMain::ImgSetting_Click},
        {&FrmMain::imgAbout, 2740, 0, 495, 600, u"(F1) درباره برنامه", &FrmMain::imgAbout_Click},
        {&FrmMain::imgClose, 3350, 0, 555, 585, u"(Ctrl+Q) خروج از برنامه", &FrmMain::imgClose_Click},
    };
    for (const Button &b : buttons) {
        auto *area = new HitArea(QString::fromUtf16(b.toolTip), PicToolBar);
        area->setGeometry(twips::toPixelRect(b.left, b.top, b.width, b.height));
        connect(area, &HitArea::clicked, this, b.command);
        this->*b.member = area;
    }
}

void FrmMain::showToolbar()
{
    PicToolBar->show();
    PicToolbarMenu->setPixmap(PicToolbarMenuHover);
}

void FrmMain::hideToolbar()
{
    if (PicToolBar)
        PicToolBar->hide();
    if (PicToolbarMenu)
        PicToolbarMenu->setPixmap(PicToolbarMenuNormal);
}

void FrmMain::imgOpen_Click()
{
    // A second press of the key while the file dialog is up must not stack
    // another dialog on it.
    if (openDialogShown_)
        return;
    openDialogShown_ = true;
    const auto shown = qScopeGuard([this] { openDialogShown_ = false; });
    OpenImage(*this);
    CenterBoard();
    PaintBackground();
}

void FrmMain::PastePicture()
{
    // Ctrl+V in a dialog of the game (the file dialog's name field, say) is
    // that dialog's own paste.
    if (QApplication::activeModalWidget())
        return;
    PasteImage(*this);
}

void FrmMain::ImgThumbToolBar_Click()
{
    if (previewShown) {
        UnloadPreview();
        previewShown = false;
    } else {
        Preview()->show();
        previewShown = true;
    }
}

// The strip goes down without the button's normal look coming back: the
// pointer is on the strip, not on the background.
void FrmMain::ImgSetting_Click()
{
    if (PicToolBar)
        PicToolBar->hide();
    ShowSettings();
}

void FrmMain::imgAbout_Click()
{
    if (PicToolBar)
        PicToolBar->hide();
    if (aboutShown_)
        return;
    aboutShown_ = true;
    const auto shown = qScopeGuard([this] { aboutShown_ = false; });
    FrmAbout dlg(*this);
    dlg.exec();
    takeBackActivation();
}

void FrmMain::ShowSettings()
{
    if (settingsShown_)
        return;
    settingsShown_ = true;
    const auto shown = qScopeGuard([this] { settingsShown_ = false; });
    FrmSettings dlg(*this);
    dlg.exec();
    takeBackActivation();
}

// Some window managers take their time to hand the focus back once a
// dialog has closed (weston's, one to three seconds), and keys pressed
// meanwhile reach no window of the game: ask for it at once, and, should
// the keyboard still be on no window a moment later, have it handed back
// by other means. Another dialog of the game, still open, keeps it.
void FrmMain::takeBackActivation()
{
    if (unloading_ || !isVisible() || QApplication::activeModalWidget())
        return;
    activateWindow();
    QTimer::singleShot(ReclaimKeyboardDelayMs, this, [this] {
        if (!unloading_ && isVisible() && !QApplication::activeModalWidget())
            platform().reclaimKeyboard(this);
    });
}

void FrmMain::imgClose_Click()
{
    close();
}

void FrmMain::TimerHotKey_Timer()
{
    if (unloading_)
        return;
    if (comboFires(hotKeyHeld_[HotClose], Platform::KeyQ)) {
        close();
        return;
    }

    // Commands that open a modal window run after the tick has returned: a
    // timer does not fire again while its own handler sits in a nested event
    // loop, and the keys must stay live while those windows are open. Once a
    // modal command is waiting, the later ones of the same tick wait behind
    // it, so they still run in the tick's order.
    QList<void (FrmMain::*)()> deferred;
    if (keyFires(hotKeyHeld_[HotAbout], Platform::KeyF1))
        deferred << &FrmMain::imgAbout_Click;
    if (comboFires(hotKeyHeld_[HotShuffle], Platform::KeyR)) {
        if (deferred.isEmpty())
            imgRandom_Click();
        else
            deferred << &FrmMain::imgRandom_Click;
    }
    if (comboFires(hotKeyHeld_[HotOpen], Platform::KeyO))
        deferred << &FrmMain::imgOpen_Click;
    if (comboFires(hotKeyHeld_[HotSettings], Platform::KeyP))
        deferred << &FrmMain::ShowSettings;
    // The settings button's tooltip names Ctrl+S: it does what it says.
    if (comboFires(hotKeyHeld_[HotSettingsByS], Platform::KeyS))
        deferred << &FrmMain::ShowSettings;
    if (comboFires(hotKeyHeld_[HotPaste], Platform::KeyV))
        deferred << &FrmMain::PastePicture;
    if (!deferred.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, deferred] { runDeferredCommands(deferred); }, Qt::QueuedConnection);

    turnClock();

    // Nothing to poll until a key goes down: the poll sleeps instead of
    // waking the processor a hundred times a second, and the next press
    // wakes it. A poll stopped from outside stays stopped.
    if (TimerHotKey.isActive() && !platform().keyActivity()) {
        TimerHotKey.stop();
        hotKeysAsleep_ = true;
    }
}

void FrmMain::wakeHotKeys()
{
    if (!hotKeysAsleep_ || unloading_)
        return;
    hotKeysAsleep_ = false;
    TimerHotKey.start();
}

void FrmMain::turnClock()
{
    // The long format shows whole seconds: format once a second.
    const QTime now = QTime::currentTime();
    const int second = now.msecsSinceStartOfDay() / 1000;
    if (second != clockSecond_) {
        clockSecond_ = second;
        lblTime->setText(QLocale::system().toString(now, QLocale::LongFormat));
    }
}

void FrmMain::armClock()
{
    // A millisecond past the turn, so that a timer that fires a little
    // early still finds the new second.
    const int intoSecond = QTime::currentTime().msecsSinceStartOfDay() % 1000;
    clockTimer_.start(1000 - intoSecond + 1);
}

void FrmMain::runDeferredCommands(const QList<void (FrmMain::*)()> &commands)
{
    for (auto command : commands) {
        // Ctrl+Q pressed while a window was open ends the game: nothing
        // after it runs.
        if (unloading_)
            return;
        (this->*command)();
    }
}

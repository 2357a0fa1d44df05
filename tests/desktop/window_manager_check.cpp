// The game's windows under a real window manager (and panel), on the desktop
// run-on-desktop.sh sets up: what the window manager makes of the main
// window, the preview's on-top state and the caption functions.
#include "main_window/frm_main.h"
#include "platform/native/x11_window.h"
#include "settings/settings_store.h"
#include "windows/frm_about.h"
#include "windows/frm_preview.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Patience = 30000; // ms: a loaded CI machine is slow to map windows

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    xcb_connection_t *c = connection();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// A client message to the root window, as pagers and panels send them.
void sendToRoot(xcb_window_t window, const char *type, std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    int i = 0;
    for (uint32_t d : data)
        event.data.data32[i++] = d;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection());
}

// Asks for the activation until the window manager grants it: openbox
// weighs each request's time stamp against the last user time of the
// focused window, and may turn down a request that it finds no newer.
bool activate(QWidget *window)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < Patience) {
        window->activateWindow();
        if (QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000))
            return true;
    }
    return false;
}

QList<xcb_atom_t> atomList(QWidget *window, const char *property)
{
    xcb_connection_t *c = connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->winId()), atom(property), XCB_ATOM_ATOM, 0, 256), nullptr),
        &std::free);
    QList<xcb_atom_t> atoms;
    if (!reply || reply->format != 32)
        return atoms;
    const auto *v = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        atoms.append(v[i]);
    return atoms;
}

// Where a widget stands on the screen, by the X server's account.
QRect onScreen(QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

class WindowManagerCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindowCoversTheScreen();
    void previewGetsItsOnTopStateBack();
    void aboutWindowCannotBeMinimised();
    void fixedWindowsOfferOnlyTheirButtons();

private:
    std::unique_ptr<FrmMain> frm;
};

void WindowManagerCheck::init()
{
    // No browser on the test desktop: the first start's page stays shut.
    WriteSetting(QString::fromLatin1(FrmMain::VersionText), QStringLiteral("1"));
    frm = std::make_unique<FrmMain>();
    frm->startUp();
    QVERIFY(QTest::qWaitForWindowExposed(frm.get(), Patience));
}

void WindowManagerCheck::cleanup()
{
    frm.reset();
}

void WindowManagerCheck::mainWindowCoversTheScreen()
{
    const QRect screen = frm->screen()->geometry();
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(frm.get()), screen, Patience);

    // The clock is inside the screen, in its bottom-right corner, and what
    // the screen shows there is the game's own drawing, not a panel.
    const QRect clock = onScreen(frm->lblTime);
    QVERIFY2(screen.contains(clock), qPrintable(QStringLiteral("clock at %1,%2").arg(clock.x()).arg(clock.y())));
    QVERIFY(clock.right() > screen.width() * 3 / 4 && clock.bottom() > screen.height() * 9 / 10);
    QVERIFY(activate(frm.get()));
    const QRect local(frm->lblTime->pos(), frm->lblTime->size());
    QTRY_VERIFY_WITH_TIMEOUT(frm->screen()
                                     ->grabWindow(0, clock.x(), clock.y(), clock.width(), clock.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32)
                                 == frm->grab(local).toImage().convertToFormat(QImage::Format_RGB32),
                             Patience);

    // The board stands in the middle of the screen.
    const QRect board = onScreen(frm->PicObjectsBorder);
    QVERIFY2(qAbs(board.center().x() - screen.center().x()) <= 1 && qAbs(board.center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("board centred at %1,%2").arg(board.center().x()).arg(board.center().y())));
}

void WindowManagerCheck::previewGetsItsOnTopStateBack()
{
    FrmPreview *preview = frm->Preview();
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));
    // Active first: a later activation would rightly ask for the state
    // again, after the window manager has taken it away below.
    QVERIFY(activate(preview));
    QTRY_VERIFY_WITH_TIMEOUT(x11::hasState(preview->windowHandle(), "_NET_WM_STATE_ABOVE"), Patience);

    // The player unticks "Always on top" in the window menu, or a pager
    // drops the state: the window manager takes it away.
    sendToRoot(xcb_window_t(preview->winId()), "_NET_WM_STATE", {0, atom("_NET_WM_STATE_ABOVE"), 0, 2});
    QTRY_VERIFY_WITH_TIMEOUT(!x11::hasState(preview->windowHandle(), "_NET_WM_STATE_ABOVE"), Patience);

    // Back to the board, then to the preview: its activation puts it on top again.
    QVERIFY(activate(frm.get()));
    QVERIFY(activate(preview));
    QTRY_VERIFY_WITH_TIMEOUT(x11::hasState(preview->windowHandle(), "_NET_WM_STATE_ABOVE"), Patience);
    frm->UnloadPreview();
}

void WindowManagerCheck::aboutWindowCannotBeMinimised()
{
    FrmAbout about(*frm);
    about.open();
    QVERIFY(QTest::qWaitForWindowExposed(&about, Patience));
    QTRY_VERIFY_WITH_TIMEOUT(about.isActiveWindow(), Patience);

    // Asked to iconify it anyway (a window manager that offers it regardless
    // takes the owner along), the game comes straight back.
    sendToRoot(xcb_window_t(about.winId()), "WM_CHANGE_STATE", {3 /* IconicState */});
    QTest::qWait(0);
    QTRY_VERIFY_WITH_TIMEOUT(about.isVisible() && !about.isMinimized() && about.isActiveWindow(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!frm->isMinimized(), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(onScreen(frm.get()), frm->screen()->geometry(), Patience);
    about.close();
}

void WindowManagerCheck::fixedWindowsOfferOnlyTheirButtons()
{
    // What the window manager lets the player do with each window, as it
    // lists it. No window but the main one may be minimised or maximised,
    // and only the preview resized.
    FrmAbout about(*frm);
    about.open();
    QVERIFY(QTest::qWaitForWindowExposed(&about, Patience));
    FrmPreview *preview = frm->Preview();
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview, Patience));

    const xcb_atom_t minimise = atom("_NET_WM_ACTION_MINIMIZE");
    const xcb_atom_t maximise = atom("_NET_WM_ACTION_MAXIMIZE_HORZ");
    const xcb_atom_t resize = atom("_NET_WM_ACTION_RESIZE");
    QTRY_VERIFY_WITH_TIMEOUT(!atomList(&about, "_NET_WM_ALLOWED_ACTIONS").isEmpty(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!atomList(preview, "_NET_WM_ALLOWED_ACTIONS").isEmpty(), Patience);
    const QList<xcb_atom_t> aboutActions = atomList(&about, "_NET_WM_ALLOWED_ACTIONS");
    const QList<xcb_atom_t> previewActions = atomList(preview, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY(!aboutActions.contains(minimise));
    QVERIFY(!aboutActions.contains(maximise));
    QVERIFY(!aboutActions.contains(resize));
    QVERIFY(!previewActions.contains(minimise));
    QVERIFY(!previewActions.contains(maximise));
    QVERIFY(previewActions.contains(resize));
    about.close();
    frm->UnloadPreview();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTilvaneResources();
    WindowManagerCheck check;
    return QTest::qExec(&check, argc, argv);
}

#include "window_manager_check.moc"

// The notice that the settings cannot be saved, raised while the game starts,
// under a real window manager: it stands above the full-screen game, where
// the player sees it, and not under it; it speaks Persian, laid out right to
// left.
#include "main_window/frm_main.h"
#include "settings/settings_store.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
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

// The client windows from bottom to top, as the window manager stacks them.
QList<xcb_window_t> stacking()
{
    xcb_connection_t *c = connection();
    const char *name = "_NET_CLIENT_LIST_STACKING";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr),
        &std::free);
    QList<xcb_window_t> windows;
    if (!reply || reply->format != 32)
        return windows;
    const auto *v = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        windows.append(v[i]);
    return windows;
}

QMessageBox *shownNotice()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class NoticeOnX11 : public QObject {
    Q_OBJECT
private slots:
    void startUpNoticeStandsAboveTheGame();
};

void NoticeOnX11::startUpNoticeStandsAboveTheGame()
{
    // A folder where the settings file should be: the store says so while
    // the main window is being built, before any window of the game shows.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tilvane/Tilvane.conf"));
    QVERIFY(QDir().mkpath(file));
    SettingsStore store(file, SettingsStore::Backend::IniFile);
    const CurrentSettingsStore current(store);

    FrmMain frm;
    frm.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&frm, Patience));
    QTRY_VERIFY_WITH_TIMEOUT(shownNotice(), Patience);
    QMessageBox *notice = shownNotice();
    // The path whole, held on one line by word joiners.
    QVERIFY(QString(notice->text()).remove(QChar(0x2060)).contains(file));
    QVERIFY(QTest::qWaitForWindowExposed(notice, Patience));
    QTRY_COMPARE_WITH_TIMEOUT(frm.geometry(), frm.screen()->geometry(), Patience);

    // Above the game in the window manager's stack...
    const auto above = [&] {
        const QList<xcb_window_t> order = stacking();
        const qsizetype game = order.indexOf(xcb_window_t(frm.winId()));
        const qsizetype box = order.indexOf(xcb_window_t(notice->winId()));
        return game >= 0 && box > game;
    };
    QTRY_VERIFY_WITH_TIMEOUT(above(), Patience);
    // ...and what the screen shows where it stands is the notice itself.
    const QRect place(notice->mapToGlobal(QPoint(0, 0)), notice->size());
    QTRY_VERIFY_WITH_TIMEOUT(frm.screen()
                                     ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32)
                                 == notice->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             Patience);
    // In Persian, right to left: the icon at the right, and on the screen
    // every line of the text ends at the right edge of its place.
    QCOMPARE(notice->layoutDirection(), Qt::RightToLeft);
    QVERIFY2(notice->text().contains(QStringLiteral("ذخیره نمی‌شوند")), qPrintable(notice->text()));
    auto *text = notice->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *icon = notice->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    QVERIFY(text && icon);
    QVERIFY(icon->geometry().left() > text->geometry().right());
    const QRect textPlace(text->mapToGlobal(QPoint(0, 0)), text->size());
    const QImage shown = frm.screen()
                             ->grabWindow(0, textPlace.x(), textPlace.y(), textPlace.width(), textPlace.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QRgb paper = shown.pixel(shown.width() / 2, 0);
    // The lines of text, one line's height each from the first row of ink
    // (a dot over a letter stands apart from its line), with their ink's
    // extent.
    struct Line {
        int left, right;
    };
    const auto inkOf = [&](int y) {
        Line ink{shown.width(), -1};
        for (int x = 0; x < shown.width(); ++x)
            if (qGray(shown.pixel(x, y)) < qGray(paper) - 96) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        return ink;
    };
    int firstRow = 0;
    while (firstRow < shown.height() && inkOf(firstRow).right < 0)
        ++firstRow;
    const int spacing = text->fontMetrics().lineSpacing() * shown.devicePixelRatio();
    QList<Line> lines;
    for (int top = firstRow; top < shown.height(); top += spacing) {
        Line line{shown.width(), -1};
        for (int y = top; y < std::min(shown.height(), top + spacing); ++y) {
            const Line row = inkOf(y);
            line.left = std::min(line.left, row.left);
            line.right = std::max(line.right, row.right);
        }
        if (line.right >= 0)
            lines.append(line);
    }
    // Every line ends at the right edge; a shorter one leaves room at the left.
    constexpr int Slack = 8;
    QVERIFY2(lines.size() >= 2, qPrintable(QString::number(lines.size())));
    bool raggedLeft = false;
    for (const Line &line : lines) {
        QVERIFY2(line.right >= shown.width() - 1 - Slack,
                 qPrintable(QStringLiteral("ink %1..%2 of %3").arg(line.left).arg(line.right).arg(shown.width())));
        raggedLeft = raggedLeft || line.left > Slack;
    }
    QVERIFY(raggedLeft);

    // It stays there while the player goes back to the game.
    frm.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(frm.isActiveWindow() || notice->isActiveWindow(), Patience);
    QTest::qWait(200);
    QVERIFY(above());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitTilvaneResources();
    // No browser on the test desktop: a store that cannot be written never
    // opens the maker's page anyway.
    NoticeOnX11 check;
    return QTest::qExec(&check, argc, argv);
}

#include "notice_on_x11.moc"

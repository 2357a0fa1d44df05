// Ctrl+V in the real game on a real X server, with the clipboard held by a
// program that never answers and by one that offers a large picture: the
// game's window thread keeps answering, its clock keeps turning, the silent
// owner is given up after about three seconds with a message that says so,
// and SIGTERM ends the game with its shutdown writes done. The game runs as its own process
// (TILVANE_GAME), as a player starts it.
#include "xtest_keyboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Patience = 30000; // ms: a loaded CI machine is slow
constexpr int CodeControl = 37; // X key codes (evdev)
constexpr int CodeV = 55;
constexpr int CodeReturn = 36;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A connection of the test's own, apart from Qt's.
class X {
public:
    X() : c(xcb_connect(nullptr, nullptr)) {}
    ~X() { xcb_disconnect(c); }
    X(const X &) = delete;
    X &operator=(const X &) = delete;

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
    xcb_atom_t atom(const char *name) const
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    QList<uint32_t> cardinals(xcb_window_t w, const char *name, xcb_atom_t type) const
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), type, 0, 1024), nullptr), &std::free);
        QList<uint32_t> values;
        if (!reply || reply->format != 32)
            return values;
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            values << v[i];
        return values;
    }
    QByteArray text(xcb_window_t w, const char *name) const
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom(name), atom("UTF8_STRING"), 0, 1024), nullptr),
            &std::free);
        if (!reply || reply->format != 8)
            return QByteArray();
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }
    xcb_window_t newWindow() const
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    // The pixels of a part of the screen.
    QByteArray pixels(const QRect &r) const
    {
        Reply<xcb_get_image_reply_t> reply(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), int16_t(r.x()), int16_t(r.y()),
                                              uint16_t(r.width()), uint16_t(r.height()), ~0u),
                                nullptr),
            &std::free);
        if (!reply)
            return QByteArray();
        return QByteArray(reinterpret_cast<const char *>(xcb_get_image_data(reply.get())),
                          xcb_get_image_data_length(reply.get()));
    }

    xcb_connection_t *c;
};

// Watches the game's window thread from outside, by the clock in the
// bottom-right corner: it turns once a second while the thread runs.
class Watch {
public:
    explicit Watch(X &x) : x_(x) { sinceTurn_.start(); }

    // Looks for ms; the longest time between two turns is kept.
    void watchFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        do {
            const QByteArray now = x_.pixels(ClockRect);
            if (now != clock_) {
                if (!clock_.isEmpty()) {
                    ++clockTurns_;
                    longest_ = std::max(longest_, sinceTurn_.elapsed());
                }
                sinceTurn_.start();
                clock_ = now;
            }
            QTest::qWait(10);
        } while (t.elapsed() < ms);
        longest_ = std::max(longest_, clockTurns_ ? sinceTurn_.elapsed() : 0);
    }
    qint64 longestBetweenTurns() const { return longest_; }
    int clockTurns() const { return clockTurns_; }

private:
    static constexpr QRect ClockRect{1693, 1060, 217, 17};

    X &x_;
    QElapsedTimer sinceTurn_;
    qint64 longest_ = 0;
    int clockTurns_ = 0;
    QByteArray clock_;
};

} // namespace

class PasteOnX11 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void silentOwner();
    void largePicture_data();
    void largePicture();

private:
    // Starts the game and waits for its window, shown and its clock drawn.
    bool startGame();
    // Presses Ctrl+V in the game until asked returns true.
    bool pasteUntil(const std::function<bool()> &asked);
    // SIGTERM; true when the game ended by its own shutdown.
    bool terminateGame();
    QString stored(const QString &key);

    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QProcess> game_;
    std::unique_ptr<X> x_;
    std::unique_ptr<XTestKeyboard> keyboard_;
    xcb_window_t window_ = 0;
    QString picture_;
};

void PasteOnX11::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    x_ = std::make_unique<X>();
    keyboard_ = std::make_unique<XTestKeyboard>();
    QVERIFY(keyboard_->ok());
    picture_ = home_->filePath(QStringLiteral("mine.png"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture_));
    // The picture to reopen: shutdown stores it again, unless it is skipped.
    QDir().mkpath(home_->filePath(QStringLiteral("config/Tilvane")));
    QFile settings(home_->filePath(QStringLiteral("config/Tilvane/Tilvane.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Settings]\nInstalled=1\n2.6=1\nOpenLastImage=1\nLastImage=" + picture_.toUtf8() + "\n");
}

void PasteOnX11::cleanup()
{
    if (game_ && game_->state() != QProcess::NotRunning) {
        game_->kill();
        game_->waitForFinished();
    }
    game_.reset();
    keyboard_.reset();
    x_.reset();
}

bool PasteOnX11::startGame()
{
    const QString program = qEnvironmentVariable("TILVANE_GAME");
    if (program.isEmpty())
        return false;
    game_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_->filePath(QStringLiteral("data")));
    game_->setProcessEnvironment(env);
    game_->setProcessChannelMode(QProcess::ForwardedChannels);
    game_->start(program, {});
    if (!game_->waitForStarted(Patience))
        return false;
    const uint32_t pid = uint32_t(game_->processId());
    QElapsedTimer t;
    t.start();
    window_ = 0;
    while (!window_ && t.elapsed() < Patience) {
        for (uint32_t w : x_->cardinals(x_->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            if (x_->cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL).value(0) == pid)
                window_ = w;
        QTest::qWait(50);
    }
    if (!window_)
        return false;
    // Drawn, and its clock turning.
    Watch watch(*x_);
    while (watch.clockTurns() < 1 && t.elapsed() < Patience)
        watch.watchFor(100);
    keyboard_->activate(window_);
    return watch.clockTurns() >= 1;
}

bool PasteOnX11::pasteUntil(const std::function<bool()> &asked)
{
    // The first keys a fresh server's new keyboard sends may be missed:
    // pressed again until the game is seen to ask the clipboard.
    for (int attempt = 0; attempt < 10; ++attempt) {
        keyboard_->activate(window_);
        keyboard_->play({{CodeControl, true, 30}, {CodeV, true, 60}, {CodeV, false, 30}, {CodeControl, false, 30}});
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            if (asked())
                return true;
            QTest::qWait(20);
        }
    }
    return false;
}

bool PasteOnX11::terminateGame()
{
    game_->terminate();
    if (!game_->waitForFinished(Patience))
        return false;
    return game_->exitStatus() == QProcess::NormalExit && game_->exitCode() == 0;
}

QString PasteOnX11::stored(const QString &key)
{
    QSettings settings(home_->filePath(QStringLiteral("config/Tilvane/Tilvane.conf")), QSettings::IniFormat);
    return settings.value(QStringLiteral("Settings/") + key).toString();
}

// An X client holds the clipboard and never reads a request.
void PasteOnX11::silentOwner()
{
    X owner;
    const xcb_window_t held = owner.newWindow();
    const xcb_atom_t clipboard = owner.atom("CLIPBOARD");
    xcb_set_selection_owner(owner.c, held, clipboard, XCB_CURRENT_TIME);
    xcb_flush(owner.c);
    QVERIFY(startGame());

    // The requests pile up on the owner's connection unanswered; the test
    // only counts them.
    int requests = 0;
    QVERIFY2(pasteUntil([&] {
                 while (xcb_generic_event_t *e = xcb_poll_for_event(owner.c)) {
                     if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                         ++requests;
                     std::free(e);
                 }
                 return requests > 0;
             }),
             "the game never asked the clipboard");

    // The game gives the owner about three seconds, then says that it does
    // not answer (in a message box captioned "Paste", in Persian); meanwhile,
    // and after, its window thread keeps running.
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    Watch watch(*x_);
    const uint32_t pid = uint32_t(game_->processId());
    xcb_window_t message = 0;
    while (!message && sinceAsked.elapsed() < Patience) {
        watch.watchFor(100);
        for (uint32_t w : x_->cardinals(x_->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            if (w != window_ && x_->cardinals(w, "_NET_WM_PID", XCB_ATOM_CARDINAL).value(0) == pid
                && x_->text(w, "_NET_WM_NAME") == QStringLiteral("چسباندن").toUtf8())
                message = w;
    }
    const qint64 toldAfter = sinceAsked.elapsed();
    watch.watchFor(qMax<qint64>(0, 5000 - toldAfter));
    qInfo("silent owner: given up after about %lld ms; %d clock turns in %lld ms, at most %lld ms apart", toldAfter,
          watch.clockTurns(), sinceAsked.elapsed(), watch.longestBetweenTurns());
    QVERIFY2(message, "the game never said that the clipboard's owner does not answer");
    // Not before the owner has had its time (the game asked before the
    // test saw the question, so a little less is allowed).
    QVERIFY2(toldAfter >= 2000, qPrintable(QString::number(toldAfter)));
    QVERIFY(watch.clockTurns() >= 2);
    keyboard_->activate(message);
    keyboard_->play({{CodeReturn, true, 30}, {CodeReturn, false, 30}});
    QVERIFY(terminateGame());
    QCOMPARE(stored(QStringLiteral("LastImage")), picture_);
}

void PasteOnX11::largePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("24 megapixels") << QSize(6000, 4000);
    QTest::newRow("48 megapixels") << QSize(8000, 6000);
}

// This test program owns the clipboard through Qt and offers a large PNG,
// sent in pieces as Qt sends large data.
void PasteOnX11::largePicture()
{
    QFETCH(QSize, size);
    // Smooth shades with fine detail: tens of megabytes in PNG, as a
    // photograph is, not the few kilobytes of a flat colour.
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator noise(1);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), ((x ^ y) * 7) & 0xFF)
                      ^ (noise.generate() & 0x070707);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&buffer, "PNG"));
    }
    image = QImage();
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(mime);
    QVERIFY(startGame());

    const QString pasted = home_->filePath(QStringLiteral("data/Tilvane/Tilvane/pasted.png"));
    Watch watch(*x_);
    // The game asks the clipboard from a small window of its own: its
    // creation says the press was taken.
    X created;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(created.c, created.root(), XCB_CW_EVENT_MASK, &events);
    xcb_flush(created.c);
    QVERIFY2(pasteUntil([&] {
                 bool seen = false;
                 while (xcb_generic_event_t *e = xcb_poll_for_event(created.c)) {
                     const auto *c = reinterpret_cast<const xcb_create_notify_event_t *>(e);
                     seen |= (e->response_type & 0x7F) == XCB_CREATE_NOTIFY && c->width == 1 && c->height == 1;
                     std::free(e);
                 }
                 return seen;
             }),
             "the game never asked the clipboard");
    QElapsedTimer t;
    t.start();
    while (QFileInfo(pasted).size() != png.size() && t.elapsed() < 4 * Patience)
        watch.watchFor(20);
    QCOMPARE(QFileInfo(pasted).size(), png.size());
    // Lands on the board after it is saved: watched a while longer.
    watch.watchFor(3000);
    qInfo("%dx%d PNG of %lld bytes pasted: %d clock turns, at most %lld ms apart", size.width(), size.height(),
          qint64(png.size()), watch.clockTurns(), watch.longestBetweenTurns());
    QVERIFY(terminateGame());
    QCOMPARE(stored(QStringLiteral("LastImage")), pasted);
}

QTEST_MAIN(PasteOnX11)
#include "paste_on_x11.moc"

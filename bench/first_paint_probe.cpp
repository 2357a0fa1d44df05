// Linked into a program next to its own main(): reports how long after the
// process started its main window was first painted, and the peak memory
// of the process then and once start-up has settled, then ends the process.
//
// The time origin is TILVANE_PROBE_T0_NS (CLOCK_REALTIME nanoseconds, taken
// by the launcher just before it starts the program), so the loader, the
// libraries' constructors and main() all count; without it the probe stays
// out of the way and the program runs as usual. TILVANE_PROBE_WINDOW names
// the class of the window to wait for (any top-level window when unset);
// TILVANE_PROBE_SETTLE_MS is how long start-up is given after that paint.
// In the game, TILVANE_PROBE_PICTURE names the picture file the board must
// show: paints with another picture on the board (the built-in one, shown
// while a slow reopening is still on its way) do not count.
//
// Besides the first paint it reports when the window was first exposed:
// mapped by the window system, with a window manager after it has framed
// and shown it.
#include "proc_status.h"

#ifdef TILVANE_PROBE_GAME
#include "main_window/frm_main.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QObject *parent) : QObject(parent)
    {
        startNs_ = qgetenv("TILVANE_PROBE_T0_NS").toLongLong();
        windowClass_ = qgetenv("TILVANE_PROBE_WINDOW");
        picture_ = qEnvironmentVariable("TILVANE_PROBE_PICTURE");
        bool ok = false;
        settleMs_ = qEnvironmentVariableIntValue("TILVANE_PROBE_SETTLE_MS", &ok);
        if (!ok)
            settleMs_ = 1000;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (exposedNs_ == 0 && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (window && window->isExposed() && widget->windowHandle() == window && isWatched(widget))
                    exposedNs_ = RealtimeNs();
        }
        if (!seen_ && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && isWatched(widget) && showsWantedPicture(widget)) {
                seen_ = true;
                // The paint event arrives before the window's frame is drawn
                // and handed to the window system; a zero timer fires once
                // that whole update has been delivered.
                QTimer::singleShot(0, this, [this] { painted(); });
            }
        }
        return false;
    }

private:
    bool isWatched(QWidget *widget) const
    {
        return windowClass_.isEmpty() || widget->inherits(windowClass_.constData());
    }

    bool showsWantedPicture(QWidget *widget) const
    {
#ifdef TILVANE_PROBE_GAME
        if (!picture_.isEmpty()) {
            auto *frm = qobject_cast<FrmMain *>(widget);
            return frm && frm->picturePath == picture_;
        }
#endif
        (void)widget;
        return true;
    }

    void painted()
    {
        paintedNs_ = RealtimeNs();
        hwmAtPaintKb_ = ProcStatusKb("VmHWM");
        QTimer::singleShot(settleMs_, this, [this] { report(); });
    }

    void report()
    {
        std::printf("first_paint_ms=%.3f\nmapped_ms=%.3f\nhwm_paint_kb=%ld\nhwm_settled_kb=%ld\n",
                    double(paintedNs_ - startNs_) / 1e6, double(exposedNs_ - startNs_) / 1e6, hwmAtPaintKb_,
                    ProcStatusKb("VmHWM"));
        std::fflush(stdout);
        // Leave without the program's own shutdown: nothing it would store
        // or clean up belongs to the measurement.
        std::_Exit(0);
    }

    qint64 startNs_ = 0;
    qint64 paintedNs_ = 0;
    qint64 exposedNs_ = 0;
    QString picture_;
    long hwmAtPaintKb_ = -1;
    QByteArray windowClass_;
    int settleMs_ = 1000;
    bool seen_ = false;
};

void installFirstPaintProbe()
{
    if (qEnvironmentVariableIsEmpty("TILVANE_PROBE_T0_NS"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintProbe)

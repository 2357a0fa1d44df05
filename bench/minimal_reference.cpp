// The least a Qt Widgets program does to show one 800 x 600 picture in a
// maximised window: the yardstick the game's start-up, memory and idling
// are measured against. With --clock it also shows the time of day in a
// corner, turned at each second as the game's clock is: the floor of an
// idle game's wake-ups.
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTime>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window;
    window.setWindowTitle(QStringLiteral("Minimal reference"));
    window.setAlignment(Qt::AlignCenter);
    window.setPixmap(QPixmap(QStringLiteral(":/minimal/photo.jpg")));
    // Without a window manager a maximise request alone leaves the window at
    // its natural size; give it the screen as the game's window takes it.
    window.setGeometry(window.screen()->geometry());

    QLabel clock(&window);
    QTimer turn;
    if (QApplication::arguments().contains(QStringLiteral("--clock"))) {
        clock.setGeometry(10, 10, 217, 17);
        clock.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        turn.setSingleShot(true);
        turn.setTimerType(Qt::PreciseTimer);
        const auto show = [&clock, &turn] {
            const QTime now = QTime::currentTime();
            clock.setText(QLocale::system().toString(now, QLocale::LongFormat));
            turn.start(1000 - now.msecsSinceStartOfDay() % 1000 + 1);
        };
        QObject::connect(&turn, &QTimer::timeout, show);
        show();
    }
    window.showMaximized();
    return QApplication::exec();
}

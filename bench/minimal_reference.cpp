// The least a Qt Widgets program does to show one 800 x 600 picture in a
// maximised window: the yardstick the game's start-up, memory and idling
// are measured against.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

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
    window.showMaximized();
    return QApplication::exec();
}

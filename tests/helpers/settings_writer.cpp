// A child process for the durability test: writes settings the way the game
// does while the preview window is dragged (two keys at mouse-move rate) and
// while the settings window is saved (five keys at once), until it is killed.
//
// Usage: settings_writer <settings file> [seed]
// Prints "ready" once its first write reached the disk.
#include "settings/settings_store.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    SettingsStore store(QString::fromLocal8Bit(argv[1]), SettingsStore::Backend::IniFile);
    const CurrentSettingsStore current(store);
    QRandomGenerator random(argc > 2 ? QByteArray(argv[2]).toUInt() : 1);
    const char *const levels[] = {"Easy", "Normal", "Hard"};

    for (quint32 step = 1;; ++step) {
        // A drag: "Top" and "Left" always together; Left is Top + 1 so that a
        // reader can tell a pair that belongs together.
        const quint32 top = random.bounded(100000u);
        WriteSetting(QStringLiteral("Top"), QString::number(top));
        WriteSetting(QStringLiteral("Left"), QString::number(top + 1));
        if (step % 7 == 0) {
            // A save of the settings window.
            const int value = 10 + int(random.bounded(246u));
            WriteSetting(QStringLiteral("Installed"), QStringLiteral("1"));
            WriteSetting(QStringLiteral("Trans"), QString::number(value % 2));
            WriteSetting(QStringLiteral("TransValue"), QString::number(value));
            WriteSetting(QStringLiteral("PuzzleBorder"), QString::number(value % 2));
            WriteSetting(QStringLiteral("Level"), QString::fromLatin1(levels[value % 3]));
        }
        if (step % 3 == 0)
            FlushSettings();
        QCoreApplication::processEvents();
        // Three moves per write to disk, every 15 ms or so: about as fast as
        // the game, which writes once per pass of its event loop during a drag.
        QThread::usleep(5000);
        if (step == 3) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

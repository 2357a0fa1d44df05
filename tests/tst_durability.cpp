// The settings file survives the process that writes it being killed at any
// moment, two games writing it at once, and the termination requests of the
// system. Runs real child processes: the settings writer helper and the game.
#include "settings/settings_store.h"
#include "support/test_files.h"
#include "support/test_support.h"

#include <QtTest>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// Keys that no writer touches; checkWriterFile requires all of them intact after every kill.
// "Play%20Sound" is the INI-escaped form of the key read back as "Play Sound".
const QByteArray Seeded = "[Other]\nx=1\n\n[Settings]\n2.6=1\nLastImage=/keep/me.jpg\nPlay%20Sound=1\n";

int envNumber(const char *name, int fallback)
{
    // Unset or non-numeric variables give fallback.
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok ? n : fallback;
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(contents);
}

// Checks one version of the file left by killed writers. Returns the empty
// text when it is sound, else what is wrong.
QString checkWriterFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the file is gone");
    const QByteArray bytes = file.readAll();
    // A status other than NoError means the file on disk failed to parse as INI.
    QSettings plain(path, QSettings::IniFormat);
    if (plain.status() != QSettings::NoError)
        return QStringLiteral("does not parse: ") + QString::fromUtf8(bytes.left(200));
    const QString foreign = plain.value(QStringLiteral("Other/x")).toString();
    plain.beginGroup(QStringLiteral("Settings"));
    auto text = [&plain](const char *key) { return plain.value(QString::fromLatin1(key)).toString(); };
    if (foreign != QLatin1String("1") || text("2.6") != QLatin1String("1")
        || text("LastImage") != QLatin1String("/keep/me.jpg") || text("Play Sound") != QLatin1String("1"))
        return QStringLiteral("lost a key nobody wrote: ") + QString::fromUtf8(bytes);
    // A written pair has Left = Top + 1. For example, Top=7 with Left=8 passes, while Top=7 with
    // no Left fails, because toUInt of empty text sets ok to false.
    bool topOk = false, leftOk = false;
    const uint top = text("Top").toUInt(&topOk);
    const uint left = text("Left").toUInt(&leftOk);
    // A file with no Top passes this check.
    if (!text("Top").isEmpty() && (!topOk || !leftOk || left != top + 1))
        return QStringLiteral("Top and Left are not a written pair: ") + QString::fromUtf8(bytes);
    // When Level is present, every other key must agree with TransValue. For example, 181 needs
    // Trans=1, PuzzleBorder=1 and Level=levels[181 % 3] = Normal.
    if (!text("Level").isEmpty()) {
        bool valueOk = false;
        const int value = text("TransValue").toInt(&valueOk);
        const QStringList levels = {QStringLiteral("Easy"), QStringLiteral("Normal"), QStringLiteral("Hard")};
        if (!valueOk || value < 10 || value > 255 || text("Installed") != QLatin1String("1")
            || text("Trans") != QString::number(value % 2) || text("PuzzleBorder") != QString::number(value % 2)
            || text("Level") != levels[value % 3])
            return QStringLiteral("a settings save is half there: ") + QString::fromUtf8(bytes);
    }
    return QString();
}

bool startWriter(QProcess &process, const QString &settingsFile, quint32 seed)
{
    process.setProgram(QStringLiteral(SETTINGS_WRITER));
    process.setArguments({settingsFile, QString::number(seed)});
    // The writer's errors reach the test log, while its standard output stays here to be read.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(10000))
        return false;
    // Waits for the first full line; only "ready" counts as a started writer.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(60000)) // a live writer may hold the lock a while
            return false;
    return process.readLine().trimmed() == "ready";
}

void killWriter(QProcess &process)
{
    process.kill(); // SIGKILL, or TerminateProcess: no chance to clean up
    // Waits for the writer to be gone before the next one is killed or the file is checked.
    process.waitForFinished(10000);
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT
private slots:
    void killedWritersNeverLeaveAHalfFile_data();
    void killedWritersNeverLeaveAHalfFile();
    void terminationRequestsStoreLastImage_data();
    void terminationRequestsStoreLastImage();
    void unusableStoreStillEndsOnRequest_data();
    void unusableStoreStillEndsOnRequest();
    void lostDisplayStillStoresLastImage();
};

void TestDurability::killedWritersNeverLeaveAHalfFile_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("kills");
    // 200 rounds by default; the environment variable overrides it.
    const int kills = envNumber("TILVANE_DURABILITY_KILLS", 200);
    QTest::newRow("one game") << 1 << kills;
    // Two writers at an eighth of the rounds: 25 rounds and 50 kills by default.
    QTest::newRow("two games at once") << 2 << kills / 8;
}

void TestDurability::killedWritersNeverLeaveAHalfFile()
{
    QFETCH(int, writers);
    QFETCH(int, kills);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tilvane/Tilvane.conf"));
    writeFile(path, Seeded);

    // A random seed under 2^30 unless one is given in the environment. It is printed so that a
    // failing run can be repeated.
    const quint32 seed =
        quint32(envNumber("TILVANE_DURABILITY_SEED", int(QRandomGenerator::global()->bounded(1u << 30))));
    qInfo("seed %u (TILVANE_DURABILITY_SEED reproduces the kill times)", seed);
    QRandomGenerator random(seed);
    for (int round = 0; round < kills; ++round) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < writers; ++w) {
            processes.push_back(std::make_unique<QProcess>());
            // Every writer gets its own seed, seed + round × writers + w. In round 3 with two
            // writers, that is seed + 6 and seed + 7.
            if (!startWriter(*processes.back(), path, seed + quint32(round * writers + w))) {
                // The lock file's contents are added to the failure message, percent-encoded so
                // that any bytes print.
                QFile lock(path + QStringLiteral(".lock"));
                lock.open(QIODevice::ReadOnly);
                QFAIL(qPrintable(QStringLiteral("round %1, seed %2: writer %3 did not start; lock: %4")
                                     .arg(round)
                                     .arg(seed)
                                     .arg(w)
                                     .arg(QString::fromUtf8(lock.readAll().toPercentEncoding()))));
            }
        }
        // Up to 40 ms of writing, then kills at moments apart.
        for (auto &process : processes) {
            // Waits 0 to 39999 µs before each kill, so kills land at different points of the
            // writing.
            QThread::usleep(random.bounded(40000u));
            killWriter(*process);
        }
        // The file is checked after every round, so a single bad kill is caught in the round that
        // made it.
        const QString fault = checkWriterFile(path);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("round %1, seed %2: %3").arg(round).arg(seed).arg(fault)));
    }
    // A kill between writing the new copy and renaming it leaves the copy
    // beside the file; harmless, but worth knowing how often.
    const QStringList copies = QDir(QFileInfo(path).path()).entryList({QStringLiteral("Tilvane.conf.??????")});
    // kills × writers writers were killed in all.
    qInfo("%d kills survived, %lld temporary copies left beside the file", kills * writers, qlonglong(copies.size()));
}

void TestDurability::terminationRequestsStoreLastImage_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
#ifdef Q_OS_UNIX
    QTest::newRow("SIGHUP") << int(SIGHUP); // a closed terminal, a logout
#endif
}

void TestDurability::terminationRequestsStoreLastImage()
{
    QFETCH(int, signal);
#ifndef Q_OS_UNIX
    Q_UNUSED(signal);
    // QSKIP ends the test here on systems other than Unix.
    QSKIP("termination signals are POSIX");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tilvane/Tilvane.conf"));
    // No "Installed": the first-run defaults written at start-up show that the
    // game is up. "2.6" keeps it from opening a browser. No picture is
    // reopened, so a shutdown that runs empties "LastImage".
    writeFile(path, "[Settings]\n2.6=1\nLastImage=/old/picture.jpg\nOpenLastImage=0\nLevel=Hard\nTop=1500\n");

    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Offscreen platform, so the game needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Points the game's settings into the temporary directory, so it reads and writes path.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    game.setProcessEnvironment(environment);
    game.setProcessChannelMode(QProcess::ForwardedChannels);
    game.start(QStringLiteral(TILVANE_GAME), {});
    QVERIFY(game.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("Installed=1");
        }(),
        30000);

#ifdef Q_OS_UNIX
    ::kill(pid_t(game.processId()), signal);
#endif
    QVERIFY2(game.waitForFinished(30000), "the game did not end");
    // NormalExit means the game returned on its own rather than being ended by the signal.
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);

    TestEnvironment env;
    // Reads the file back through the game's own settings functions.
    env.reopenSettings(path);
    // An empty LastImage shows that the shutdown writes ran.
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
    // Level and Top were left as seeded, not overwritten by the defaults.
    QCOMPARE(ReadSetting(QStringLiteral("Top")), QStringLiteral("1500"));
    // TransValue and Play Sound were not in the seeded file; these values come from the start-up
    // defaults.
    QCOMPARE(ReadSetting(QStringLiteral("TransValue")), QStringLiteral("255"));
    QCOMPARE(ReadSetting(QStringLiteral("Play Sound")), QStringLiteral("1"));
}

void TestDurability::unusableStoreStillEndsOnRequest_data()
{
    QTest::addColumn<QString>("pipe");
    // The pipe takes the place of either the settings file or its lock file.
    QTest::newRow("pipe as the file") << QStringLiteral("Tilvane/Tilvane.conf");
    QTest::newRow("pipe as the lock") << QStringLiteral("Tilvane/Tilvane.conf.lock");
}

// A pipe where the store expects a file must neither hold up start-up nor a
// termination request: the game comes up, says that its settings cannot be
// saved, and ends when asked.
void TestDurability::unusableStoreStillEndsOnRequest()
{
    QFETCH(QString, pipe);
#ifndef Q_OS_UNIX
    QSKIP("pipes in the file system and termination signals are POSIX");
#else
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Tilvane"))));
    // Opening a FIFO for reading blocks until a writer opens it, which is how the store could
    // hang.
    QVERIFY(MakeNamedPipe(dir.filePath(pipe)));

    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    game.setProcessEnvironment(environment);
    game.start(QStringLiteral(TILVANE_GAME), {});
    QVERIFY(game.waitForStarted(10000));
    QByteArray said;
    // readAllStandardError drains what it returns, so the output is gathered across polls until
    // the expected message appears.
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += game.readAllStandardError()).contains(QStringLiteral("ذخیره نمی‌شوند").toUtf8()), 30000);
    // The message must name the pipe's path, encoded as the file system stores it.
    QVERIFY2(said.contains(QFile::encodeName(dir.filePath(pipe))), said.constData());

    ::kill(pid_t(game.processId()), SIGTERM);
    QVERIFY2(game.waitForFinished(30000), "the game did not end");
    // The game must still end on its own after SIGTERM.
    QCOMPARE(game.exitStatus(), QProcess::NormalExit);
#endif
}

// The X server goes away under the game (it crashed, the session ended):
// Qt ends the program itself, and the shutdown's writes are still made.
void TestDurability::lostDisplayStillStoresLastImage()
{
#ifndef Q_OS_UNIX
    QSKIP("an X server of the test's own runs on Unix only");
#else
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tilvane/Tilvane.conf"));
    writeFile(path, "[Settings]\n2.6=1\nLastImage=/old/picture.jpg\nOpenLastImage=0\nLevel=Hard\n");

    // A server of its own, on a display number it picks itself.
    int fds[2];
    // Xvfb writes the display number it picks to this pipe.
    QCOMPARE(::pipe(fds), 0);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // In the child, before exec, the read end is closed and the write end is placed on descriptor
    // 3, the one -displayfd names.
    server.setChildProcessModifier([fds] {
        ::close(fds[0]);
        ::dup2(fds[1], 3);
    });
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("3"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ::close(fds[1]);
    QVERIFY(server.waitForStarted(10000));
    QFile displayNumber;
    // The test side now owns the read end. readLine waits until Xvfb writes the number, and gets
    // nothing if Xvfb exits first.
    QVERIFY(displayNumber.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray display = displayNumber.readLine().trimmed();
    QVERIFY2(!display.isEmpty(), "Xvfb gave no display number");

    QProcess game;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The xcb platform, so the game connects to that X server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The display is ":" followed by the number Xvfb chose.
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    game.setProcessEnvironment(environment);
    game.setProcessChannelMode(QProcess::ForwardedChannels);
    game.start(QStringLiteral(TILVANE_GAME), {});
    QVERIFY(game.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&path] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("Installed=1");
        }(),
        30000);

    // Killing the server takes the display away while the game is running.
    server.kill();
    QVERIFY(server.waitForFinished(30000));
    // Only that the game ends is checked, not how it exits.
    QVERIFY2(game.waitForFinished(30000), "the game did not end");

    TestEnvironment env;
    env.reopenSettings(path);
    // An empty LastImage shows that the shutdown writes were made even without a display.
    QCOMPARE(ReadSetting(QStringLiteral("LastImage")), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Level")), QStringLiteral("Hard"));
#endif
}

QTEST_MAIN(TestDurability)
#include "tst_durability.moc"

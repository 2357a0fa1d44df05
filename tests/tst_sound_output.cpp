// The game's sound output with a player module of the tests' own (it plays
// nothing and keeps what it is asked for): the module is loaded at the
// first sound and not before, beside the window's thread, which never
// waits for it; every sound reaches the player; once stopped, the player
// is gone.
#include "helpers/fake_sound_player.h"
#include "sound/lazy_sound_output.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString ModuleFolder = QStringLiteral(FAKE_SOUND_PLAYER_DIR);

// Whether the process has the test's player module mapped.
bool moduleMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QDir(ModuleFolder).filePath(QStringLiteral("tilvane_sound_player")).toUtf8());
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The module's own account. Only once the output has loaded it: the same
// library, so this maps nothing new.
FakeSoundPlayerReport report()
{
    FakeSoundPlayerReport out;
    QLibrary module(QDir(ModuleFolder).filePath(QStringLiteral("tilvane_sound_player")));
    if (auto get = reinterpret_cast<FakeSoundPlayerReportFunction>(module.resolve(FakeSoundPlayerReportSymbol)))
        get(&out);
    return out;
}

QList<GameSound> heard()
{
    const FakeSoundPlayerReport r = report();
    QList<GameSound> sounds;
    for (int i = 0; i < r.heardCount; ++i)
        sounds << GameSound(r.heard[i]);
    return sounds;
}

} // namespace

Q_DECLARE_METATYPE(GameSound)

class TestSoundOutput : public QObject {
    Q_OBJECT
private slots:
    void loadsAtFirstSound();
    void windowThreadDoesNotWaitForThePlayer();
};

void TestSoundOutput::loadsAtFirstSound()
{
    // A folder without the module comes first, as the program's own folder
    // does in an installed game.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const int threadsBefore = threadCount();
    LazySoundOutput output({empty.path(), ModuleFolder});
    QCoreApplication::processEvents();
    // Nothing runs before the first sound: no thread of its own, which
    // would load the module, nor the module loaded by this one.
    QCOMPARE(threadCount(), threadsBefore);
    QVERIFY(!moduleMapped());

    output.play(GameSound::Shuffle);
    QTRY_VERIFY(moduleMapped());
    QTRY_COMPARE(heard(), QList<GameSound>({GameSound::Shuffle}));
    QCOMPARE(report().made, 1);
    QVERIFY(!report().madeOnWindowThread);
    output.play(GameSound::Swap);
    output.play(GameSound::Win);
    QTRY_COMPARE(heard(), QList<GameSound>({GameSound::Shuffle, GameSound::Swap, GameSound::Win}));

    QVERIFY(output.stop(std::chrono::seconds(10)));
    QCOMPARE(report().alive, 0);
}

void TestSoundOutput::windowThreadDoesNotWaitForThePlayer()
{
    QLibrary module(QDir(ModuleFolder).filePath(QStringLiteral("tilvane_sound_player")));
    auto reset = reinterpret_cast<FakeSoundPlayerResetFunction>(module.resolve(FakeSoundPlayerResetSymbol));
    QVERIFY(reset);
    reset();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString gate = folder.filePath(QStringLiteral("gate"));
    QVERIFY(QFile(gate).open(QIODevice::WriteOnly));
    qputenv("TILVANE_FAKE_PLAYER_GATE", gate.toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("TILVANE_FAKE_PLAYER_GATE"); });

    LazySoundOutput output({ModuleFolder});
    // Making the player waits for the gate, as for a sound server that does
    // not answer; the game goes on meanwhile.
    output.play(GameSound::Shuffle);
    output.play(GameSound::Swap);
    QTRY_VERIFY(report().creating);
    QCOMPARE(report().made, 0);
    QVERIFY(!report().madeOnWindowThread);
    QVERIFY(QFile::remove(gate));
    QTRY_COMPARE(report().made, 1);
    output.play(GameSound::Lock);
    QTRY_VERIFY(heard().contains(GameSound::Lock));
    QVERIFY(output.stop(std::chrono::seconds(10)));
    QCOMPARE(report().alive, 0);
}

QTEST_GUILESS_MAIN(TestSoundOutput)
#include "tst_sound_output.moc"

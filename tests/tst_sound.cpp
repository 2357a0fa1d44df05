// The game's sounds through the real main window, heard by the recording
// sound output: which sound each step of a game asks for, and the player's
// "Play Sound" setting that turns them off.
#include "board/random_source.h"
#include "main_window/frm_main.h"
#include "main_window/tile_widget.h"
#include "settings/settings_store.h"
#include "support/completion_watch.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

// The shuffle's draws that swap tiles 1 and 2 and then tiles 3 and 4 of a
// 3 x 3 board; the other fifteen swaps change nothing.
std::deque<double> twoPairs()
{
    std::deque<double> draws;
    for (int tile : {1, 2, 3, 4})
        draws.push_back((tile - 0.5) / 8);
    while (draws.size() < 34)
        draws.push_back(0.5 / 8);
    return draws;
}

void clickPair(FrmMain &frm, int first, int second)
{
    QTest::mouseClick(frm.PicObjects[first], Qt::LeftButton);
    QTest::mouseClick(frm.PicObjects[second], Qt::LeftButton);
}

} // namespace

Q_DECLARE_METATYPE(GameSound)

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void game_data();
    void game();
    void settingIsReadAtEachSound();
};

void TestSound::game_data()
{
    QTest::addColumn<std::optional<QString>>("playSound");
    QTest::addColumn<bool>("heard");
    QTest::newRow("on") << std::optional(QStringLiteral("1")) << true;
    QTest::newRow("off") << std::optional(QStringLiteral("0")) << false;
    // Read as the settings window reads its boxes: "1" alone is on.
    QTest::newRow("absent") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional(QString()) << false;
    QTest::newRow("a word") << std::optional(QStringLiteral("true")) << false;
    QTest::newRow("a number that is not 1") << std::optional(QStringLiteral("2")) << false;
    QTest::newRow("1 with a space") << std::optional(QStringLiteral(" 1")) << false;
}

void TestSound::game()
{
    QFETCH(std::optional<QString>, playSound);
    QFETCH(bool, heard);
    TestEnvironment env;
    // A later start: the first-run defaults would store "1".
    WriteSetting(QString::fromLatin1(SettingKey::Installed), QStringLiteral("1"));
    WriteSetting(QStringLiteral("2.6"), QStringLiteral("1"));
    if (playSound)
        WriteSetting(QString::fromLatin1(SettingKey::PlaySound), *playSound);

    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(twoPairs()));
    frm.startUp();
    QVERIFY(env.sounds().played.isEmpty());
    frm.imgRandom_Click();
    // Seventeen swaps, none of them the player's: the shuffle's sound alone.
    QList<GameSound> expected{GameSound::Shuffle};
    QCOMPARE(env.sounds().played, heard ? expected : QList<GameSound>());

    CompletionWatch watch(frm);
    // 1 and 2 go home together; 3 and 5 swap with neither home; 4 and 3
    // put 3 home; 4 and 5 end the game.
    clickPair(frm, 1, 2);
    expected << GameSound::Swap << GameSound::Lock;
    clickPair(frm, 3, 5);
    expected << GameSound::Swap;
    clickPair(frm, 4, 3);
    expected << GameSound::Swap << GameSound::Lock;
    // A click on a locked tile is no swap.
    clickPair(frm, 3, 1);
    clickPair(frm, 4, 5);
    // The last swap locks two tiles, and the win says so.
    expected << GameSound::Swap << GameSound::Win;
    QTRY_COMPARE(watch.seen.size(), 1);
    QCOMPARE(env.sounds().played, heard ? expected : QList<GameSound>());
}

void TestSound::settingIsReadAtEachSound()
{
    TestEnvironment env;
    FrmMain frm;
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(twoPairs()));
    frm.startUp();
    // The first start stored "1".
    QCOMPARE(ReadSetting(QString::fromLatin1(SettingKey::PlaySound)), QStringLiteral("1"));
    frm.imgRandom_Click();
    WriteSetting(QString::fromLatin1(SettingKey::PlaySound), QStringLiteral("0"));
    clickPair(frm, 1, 2);
    WriteSetting(QString::fromLatin1(SettingKey::PlaySound), QStringLiteral("1"));
    clickPair(frm, 3, 5);
    QCOMPARE(env.sounds().played, QList<GameSound>({GameSound::Shuffle, GameSound::Swap}));
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"

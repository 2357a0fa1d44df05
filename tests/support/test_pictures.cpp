/*
 * Puts a freshly started game into a known mid-play state: a scripted shuffle, two tile clicks
 * counted as moves, and a running clock set to 37 seconds.
 */
#include "support/test_pictures.h"

#include "main_window/frm_main.h"

#include <QImage>
#include <QtTest>

void StartPlaying(FrmMain &frm)
{
    // The fixed draws make the shuffle, and so which tiles are away from home, the same on every
    // run.
    frm.setRandomSource(std::make_unique<ScriptedRandomSource>(
        std::deque<double>{0.05, 0.3, 0.55, 0.8, 0.2, 0.65, 0.4, 0.95, 0.15, 0.7, 0.35, 0.9}));
    frm.startUp();
    frm.imgRandom_Click();
    QList<int> away;
    for (int i = 0; i <= frm.board.lastTile; ++i)
        if (frm.board.tiles[i].enabled)
            away << i;
    // Three or more tiles away: one pair of clicks cannot finish the game.
    QVERIFY(away.size() >= 3);
    frm.PicObjects_Click(away[0]);
    frm.PicObjects_Click(away[1]);
    QCOMPARE(frm.session.moves(), qint64(2));
    QVERIFY(frm.session.clockRunning());
    frm.session.setSeconds(37);
}

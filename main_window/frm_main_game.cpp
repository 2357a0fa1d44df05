// The game: selection, swap, placement, completion, shuffle and clock.
#include "main_window/frm_main.h"

void FrmMain::PicObjects_Click(int index)
{
    Q_UNUSED(index);
}

void FrmMain::MoveObjects()
{
}

void FrmMain::FixPlacedTiles(int first, int second)
{
    FixPlacedTile(first);
    FixPlacedTile(second);
}

void FrmMain::FixPlacedTile(int index)
{
    Q_UNUSED(index);
}

void FrmMain::Check()
{
}

void FrmMain::imgRandom_Click()
{
}

void FrmMain::NumberTiles()
{
}

void FrmMain::Timer1_Timer()
{
    lblTimer.setText(QString::number(qint64(lblTimer.number()) + 1));
}

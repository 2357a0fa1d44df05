#include "windows/frm_complete.h"

#include "main_window/frm_main.h"

FrmComplete::FrmComplete(FrmMain &main) : QDialog(nullptr), main_(main)
{
    setWindowTitle(QStringLiteral("Congratulation!"));
}

#include "windows/frm_about.h"

#include "main_window/frm_main.h"

FrmAbout::FrmAbout(FrmMain &main) : QDialog(&main), main_(main)
{
    setWindowTitle(QStringLiteral("About"));
}

/*
 * Builds a parentless preview window, titled Preview, that deletes itself once closed.
 */
#include "windows/frm_priview.h"

#include "main_window/frm_main.h"

FrmPriview::FrmPriview(FrmMain &main) : QWidget(nullptr), main_(main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preview"));
}

void FrmPriview::LoadImage()
{
}

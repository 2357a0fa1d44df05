// The toolbar, its commands and the hot keys of the main window.
#include "main_window/frm_main.h"

#include "board/twips.h"
#include "main_window/hit_area.h"
#include "main_window/mod_main.h"

#include <QLabel>

void FrmMain::setupToolbar()
{
    PicToolbarMenuNormal = QPixmap(QStringLiteral(":/menu-normal.png"));
    PicToolbarMenuHover = QPixmap(QStringLiteral(":/menu-hover.png"));
    PicToolbarMenu = new QLabel(this);
    PicToolbarMenu->setPixmap(PicToolbarMenuNormal);
    PicToolbarMenu->setGeometry(twips::toPixels(120), twips::toPixels(120), 50, 50);
    PicToolbarMenu->setToolTip(QStringLiteral("Tilvane"));
    PicToolBar = new QLabel(this);
    PicToolBar->setPixmap(QPixmap(QStringLiteral(":/toolbar.png")));
    PicToolBar->setGeometry(twips::toPixels(760), twips::toPixels(200), 260, 40);
    PicToolBar->hide();
}

void FrmMain::showToolbar()
{
    PicToolBar->show();
    PicToolbarMenu->setPixmap(PicToolbarMenuHover);
}

void FrmMain::hideToolbar()
{
    if (PicToolBar)
        PicToolBar->hide();
    if (PicToolbarMenu)
        PicToolbarMenu->setPixmap(PicToolbarMenuNormal);
}

void FrmMain::imgOpen_Click()
{
    OpenImage(*this);
    CenterBoard();
    PaintBackground();
}

void FrmMain::ImgThumbToolBar_Click() {}
void FrmMain::ImgSetting_Click() {}
void FrmMain::imgAbout_Click() {}
void FrmMain::ShowSettings() {}

void FrmMain::imgClose_Click()
{
    close();
}

void FrmMain::TimerHotKey_Timer() {}

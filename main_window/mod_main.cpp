#include "main_window/mod_main.h"

#include "main_window/frm_main.h"
#include "platform/platform.h"

void OpenLink(const QString &address)
{
    platform().openUrl(address);
}

QString OpenDialogFilter()
{
    return QStringLiteral("Images (*.bmp *.jpg *.jpeg *.ico *.gif)");
}

void OpenImage(FrmMain &main)
{
    Q_UNUSED(main);
    // TODO: the open command
}

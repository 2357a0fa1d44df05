/*
 * Builds the settings dialog as a child of the main window.
 */
#include "settings/frm_settings.h"

#include "main_window/frm_main.h"

FrmSettings::FrmSettings(FrmMain &main) : QDialog(&main), main_(main)
{
    setWindowTitle(QStringLiteral("Settings"));
}

#include "main_window/frm_main.h"
#include "platform/session.h"
#include "platform/termination.h"
#include "settings/settings_store.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    PreferX11UnderWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tilvane"));
    QApplication::setOrganizationName(QStringLiteral("Tilvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(FrmMain::VersionText));

    FrmMain frmMain;
    // SIGTERM and SIGINT end the game as a close request does.
    InstallTerminationHandler([&frmMain] { frmMain.close(); });
    frmMain.startUp();
    const int result = QApplication::exec();
    FlushSettings();
    return result;
}

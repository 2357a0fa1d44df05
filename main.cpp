#include "main_window/frm_main.h"
#include "pictures/picture_read_ahead.h"
#include "platform/session.h"
#include "platform/system/termination.h"
#include "platform/translations.h"
#include "records/kept_game_file.h"
#include "settings/settings_store.h"
#include "sound/game_sound.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    PreferX11UnderWayland();
    // Named first: the game's data folder, where a game left unfinished is
    // kept, is named after them.
    QApplication::setApplicationName(QStringLiteral("Tilvane"));
    QApplication::setOrganizationName(QStringLiteral("Tilvane"));
    // A picture to reopen starts loading now, beside the connection to the
    // display and the making of the window: the picture of a game left
    // unfinished, or else the last picture when the settings ask for it.
    // Which one is known only once the game's file is claimed and read,
    // which may wait on the disk: that is done on the reading's own thread.
    {
        using namespace SettingKey;
        auto claim = std::make_shared<KeptGameClaim>(KeptGameFilePath());
        const QStringList stored =
            PeekStoredSettings(DefaultSettingsLocation(), DefaultSettingsBackend(),
                               {QString::fromLatin1(OpenLastImage), QString::fromLatin1(LastImage)});
        PictureReadAhead::start([claim, stored] {
            const std::optional<KeptGame> &kept = claim->settle().game;
            if (kept && !kept->state.allHome())
                return kept->picturePath;
            return stored.at(0) == QLatin1String("1") ? stored.at(1) : QString();
        });
        OfferStartClaim(std::move(claim));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QString::fromLatin1(FrmMain::VersionText));
    // Before anything can say a word: the settings' first look may already
    // have a notice to give.
    InstallTranslations();
    // SIGTERM, SIGINT and SIGHUP end the game as a close request does. The handler
    // is in place before the window is built, since building it already
    // reads the settings and the last picture; a request that comes meanwhile
    // waits for the event loop, and so for the window.
    FrmMain *window = nullptr;
    InstallTerminationHandler([&window] {
        if (window)
            window->close();
    });
    int result = 0;
    bool soundLetGo = true;
    {
        // Made before the window, which reads the settings as it is built,
        // and gone after it, so writes made as it goes still reach the disk.
        SettingsStore settings(DefaultSettingsLocation(), DefaultSettingsBackend());
        const CurrentSettingsStore currentSettings(settings);
        FrmMain frmMain;
        window = &frmMain;
        frmMain.startUp();
        // Qt ends the game with exit() when the connection to the display
        // breaks: what shutdown writes is written on the way out all the same.
        const WritesOnAbruptExit shutdownWrites([&frmMain] {
            frmMain.writeShutdownSettings();
            FlushSettings();
        });
        result = QApplication::exec();
        // The sounds end before the multimedia libraries do.
        soundLetGo = StopSoundOutput(std::chrono::seconds(2));
        FlushSettings();
        window = nullptr;
    }
    // A sound thread stuck on a sound server that stopped answering would
    // be pulled from under by the libraries' own exit: with everything
    // written, the game ends without it.
    if (!soundLetGo)
        std::_Exit(result);
    return result;
}

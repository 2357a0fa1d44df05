// Every test program speaks as the game does: the translations the game
// installs before its first window are in place as soon as the program's
// application object is.
#include "platform/translations.h"

#include <QCoreApplication>

Q_COREAPP_STARTUP_FUNCTION(InstallTranslations)

#include "windows/main_window_state.h"

const QString MainWindowState::MakerPageAddress = QStringLiteral("https://www.tilvane.example/link/?target=Tilvane");

/*
 * Defines the maker's page address and makes a window a transient of the main window.
 */
#include "windows/main_window_state.h"

#include <QWidget>
#include <QWindow>

const QString MainWindowState::MakerPageAddress = QStringLiteral("https://www.tilvane.example/link/?target=Tilvane");

void StackOverMainWindow(QWidget &window, MainWindowState &main)
{
    QWindow *own = window.windowHandle();
    QWindow *parent = main.mainWindow().windowHandle();
    // Skipped until both native windows exist, and for the main window itself.
    if (own && parent && own != parent)
        own->setTransientParent(parent);
}

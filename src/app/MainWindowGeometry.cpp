#include "app/MainWindow.h"

// The window's size, position and maximised state: restored at the start
// from the last close's, saved at the close.

#include "core/WindowGeometry.h"
#include "util/Errors.h"

#include <QGuiApplication>
#include <QScreen>

namespace velkar {

// A Wayland compositor places every window itself, and tells a client
// nothing of where: the window brings only its size.
static WindowPlacement windowPlacement() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? WindowPlacement::ByCompositor
               : WindowPlacement::ByProgram;
}

void MainWindow::restoreWindowGeometry() {
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    }
    // Always the program's own settings file: one named on the command line
    // is only read.
    const WindowGeometry g =
        initialWindowGeometry(readWindowGeometry(m_paths.settingsFile()), screens, minimumSize());
    if (windowPlacement() == WindowPlacement::ByCompositor)
        resize(g.rect.size());
    else
        setGeometry(g.rect);
    if (g.maximized)
        showMaximized();
    else
        show();
}

void MainWindow::saveWindowGeometry() {
    WindowGeometry g;
    g.rect = normalGeometry();
    g.maximized = isMaximized();
    if (!g.rect.isValid())
        return;
    try {
        writeWindowGeometry(m_paths.settingsFile(), g, windowPlacement());
    } catch (const Error&) {
        // Only the next start's size is at stake: the window closes all the
        // same rather than keep the user from quitting.
    }
}

} // namespace velkar

#pragma once

// Where the main window opens: the size, position and maximised state of
// the last close, kept in the settings file's [Window] section, or, on the
// first start, about three quarters of the available screen area, centred.
// On Wayland the compositor places every window, and a program learns no
// position of its own: there only the size and the maximised state are
// restored and stored.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace velkar {

struct WindowGeometry {
    QRect rect; // the window's normal (not maximised) geometry, frame excluded
    bool maximized = false;
    // False when the settings file holds only a size, as a Wayland session
    // stores it: rect's position means nothing then.
    bool hasPosition = true;
    bool operator==(const WindowGeometry&) const = default;
};

// Who decides where a window opens.
enum class WindowPlacement : quint8 {
    ByProgram,    // X11 and the like: the program places its window
    ByCompositor, // Wayland: the compositor does, and tells no client where
};

// The [Window] section of the settings file, or nothing when the file holds
// none or a size that is not positive. Never throws: a settings file that
// cannot be read means a first start.
std::optional<WindowGeometry> readWindowGeometry(const QString& settingsFile);

// Writes the [Window] section and leaves every other line as it was. Placed
// by the compositor, the window has no position to store: Left and Top are
// left as they are, so that one stored by an X11 session still serves there.
// Throws IOError when the file cannot be written.
void writeWindowGeometry(const QString& settingsFile, const WindowGeometry& geometry,
                         WindowPlacement placement = WindowPlacement::ByProgram);

// The geometry the window opens with. screens: the available areas of the
// screens, the primary one first. A stored size is kept (never below
// minimum); a stored position is kept only when the window would lie on a
// screen, else (or when none is stored) the window is centred on the primary
// screen. Without a stored
// geometry: three quarters of the primary screen's width and height, centred.
WindowGeometry initialWindowGeometry(const std::optional<WindowGeometry>& stored,
                                     const QList<QRect>& screens, const QSize& minimum);

} // namespace velkar

#pragma once

// Where the main window opens: the size, position and maximised state of
// the last close, kept in the settings file's [Window] section, or, on the
// first start, about three quarters of the available screen area, centred.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace velkar {

struct WindowGeometry {
    QRect rect; // the window's normal (not maximised) geometry, frame excluded
    bool maximized = false;
    bool operator==(const WindowGeometry&) const = default;
};

// The [Window] section of the settings file, or nothing when the file holds
// none or a size that is not positive. Never throws: a settings file that
// cannot be read means a first start.
std::optional<WindowGeometry> readWindowGeometry(const QString& settingsFile);

// Writes the [Window] section and leaves every other line as it was.
// Throws IOError when the file cannot be written.
void writeWindowGeometry(const QString& settingsFile, const WindowGeometry& geometry);

// The geometry the window opens with. screens: the available areas of the
// screens, the primary one first. A stored size is kept (never below
// minimum); a stored position is kept only when the window would lie on a
// screen, else the window is centred on the primary screen. Without a stored
// geometry: three quarters of the primary screen's width and height, centred.
WindowGeometry initialWindowGeometry(const std::optional<WindowGeometry>& stored,
                                     const QList<QRect>& screens, const QSize& minimum);

} // namespace velkar

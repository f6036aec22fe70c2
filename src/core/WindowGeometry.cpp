/*
 * Stores the main window's size, position and maximized state in [Window], and chooses where the
 * window opens. readWindowGeometry returns nothing when the section is missing or the size is not
 * positive. initialWindowGeometry keeps a stored rectangle only if it has a position and enough of
 * it shows on some screen. Otherwise it centres the window on the first screen.
 */
#include "core/WindowGeometry.h"

#include "util/IniFile.h"

#include <limits>

namespace velkar {

namespace {

const QString WindowSection = QStringLiteral("Window");

// What readInteger gives for a key that is missing or not a number.
constexpr int NoValue = std::numeric_limits<int>::min();

// A window counts as on a screen when this much of it shows there: enough
// to grab its title bar and move it back.
constexpr int VisibleMargin = 50;

// The margin is capped by the window's own size, so a window narrower than 50 pixels must show its
// whole width. Example: an 800-wide window at x = -770 on a screen starting at 0 shows 30 pixels,
// so it counts as off-screen.
bool liesOnAScreen(const QRect& rect, const QList<QRect>& screens) {
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(rect);
        if (shown.width() >= qMin(VisibleMargin, rect.width()) &&
            shown.height() >= qMin(VisibleMargin, rect.height()))
            return true;
    }
    return false;
}

} // namespace

std::optional<WindowGeometry> readWindowGeometry(const QString& settingsFile) {
    const IniFile ini(settingsFile);
    if (!ini.hasSection(WindowSection))
        return std::nullopt;
    WindowGeometry g;
    const int left = ini.readInteger(WindowSection, QStringLiteral("Left"), NoValue);
    const int top = ini.readInteger(WindowSection, QStringLiteral("Top"), NoValue);
    // Both coordinates are needed. If either is missing, the position is dropped and the rectangle
    // starts at 0,0.
    g.hasPosition = left != NoValue && top != NoValue;
    g.rect = QRect(g.hasPosition ? left : 0, g.hasPosition ? top : 0,
                   ini.readInteger(WindowSection, QStringLiteral("Width"), 0),
                   ini.readInteger(WindowSection, QStringLiteral("Height"), 0));
    g.maximized = ini.readBool(WindowSection, QStringLiteral("Maximized"), false);
    if (g.rect.width() <= 0 || g.rect.height() <= 0)
        return std::nullopt;
    return g;
}

void writeWindowGeometry(const QString& settingsFile, const WindowGeometry& geometry,
                         WindowPlacement placement) {
    IniFile ini(settingsFile);
    // The position is written only for ByProgram placement; the size and maximized state are
    // written every time.
    if (placement == WindowPlacement::ByProgram && geometry.hasPosition) {
        ini.writeInteger(WindowSection, QStringLiteral("Left"), geometry.rect.x());
        ini.writeInteger(WindowSection, QStringLiteral("Top"), geometry.rect.y());
    }
    ini.writeInteger(WindowSection, QStringLiteral("Width"), geometry.rect.width());
    ini.writeInteger(WindowSection, QStringLiteral("Height"), geometry.rect.height());
    ini.writeBool(WindowSection, QStringLiteral("Maximized"), geometry.maximized);
    ini.save();
}

WindowGeometry initialWindowGeometry(const std::optional<WindowGeometry>& stored,
                                     const QList<QRect>& screens, const QSize& minimum) {
    // With no screens, a rectangle of the minimum size at the origin is used as the first screen.
    const QRect primary = screens.isEmpty() ? QRect(QPoint(0, 0), minimum) : screens.first();
    WindowGeometry g;
    QSize size;
    if (stored) {
        g.maximized = stored->maximized;
        size = stored->rect.size().expandedTo(minimum);
        const QRect placed(stored->rect.topLeft(), size);
        if (stored->hasPosition && liesOnAScreen(placed, screens)) {
            g.rect = placed;
            return g;
        }
    } else {
        // Example: a 1920x1080 first screen gives 1440x810, enlarged to the minimum size if that
        // is smaller.
        size = QSize(primary.width() * 3 / 4, primary.height() * 3 / 4).expandedTo(minimum);
    }
    g.rect = QRect(QPoint(0, 0), size);
    g.rect.moveCenter(primary.center());
    return g;
}

} // namespace velkar

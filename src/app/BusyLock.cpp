/*
 * Greys the window's commands for exactly a BusyLock's lifetime. A dynamic property on the widget
 * records whether closing is disabled, and isCloseEnabled reads it back.
 */
#include "app/BusyLock.h"

#include "app/MainWindow.h"

#include <QVariant>
#include <QWidget>

namespace velkar {

BusyLock::BusyLock(MainWindow& window) : m_window(window) {
    m_window.setCommandsEnabled(false);
}

BusyLock::~BusyLock() {
    m_window.setCommandsEnabled(true);
}

static const char* const closeDisabledProperty = "velkarCloseDisabled";

void setCloseEnabled(QWidget* window, bool enabled) {
    if (window)
        window->setProperty(closeDisabledProperty, !enabled);
}

bool isCloseEnabled(const QWidget* window) {
    // A null window, or one never flagged, counts as closable, because an absent property converts
    // to false.
    return !window || !window->property(closeDisabledProperty).toBool();
}

} // namespace velkar

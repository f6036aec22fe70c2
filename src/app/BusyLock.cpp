#include "app/BusyLock.h"

#include "app/MAIN.h"

#include <QVariant>
#include <QWidget>

namespace velkar {

BusyLock::BusyLock(TFMain& window) : m_window(window) {
    m_window.EnableCommands(false);
}

BusyLock::~BusyLock() {
    m_window.EnableCommands(true);
}

static const char* const closeDisabledProperty = "velkarCloseDisabled";

void setCloseEnabled(QWidget* window, bool enabled) {
    if (window)
        window->setProperty(closeDisabledProperty, !enabled);
}

bool isCloseEnabled(const QWidget* window) {
    return !window || !window->property(closeDisabledProperty).toBool();
}

} // namespace velkar

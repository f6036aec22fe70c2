/*
 * Stores the close setting as a dynamic property on the window itself.
 */
#include "app/misc.h"

#include <QVariant>
#include <QWidget>

namespace velkar {

static const char* const closeDisabledProperty = "velkarCloseDisabled";

void EnableCloseMenu(QWidget* window, bool enabled) {
    if (window)
        window->setProperty(closeDisabledProperty, !enabled);
}

bool IsCloseEnabled(const QWidget* window) {
    // A null window, or one never set, counts as closable.
    return !window || !window->property(closeDisabledProperty).toBool();
}

} // namespace velkar

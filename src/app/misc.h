#pragma once

class QWidget;

namespace velkar {

// Enables or disables closing a window: while disabled, its close box, the
// window manager's Close and Alt+F4 are refused.
void EnableCloseMenu(QWidget* window, bool enabled);
bool IsCloseEnabled(const QWidget* window);

} // namespace velkar

#pragma once

// The busy lock: while a command that changes the file list runs (and lets
// pending events run meanwhile), the window takes no other command. Its
// menus are greyed, the top panel with the two boxes is hidden, drops are
// refused and the window cannot be closed.

class QWidget;

namespace velkar {

class MainWindow;

// Takes the lock for a scope and releases it on every way out, exceptions
// included. The lock does not count: the first release unlocks.
class BusyLock {
public:
    explicit BusyLock(MainWindow& window);
    ~BusyLock();
    BusyLock(const BusyLock&) = delete;
    BusyLock& operator=(const BusyLock&) = delete;

private:
    MainWindow& m_window;
};

// Enables or disables closing a window: while disabled, its close box, the
// window manager's Close and Alt+F4 are refused.
void setCloseEnabled(QWidget* window, bool enabled);
bool isCloseEnabled(const QWidget* window);

} // namespace velkar

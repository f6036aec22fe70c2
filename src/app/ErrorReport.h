#pragma once

// The standard error report: the text of an error in a message box over the
// main window, after which the window keeps working.

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace velkar {

class MessageBoxes;

class ErrorReport {
public:
    // window: the parent of the message boxes; it must outlive the report.
    ErrorReport(std::shared_ptr<MessageBoxes> messages, QWidget* window);

    void show(const QString& text) const;
    // Runs a handler; an exception that leaves it is shown, and the caller
    // goes on.
    void guard(const std::function<void()>& handler) const;

private:
    std::shared_ptr<MessageBoxes> m_messages;
    QWidget* m_window;
};

} // namespace velkar

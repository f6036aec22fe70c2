/*
 * Shows error texts in message boxes over the window, turning any exception escaping a guarded
 * handler into such a message.
 */
#include "app/ErrorReport.h"

#include "platform/PlatformServices.h"
#include "util/Errors.h"

namespace velkar {

ErrorReport::ErrorReport(std::shared_ptr<MessageBoxes> messages, QWidget* window)
    : m_messages(std::move(messages)), m_window(window) {}

void ErrorReport::show(const QString& text) const {
    // Without message boxes the text is dropped.
    if (m_messages)
        m_messages->error(m_window, text);
}

void ErrorReport::guard(const std::function<void()>& handler) const {
    try {
        handler();
    } catch (...) {
        show(errorText(std::current_exception()));
    }
}

} // namespace velkar

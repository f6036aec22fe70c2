/*
 * Wraps every event delivery, so that an exception escaping a handler becomes an error report
 * instead of ending the program.
 */
#include "app/VelkarApplication.h"

#include "util/Errors.h"

#include <QMessageBox>

namespace velkar {

VelkarApplication::VelkarApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void VelkarApplication::setErrorReporter(std::function<void(const QString&)> reporter) {
    m_reporter = std::move(reporter);
}

bool VelkarApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (m_reporter)
            m_reporter(text);
        else
            QMessageBox::critical(nullptr, applicationName(), text);
        // The event counts as unhandled, and the loop goes on with the next one.
        return false;
    }
}

} // namespace velkar

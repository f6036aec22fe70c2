#pragma once

// The application object. An exception that leaves an event handler is
// caught here and shown by the standard error report, and the program goes on.

#include <QApplication>
#include <functional>

namespace velkar {

class VelkarApplication : public QApplication {
    Q_OBJECT
public:
    VelkarApplication(int& argc, char** argv);

    // Who shows the standard error report; a message box until set.
    void setErrorReporter(std::function<void(const QString&)> reporter);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<void(const QString&)> m_reporter;
};

} // namespace velkar

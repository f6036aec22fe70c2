#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace velkar {

// Base of every error the program raises on purpose. The text is what the
// standard error report shows to the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A failed file operation: carries the path and the system's own message.
class IOError : public Error {
public:
    IOError(const QString& path, const QString& systemMessage);
    QString path() const { return m_path; }
    QString systemMessage() const { return m_systemMessage; }

private:
    QString m_path;
    QString m_systemMessage;
};

// The text of any exception as the standard error report shows it.
QString errorText(std::exception_ptr error);

} // namespace velkar

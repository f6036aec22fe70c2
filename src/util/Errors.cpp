/*
 * Builds the program's error types, keeping the QString message beside the std::runtime_error
 * text, and turns any captured exception back into text for the user.
 */
#include "util/Errors.h"

#include <QCoreApplication>

namespace velkar {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

IOError::IOError(const QString& path, const QString& systemMessage)
    : Error(QStringLiteral("%1: %2").arg(path, systemMessage)), m_path(path),
      m_systemMessage(systemMessage) {}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        // Other exceptions carry only what() bytes, decoded with the local 8-bit codec.
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QCoreApplication::translate("velkar::Error", "Unknown error");
    }
}

} // namespace velkar

#include "util/Errors.h"

namespace velkar {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

IOError::IOError(const QString& path, const QString& systemMessage)
    : Error(QStringLiteral("%1: %2").arg(path, systemMessage)), m_path(path),
      m_systemMessage(systemMessage) {}

} // namespace velkar

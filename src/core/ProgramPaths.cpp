/*
 * Decides where the program's files lie. The constructor normalises the folder so that the
 * accessors can append names to it directly. detect tries the environment variable first, then the
 * program's folder, then the per-user data folder.
 */
#include "core/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velkar {

ProgramPaths::ProgramPaths(const QString& folder, const QString& baseName)
    : m_folder(QDir::toNativeSeparators(folder)), m_baseName(baseName) {
    // The trailing separator lets names be appended directly. An empty folder stays empty, so the
    // paths then come out relative.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QDir::separator()))
        m_folder += QDir::separator();
}

ProgramPaths ProgramPaths::detect() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QString base = program.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("velkar");
    const QString home = qEnvironmentVariable("VELKAR_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return ProgramPaths(QFileInfo(home).absoluteFilePath(), base);
    }
    const QString dir = program.absolutePath();
    if (QFileInfo(dir).isWritable())
        return ProgramPaths(dir, base);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return ProgramPaths(data, base);
}

} // namespace velkar

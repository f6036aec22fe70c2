#pragma once

// Where the program keeps its files. The settings file, the default data
// file, the help file and the logs are named after the program and lie in
// the program folder: the folder of the running program, or, when that folder
// is not writable (an installed program), the per-user application data
// folder. The environment variable VELKAR_HOME overrides both.

#include <QString>

namespace velkar {

class ProgramPaths {
public:
    // folder with or without a trailing separator; baseName without extension.
    ProgramPaths(const QString& folder, const QString& baseName);

    // Works out the folder for the running program as described above.
    static ProgramPaths detect();

    QString folder() const { return m_folder; } // with trailing separator
    QString programPath() const { return m_folder + m_baseName; }
    QString settingsFile() const { return m_folder + m_baseName + QStringLiteral(".INI"); }
    QString defaultDataFile() const { return m_folder + m_baseName + QStringLiteral(".KVX"); }
    // The help file is HTML, shown in the program's own help window.
    QString helpFile() const { return m_folder + m_baseName + QStringLiteral(".html"); }
    QString logFile(const QString& name) const { return m_folder + name; }

private:
    QString m_folder;
    QString m_baseName;
};

} // namespace velkar

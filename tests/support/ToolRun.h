#pragma once

// Runs an outside tool (an installer, a validator, the installed program)
// and keeps what it printed, standard output and error together.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velkar::test {

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

inline ToolRun
runTool(const QString& program, const QStringList& arguments, int timeoutMs,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
        const QString& folder = QString()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolRun result;
    result.finished = process.waitForFinished(timeoutMs);
    result.exitCode = process.exitCode();
    result.output = process.readAll();
    return result;
}

// The environment without a display: a program that opened a window there
// would fail instead of answering.
inline QProcessEnvironment environmentWithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

} // namespace velkar::test

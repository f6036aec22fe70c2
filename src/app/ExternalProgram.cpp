/*
 * Runs a user command on a file path, or hands the path to the desktop when the command is blank.
 */
#include "app/ExternalProgram.h"

#include "platform/PlatformServices.h"

#include <QProcess>
#include <QUrl>

namespace velkar {

void launchExternalProgram(ProcessLauncher& launcher, const QString& command, const QString& path) {
    if (command.trimmed().isEmpty()) {
        launcher.openWithDesktop(QUrl::fromLocalFile(path));
        return;
    }
    QStringList arguments = QProcess::splitCommand(command);
    // A command splitting into no words starts nothing.
    if (arguments.isEmpty())
        return;
    const QString program = arguments.takeFirst();
    arguments << path;
    launcher.startDetached(program, arguments);
}

} // namespace velkar

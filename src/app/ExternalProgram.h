#pragma once

// Starting the user's own picture viewer or data file editor on a file.

#include <QString>

namespace velkar {

class ProcessLauncher;

// Starts command on path. The command (a program, perhaps with arguments
// of its own) is split as a shell would split it, without a shell ever
// seeing it, and the path is added as one argument whatever it holds. An
// empty command opens the path with the desktop's default program. Whether
// the program starts is not checked.
void launchExternalProgram(ProcessLauncher& launcher, const QString& command, const QString& path);

} // namespace velkar

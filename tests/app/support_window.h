#pragma once

// A main window on the offscreen platform with scripted services, working in
// its own temporary program folder.

#include "app/MAIN.h"
#include "support/PlatformServiceDoubles.h"

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

namespace velkar::test {

struct WindowFixture {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    std::shared_ptr<RecordingProcessLauncher> processes =
        std::make_shared<RecordingProcessLauncher>();
    std::unique_ptr<TFMain> window;

    QString path(const QString& name) const { return dir.filePath(name); }
    ProgramPaths programPaths() const { return ProgramPaths(dir.path(), QStringLiteral("velkar")); }

    // Builds the window and runs its creation handler.
    TFMain& start(const QStringList& arguments = {});
    // Writes a file (creating folders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Writes a small BMP picture and returns its path.
    QString bmp(const QString& name, int width = 8, int height = 6) const;
    // Writes the program's settings file with the given destinations and
    // extra lines.
    void settings(const QStringList& names, const QStringList& folders,
                  const QByteArray& extra = QByteArray()) const;
    // Drags the paths onto the window and drops them, as the desktop does;
    // returns whether the window took the drop.
    bool drop(const QStringList& paths) const;
};

} // namespace velkar::test

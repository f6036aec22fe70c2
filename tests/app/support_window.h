#pragma once

// A main window on the offscreen platform with scripted services, working in
// its own temporary program folder, and the ways a test reaches into it: its
// widgets and commands by object name, its pieces by their type.

#include "app/MainWindow.h"
#include "support/PlatformServiceDoubles.h"

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

class QAction;
class QComboBox;
class QMenu;

namespace velkar {

class MainMenus;
class PictureArea;
class SortingConsole;
class NumberPalette;

namespace test {

struct WindowFixture {
    QTemporaryDir dir;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    std::shared_ptr<RecordingProcessLauncher> processes =
        std::make_shared<RecordingProcessLauncher>();
    std::unique_ptr<MainWindow> window;

    QString path(const QString& name) const { return dir.filePath(name); }
    ProgramPaths programPaths() const { return ProgramPaths(dir.path(), QStringLiteral("velkar")); }

    // Builds the window and starts it, and waits for a gather of the start's
    // arguments.
    MainWindow& start(const QStringList& arguments = {});
    // Waits until no gather, load or run holds the command guard and no
    // names handed over wait to be gathered; false when one still does after
    // the wait.
    bool waitUntilIdle() const;
    // Writes a file (creating folders) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Writes a small BMP picture and returns its path.
    QString bmp(const QString& name, int width = 8, int height = 6) const;
    // What a start killed during a move of in/a.bmp and in/b.bmp to out/
    // leaves: b moved and done, a begun; the default data file still lists
    // both, and the run journal (of the given format version) says so.
    struct KilledMove {
        QString a, b, out;
    };
    KilledMove killedMove(int journalVersion) const;
    // Writes the program's settings file with the given destinations and
    // extra lines.
    void settings(const QStringList& names, const QStringList& folders,
                  const QByteArray& extra = QByteArray()) const;
    // Drags the paths onto the window and drops them, as the desktop does;
    // returns whether the window took the drop. A drop taken is waited for
    // until its gather has ended.
    bool drop(const QStringList& paths) const;
    // The same without the wait: the gather may still be under way. target:
    // the widget dropped on, the window when none is given.
    bool sendDrop(const QStringList& paths, QWidget* target = nullptr) const;

    // Widgets and commands of the started window; a missing one ends the
    // test program.
    QComboBox* destinationBox() const;
    QComboBox* fileBox() const;
    QWidget* topPanel() const;
    PictureArea* pictureArea() const;
    NumberPalette* palette() const;
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    // A top-level menu's own action: its title, enabled and visible state.
    QAction* menuAction(const QString& name) const;
    // Opens the menu as a click on its title does, which lets it bring its
    // items up to date, and closes it again.
    void openMenu(const QString& name) const;

    SortingConsole& console() const;
    MainMenus& menus() const;
};

} // namespace test
} // namespace velkar

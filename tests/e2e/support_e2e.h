#pragma once

// The real program on a private display. A Workspace gives the program its
// own program folder and runtime folder in a temporary directory, makes the
// fixtures and starts the programs; a Desktop adds an X server of its own and
// real key and mouse events through xdotool (WaylandDesktop, in
// support_wayland.h, a Wayland compositor). Everything they start is ended
// when they go, and dies with the test process should that crash first.

#include <QByteArray>
#include <QColor>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace velkar::e2e {

// Polls until the condition holds or the time is up; returns the last result.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// The whole content of a file, or an empty array when it cannot be read.
QByteArray readFile(const QString& path);

// Text lines ended by CR LF, the line end of every text file the program writes.
QByteArray crlfLines(const QStringList& lines);

// A field of a data file or log line: enclosed in double quotes, inner quotes
// doubled.
QString quoted(const QString& text);

// Makes the child end when the test process ends, however that ends: for
// QProcess::setChildProcessModifier.
void dieWithParent();
// Asks the process to end, and kills it when it does not soon.
void stopProcess(QProcess& process);

class Workspace {
public:
    virtual ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    QString lastError() const { return m_error; }

    // The program folder (VELKAR_HOME) and a work folder for pictures,
    // destinations and data files.
    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    QString homeFile(const QString& name) const;
    QString work(const QString& relative = QString()) const;
    // The runtime folder (VELKAR_RUNTIME_DIR), where the single-instance
    // lock goes.
    QString runtimeFolder() const { return m_root.filePath(QStringLiteral("run")); }

    // Fixtures in the work folder (a relative name) or at an absolute path;
    // folders are made as needed. Each returns the file's absolute path.
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    QString writeJpeg(const QString& name, const QColor& color, int width = 64,
                      int height = 48) const;
    QString writeBmp(const QString& name, const QColor& color) const;
    QString makeFolder(const QString& name) const;
    // The program's settings file with the given destinations (folder paths
    // with their trailing separator) and further sections.
    void writeSettings(const QStringList& names, const QStringList& folders,
                       const QByteArray& extra = QByteArray()) const;

    // Starts the program with the arguments, and the environment variables
    // ("NAME=value") on top of its usual ones; it runs until the workspace
    // goes or it ends by itself.
    QProcess* startVelkar(const QStringList& arguments = {}, const QStringList& environment = {});
    // Starts another program on this display.
    QProcess* startProgram(const QString& program, const QStringList& arguments);
    // What a program started here wrote to its error output so far.
    QByteArray errorOutput(const QProcess* program) const;

protected:
    Workspace();
    // Makes the program, runtime and work folders; false when there is no
    // temporary folder.
    bool makeFolders();
    // What the programs on this display run with: the program and runtime
    // folders of this workspace and the display's own variables.
    virtual QProcessEnvironment programEnvironment() const = 0;
    QProcessEnvironment workspaceEnvironment() const;
    QString rootFile(const QString& name) const { return m_root.filePath(name); }
    bool fail(const QString& message);
    // Ends the programs; a display goes after them, since a program whose
    // display vanished under it would only report that.
    void stopPrograms();
    // Prints what the programs wrote to their error output.
    void printProgramOutput() const;

    QString m_error;

private:
    QProcess* launch(const QString& program, const QStringList& arguments,
                     const QStringList& environment);

    QTemporaryDir m_root;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

class Desktop : public Workspace {
public:
    Desktop();
    ~Desktop() override;

    // Starts the X server; false (with lastError()) when it does not come up.
    bool start();

    // The id of a visible window whose title matches the pattern, waiting
    // for it to appear; empty when none did in time.
    QString waitForWindow(const QString& titlePattern, int timeoutMs = 30000);
    // Visible windows whose title matches the pattern, now.
    QStringList findWindows(const QString& titlePattern);
    // The window's top-left corner and size on the screen.
    bool geometry(const QString& window, int& x, int& y, int& width, int& height);

    // Gives the window the keyboard focus (there is no window manager to do
    // it), then types the keys, one xdotool key name each ("b", "Return",
    // "ctrl+s", "alt+f").
    bool keys(const QString& window, const QStringList& keyNames);
    bool focus(const QString& window);
    // Types text as keystrokes into whatever has the focus.
    bool type(const QString& text);
    // Runs xdotool with the arguments; its standard output goes to out.
    bool xdotool(const QStringList& arguments, QByteArray* out = nullptr);

    // Writes the screen to a PNG file.
    bool screenshot(const QString& path);
    // After a failed test: prints what the programs wrote to their error
    // output and keeps a picture of the screen in the current folder.
    void reportFailure(const QString& tag);

protected:
    QProcessEnvironment programEnvironment() const override;

private:
    QString m_display;
    std::unique_ptr<QProcess> m_server;
};

} // namespace velkar::e2e

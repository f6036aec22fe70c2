#pragma once

// The real program on a private display. A Workspace gives the program its
// own program folder and runtime folder in a temporary directory, makes the
// fixtures and starts the programs; a Desktop adds a display server of its
// own with real key and pointer events, X11 or Wayland. Everything they start
// is ended when they go, and dies with the test process should that crash
// first.

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QProcess>
#include <QRect>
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
    // Starts another program on this display, with the environment
    // variables as startVelkar takes them.
    QProcess* startProgram(const QString& program, const QStringList& arguments,
                           const QStringList& environment = {});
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

// The desktop a test drives: a display server of its own with real key and
// pointer input, and screenshots. What differs between X11 and Wayland is in
// the two back ends, X11Desktop (support_x11.h) and WaylandDesktop
// (support_wayland.h); a test written against Desktop runs on either.
class Desktop : public Workspace {
public:
    ~Desktop() override;

    // Starts the display server and the back end's helpers; false (with
    // lastError()) when they do not come up.
    bool start();
    // "x11" or "wayland", for messages and the names of failure pictures.
    virtual QString backEnd() const = 0;
    // After a failed start(): whether the display server itself cannot run
    // on this machine (a test is skipped then), rather than a tool of the
    // test missing or the server failing.
    virtual bool displayUnavailable() const { return false; }

    // The id of a window whose title matches the pattern, waiting for it to
    // appear; empty when none did in time.
    QString waitForWindow(const QString& titlePattern, int timeoutMs = 30000);
    // Windows whose title matches the pattern, now.
    virtual QStringList findWindows(const QString& titlePattern) = 0;
    // The window's place and size on the screen; empty when it is unknown.
    virtual QRect windowRect(const QString& window) = 0;

    // Gives the window the keyboard focus, then types the keys, one name
    // each in xdotool's style ("b", "Return", "ctrl+s", "alt+f"), as a person
    // types: each a press and a release, in order.
    bool keys(const QString& window, const QStringList& keyNames);
    virtual bool focus(const QString& window) = 0;
    // Types text as keystrokes into whatever has the focus.
    virtual bool type(const QString& text) = 0;
    // Moves the pointer to a point of the screen, and presses or releases
    // its left button there.
    virtual bool pointerTo(const QPoint& point) = 0;
    virtual bool pointerPress() = 0;
    virtual bool pointerRelease() = 0;

    // Drags with the pointer from the window of the drag source (the test's
    // stand-in for a file manager, e2e_dragsource, whose output the test
    // reads through source) onto the target window, in steps as a hand
    // moves, and lets go once the target has accepted. False (with
    // lastError()) when a step does not come; said gathers what the source
    // said.
    bool dragFromSource(QProcess& source, const QString& sourceWindow, const QString& target,
                        QByteArray& said);

    // Writes the screen to a PNG file.
    virtual bool screenshot(const QString& path) = 0;
    // The smallest rectangle inside area (on the screen) that holds every
    // pixel of the screen for which matches is true; empty when the screenshot
    // cannot be made or no such pixel is there. What the program shows is
    // waited for with it.
    QRect pixelsIn(const QRect& area, const std::function<bool(const QColor&)>& matches);
    // Waits until the window shows such a pixel; false when it did not in
    // time. A key that comes while the program gathers is refused, so a test
    // waits for the gathered picture before it types.
    bool waitForPixels(const QString& window, const std::function<bool(const QColor&)>& matches,
                       int timeoutMs = 30000);
    // After a failed test: prints what the programs and the display server
    // wrote to their error output and keeps a picture of the screen in the
    // current folder.
    void reportFailure(const QString& tag);

protected:
    Desktop() = default;

    // The back end's part of start(), once the workspace's folders exist.
    virtual bool startDisplay() = 0;
    // Whether the display is up, so that a picture of it can be taken.
    virtual bool displayRunning() const = 0;
    // The file (under the workspace) the display server writes its log to.
    virtual QString displayLogName() const = 0;
    // Presses the keys into the focused window.
    virtual bool pressKeys(const QStringList& keyNames) = 0;

    // Starts a program the desktop needs for the whole test (the display
    // server, a virtual keyboard); its error output goes to errorLog (a
    // file of the workspace) or nowhere when that is empty. These are ended
    // after the test's own programs, the last started first.
    QProcess* startService(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment,
                           const QString& errorLog = QString());
    // Runs a tool to its end; its standard output goes to out. False (with
    // lastError()) when it fails or does not end in time.
    bool runTool(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment, QByteArray* out = nullptr);
    // Ends the programs, then the services. A back end calls it first in its
    // destructor, while what the services use is still there.
    void stopAll();

private:
    std::vector<std::unique_ptr<QProcess>> m_services;
};

// The desktop the environment variable VELKAR_E2E_DESKTOP names: "wayland"
// or "x11", the default. A test written against Desktop runs on both.
std::unique_ptr<Desktop> makeDesktop();
// For a test's init(): makes that desktop and starts it. A display server
// that cannot run on this machine skips the test; any other failure fails it.
std::unique_ptr<Desktop> startDesktop();

} // namespace velkar::e2e

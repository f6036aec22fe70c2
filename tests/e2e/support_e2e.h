#pragma once

// The real program on a private X server: each Desktop starts its own Xvfb
// (on a display number the server picks itself, so that tests may run side
// by side), gives the program its own program folder and runtime folder in a
// temporary directory, and sends real key and mouse events with xdotool.
// Everything it starts is ended when it goes, and dies with the test process
// should that crash first.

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

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the X server; false (with lastError()) when it does not come up.
    bool start();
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

    // Starts the program with the arguments; it runs until the Desktop goes
    // or it ends by itself.
    QProcess* startVelkar(const QStringList& arguments = {});
    // Starts another X program on this display.
    QProcess* startProgram(const QString& program, const QStringList& arguments);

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

private:
    QProcessEnvironment programEnvironment() const;
    QProcess* launch(const QString& program, const QStringList& arguments);
    bool fail(const QString& message);

    QTemporaryDir m_root;
    QString m_display;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

} // namespace velkar::e2e

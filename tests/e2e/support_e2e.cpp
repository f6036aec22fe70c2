/*
 * Holds the end-to-end helpers and the parts of Workspace and Desktop that do not depend on the
 * display back end. A Workspace owns a temporary directory with home, run and work folders. It
 * writes fixtures into them and launches programs whose error output goes to programN.log in that
 * directory, numbered by start order, and errorOutput and printProgramOutput find each log again
 * by that number. Desktop keeps its long-lived services in a list of their own and builds window
 * waiting, typing, dragging and pixel search on the back end's virtual calls. Failures go to
 * m_error through fail(), which returns false so that a caller can return it directly.
 */
#include "support_e2e.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

#ifndef VELKAR_PROGRAM
#error "VELKAR_PROGRAM must name the built program"
#endif

namespace velkar::e2e {

namespace {

// Bounds both the wait for a process to start and the wait for a tool to finish.
constexpr int kCommandTimeoutMs = 20000;

} // namespace

// A child is killed when the test process dies, so that not even a crashed
// test leaves a display server or a program behind.
void dieWithParent() {
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

// On Unix terminate() sends SIGTERM, and kill() follows only after 5 s without an end, so one
// process can take up to about 10 s to stop.
void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Polls every 50 ms, so a 30000 ms timeout means about 600 calls, and the condition must bear
// being asked again. On expiry it is asked once more, so a condition that came true during the
// last sleep still counts.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(50);
    }
    return true;
}

// A missing, unreadable or empty file all give an empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The last line is ended too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives an empty
// array.
QByteArray crlfLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

// For example a"b becomes "a""b".
QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

Workspace::Workspace() = default;

Workspace::~Workspace() {
    stopPrograms();
}

void Workspace::stopPrograms() {
    for (auto& p : m_programs)
        stopProcess(*p);
}

bool Workspace::fail(const QString& message) {
    m_error = message;
    return false;
}

// m_root is invalid when the temporary directory could not be made, and then no folder is
// attempted.
bool Workspace::makeFolders() {
    if (!m_root.isValid())
        return fail(QStringLiteral("no temporary folder"));
    QDir().mkpath(home());
    const QString run = runtimeFolder();
    QDir().mkpath(run);
    // A runtime folder must be the user's alone.
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(work());
    return true;
}

QString Workspace::homeFile(const QString& name) const {
    return QDir(home()).filePath(name);
}

// With an empty relative name it returns the work folder itself, with no trailing separator.
QString Workspace::work(const QString& relative) const {
    const QString base = m_root.filePath(QStringLiteral("work"));
    return relative.isEmpty() ? base : QDir(base).filePath(relative);
}

// A relative name lands under the work folder. A failed open or a short write aborts the whole
// test process, so every returned path holds exactly these bytes.
QString Workspace::writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = QFileInfo(name).isAbsolute() ? name : work(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

QString Workspace::writeJpeg(const QString& name, const QColor& color, int width,
                             int height) const {
    const QString path = QFileInfo(name).isAbsolute() ? name : work(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // A band of another colour, so that the picture is not one flat block.
    for (int y = height / 3; y < 2 * height / 3; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, color.darker(200));
    if (!image.save(path, "JPG"))
        qFatal("cannot write the picture %s", qPrintable(path));
    return path;
}

QString Workspace::writeBmp(const QString& name, const QColor& color) const {
    const QString path = QFileInfo(name).isAbsolute() ? name : work(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path, "BMP"))
        qFatal("cannot write the picture %s", qPrintable(path));
    return path;
}

// The path is cleaned and ends in '/', the form writeSettings takes for folders: "out/../dest"
// becomes "<work>/dest/".
QString Workspace::makeFolder(const QString& name) const {
    const QString path = QFileInfo(name).isAbsolute() ? name : work(name);
    QDir().mkpath(path);
    return QDir::cleanPath(path) + QLatin1Char('/');
}

void Workspace::writeSettings(const QStringList& names, const QStringList& folders,
                              const QByteArray& extra) const {
    // Every item quoted: valid comma text whatever the names hold.
    QStringList n, f;
    for (const QString& s : names)
        n << quoted(s);
    for (const QString& s : folders)
        f << quoted(s);
    // extra follows the SendFolder line as it stands, so it must carry its own CRLF line ends.
    // Names {"A"} and folders {"/w/a/"} give SendName="A" and SendFolder="/w/a/".
    writeFile(homeFile(QStringLiteral("velkar.INI")),
              "[Folder]\r\nSendName=" + n.join(QLatin1Char(',')).toUtf8() +
                  "\r\nSendFolder=" + f.join(QLatin1Char(',')).toUtf8() + "\r\n" + extra);
}

QProcessEnvironment Workspace::workspaceEnvironment() const {
    // Starts from the test's own environment. XDG_RUNTIME_DIR and VELKAR_RUNTIME_DIR both point at
    // the same run folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKAR_HOME"), home());
    env.insert(QStringLiteral("VELKAR_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    // This turns off AddressSanitizer's leak report at exit.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Qt's own dialogs, whatever desktop the developer runs on.
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("XAUTHORITY"));
    // A token of the developer's own desktop would not be this display's.
    env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    return env;
}

// The working folder is the work folder, so relative arguments resolve there. A process that fails
// to start only draws a warning and is still kept and returned.
QProcess* Workspace::launch(const QString& program, const QStringList& arguments,
                            const QStringList& environment) {
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(dieWithParent);
    QProcessEnvironment env = programEnvironment();
    for (const QString& variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(work());
    // The number is taken before push_back, so the first program writes program1.log, the number
    // errorOutput derives from the index.
    const QString log = rootFile(QStringLiteral("program%1.log").arg(m_programs.size() + 1));
    process->setStandardErrorFile(log);
    process->start(program, arguments);
    if (!process->waitForStarted(kCommandTimeoutMs))
        qWarning("%s did not start: %s", qPrintable(program), qPrintable(process->errorString()));
    m_programs.push_back(std::move(process));
    return m_programs.back().get();
}

QProcess* Workspace::startVelkar(const QStringList& arguments, const QStringList& environment) {
    return launch(QStringLiteral(VELKAR_PROGRAM), arguments, environment);
}

QProcess* Workspace::startProgram(const QString& program, const QStringList& arguments,
                                  const QStringList& environment) {
    return launch(program, arguments, environment);
}

QByteArray Workspace::errorOutput(const QProcess* program) const {
    // Index i matches program(i+1).log, as launch numbered it. A process not started here gives an
    // empty array.
    for (size_t i = 0; i < m_programs.size(); ++i) {
        if (m_programs[i].get() == program)
            return readFile(rootFile(QStringLiteral("program%1.log").arg(i + 1)));
    }
    return QByteArray();
}

void Workspace::printProgramOutput() const {
    for (size_t i = 1; i <= m_programs.size(); ++i) {
        const QString log = rootFile(QStringLiteral("program%1.log").arg(i));
        qInfo("--- error output of program %d:\n%s", int(i), readFile(log).constData());
    }
}

// A back end has usually called stopAll already. Each process is then NotRunning, so stopProcess
// returns at once.
Desktop::~Desktop() {
    stopAll();
}

void Desktop::stopAll() {
    stopPrograms();
    // In reverse, so the display server, started first, ends last, after the helpers that use it.
    for (auto it = m_services.rbegin(); it != m_services.rend(); ++it)
        stopProcess(**it);
}

bool Desktop::start() {
    // startDisplay does not run when the folders could not be made.
    return makeFolders() && startDisplay();
}

QProcess* Desktop::startService(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment, const QString& errorLog) {
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(dieWithParent);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // The log name is taken relative to the workspace root.
    process->setStandardErrorFile(errorLog.isEmpty() ? QProcess::nullDevice() : rootFile(errorLog));
    process->start(program, arguments);
    if (!process->waitForStarted(kCommandTimeoutMs))
        fail(QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
    m_services.push_back(std::move(process));
    return m_services.back().get();
}

bool Desktop::runTool(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, QByteArray* out) {
    QProcess p;
    p.setChildProcessModifier(dieWithParent);
    p.setProcessEnvironment(environment);
    p.start(program, arguments);
    if (!p.waitForFinished(kCommandTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return fail(QStringLiteral("%1 %2 did not finish").arg(program, arguments.join(' ')));
    }
    // out is filled before the exit check, so it holds the output of a failed run as well. A crash
    // counts as a failure like a nonzero exit code.
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(QStringLiteral("%1 %2 failed: %3")
                        .arg(program, arguments.join(' '),
                             QString::fromLocal8Bit(p.readAllStandardError())));
    return true;
}

QString Desktop::waitForWindow(const QString& titlePattern, int timeoutMs) {
    QStringList found;
    waitUntil(
        [&] {
            found = findWindows(titlePattern);
            return !found.isEmpty();
        },
        timeoutMs);
    if (found.isEmpty()) {
        fail(QStringLiteral("no window titled %1 appeared").arg(titlePattern));
        return QString();
    }
    // An earlier failure is cleared, so lastError is empty after a success.
    m_error.clear();
    return found.constFirst();
}

bool Desktop::keys(const QString& window, const QStringList& keyNames) {
    // No keys are pressed when the focus cannot be given.
    return focus(window) && pressKeys(keyNames);
}

bool Desktop::dragFromSource(QProcess& source, const QString& sourceWindow, const QString& target,
                             QByteArray& said) {
    const QRect from = windowRect(sourceWindow);
    const QRect to = windowRect(target);
    if (from.isEmpty() || to.isEmpty())
        return fail(QStringLiteral("the windows of the drag are not on the screen"));
    // A point of the source that the target does not cover, where there is
    // one: on a Wayland desktop the program's window floats over the source,
    // which fills the screen. Whether the source has the pointer there is
    // checked below all the same.
    QPoint grab = from.center();
    // Corners are tried in order: top left, top right, bottom left, bottom right. If the target
    // covers all four, the grab stays at the centre.
    for (const QPoint& inset :
         {QPoint(20, 20), QPoint(-20, 20), QPoint(20, -20), QPoint(-20, -20)}) {
        const QPoint corner(inset.x() > 0 ? from.left() + inset.x() : from.right() + inset.x(),
                            inset.y() > 0 ? from.top() + inset.y() : from.bottom() + inset.y());
        if (!to.contains(corner)) {
            grab = corner;
            break;
        }
    }
    // QProcess reads the pipe only when asked to wait for it.
    const auto listen = [&] {
        source.waitForReadyRead(50);
        said += source.readAllStandardOutput();
    };
    const auto heard = [&](const char* line) {
        if (waitUntil([&] {
                listen();
                return said.contains(line);
            }))
            return true;
        return fail(QStringLiteral("the drag source did not say \"%1\"; it said: %2")
                        .arg(QLatin1String(line), QString::fromLocal8Bit(said)));
    };
    // A window can be on the screen a moment before it takes input, and a
    // press before then goes nowhere: the pointer goes over the source, a
    // pixel back and forth, until the source says that it has the pointer.
    int nudge = 0;
    // nudge alternates the x offset 0, 1, 0, 1, so each poll is a real motion. A failed pointerTo
    // only means polling again.
    const bool pointerIn = waitUntil([&] {
        if (!pointerTo(grab + QPoint(nudge++ % 2, 0)))
            return false;
        listen();
        return said.contains("pointer in");
    });
    if (!pointerIn)
        return fail(QStringLiteral("the drag source never had the pointer: ") + m_error);
    if (!pointerPress() || !heard("drag started"))
        return false;
    // In steps, as a hand moves: the drag follows the pointer's motion.
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // Point i is grab + (to.center() - grab) * i / 12: a distance of 1200 px moves 100 px each
        // step, and the last step lands exactly on the target's centre.
        if (!pointerTo(grab + (to.center() - grab) * i / steps))
            return false;
    }
    // The target answers each position; a small wiggle asks again until it
    // says it takes the drop.
    int wiggle = 0;
    const bool accepted = waitUntil([&] {
        listen();
        if (said.contains("action accept"))
            return true;
        // ++wiggle gives offsets 1, 0, 1, and so on, a real motion each time.
        pointerTo(to.center() + QPoint(++wiggle % 2, 0));
        return false;
    });
    // The button is released even after a refusal, so no later step starts with it held.
    if (!pointerRelease())
        return false;
    if (!accepted)
        return fail(QStringLiteral("the program did not accept the drag; the source said: ") +
                    QString::fromLocal8Bit(said));
    // The drag counts only once the source also reports that it ended accepted.
    return heard("drag ended accept");
}

QRect Desktop::pixelsIn(const QRect& area, const std::function<bool(const QColor&)>& matches) {
    // Every call overwrites the same screen.png in the workspace.
    const QString path = rootFile(QStringLiteral("screen.png"));
    QImage screen;
    if (!screenshot(path) || !screen.load(path))
        return QRect();
    QRect found;
    // Clipped to the screen, so an empty or off-screen window rectangle matches nothing.
    const QRect within = area.intersected(screen.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (matches(screen.pixelColor(x, y)))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

bool Desktop::waitForPixels(const QString& window,
                            const std::function<bool(const QColor&)>& matches, int timeoutMs) {
    // The window's rectangle is asked again on each poll, so a window that moves or appears late
    // is followed.
    if (waitUntil([&] { return !pixelsIn(windowRect(window), matches).isEmpty(); }, timeoutMs))
        return true;
    return fail(QStringLiteral("the window never showed the picture waited for"));
}

void Desktop::reportFailure(const QString& tag) {
    printProgramOutput();
    qInfo("--- %s display server log:\n%s", qPrintable(backEnd()),
          readFile(rootFile(displayLogName())).constData());
    // The logs are printed even when the display is down. A screenshot is attempted only while it
    // runs.
    if (!displayRunning())
        return;
    QString name = tag;
    // For example the tag "drop files/2" becomes e2e-failure-x11-drop_files_2.png.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString shot =
        QDir::current().filePath(QStringLiteral("e2e-failure-%1-%2.png").arg(backEnd(), name));
    if (screenshot(shot))
        qInfo("screen at the failure: %s", qPrintable(shot));
}

} // namespace velkar::e2e

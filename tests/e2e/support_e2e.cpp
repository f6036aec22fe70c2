#include "support_e2e.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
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

constexpr int kCommandTimeoutMs = 20000;

} // namespace

// A child is killed when the test process dies, so that not even a crashed
// test leaves a display server or a program behind.
void dieWithParent() {
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QThread::msleep(50);
    }
    return true;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray crlfLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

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

Desktop::Desktop() = default;

Desktop::~Desktop() {
    stopPrograms();
    if (m_server)
        stopProcess(*m_server);
}

bool Desktop::start() {
    if (!makeFolders())
        return false;

    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return fail(QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)"));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return fail(QStringLiteral("xdotool is not installed"));

    // With -displayfd the server takes the first free display number itself
    // and writes it to the given descriptor, here its standard output. With
    // -noreset it does not reset each time its last client leaves, as every
    // xdotool call does: a program connecting during a reset is turned away.
    m_server = std::make_unique<QProcess>();
    m_server->setChildProcessModifier(dieWithParent);
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(rootFile(QStringLiteral("xvfb.log")));
    m_server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                           QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server->waitForStarted(kCommandTimeoutMs))
        return fail(QStringLiteral("Xvfb did not start: ") + m_server->errorString());
    QByteArray number;
    const QDeadlineTimer deadline(kCommandTimeoutMs);
    while (!number.contains('\n') && !deadline.hasExpired() &&
           m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(200);
        number += m_server->readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty())
        return fail(QStringLiteral("Xvfb reported no display: ") +
                    QString::fromLocal8Bit(readFile(rootFile(QStringLiteral("xvfb.log")))));
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

QString Workspace::homeFile(const QString& name) const {
    return QDir(home()).filePath(name);
}

QString Workspace::work(const QString& relative) const {
    const QString base = m_root.filePath(QStringLiteral("work"));
    return relative.isEmpty() ? base : QDir(base).filePath(relative);
}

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
    writeFile(homeFile(QStringLiteral("velkar.INI")),
              "[Folder]\r\nSendName=" + n.join(QLatin1Char(',')).toUtf8() +
                  "\r\nSendFolder=" + f.join(QLatin1Char(',')).toUtf8() + "\r\n" + extra);
}

QProcessEnvironment Workspace::workspaceEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKAR_HOME"), home());
    env.insert(QStringLiteral("VELKAR_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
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

QProcessEnvironment Desktop::programEnvironment() const {
    QProcessEnvironment env = workspaceEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QProcess* Workspace::launch(const QString& program, const QStringList& arguments,
                            const QStringList& environment) {
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(dieWithParent);
    QProcessEnvironment env = programEnvironment();
    for (const QString& variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(work());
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

QProcess* Workspace::startProgram(const QString& program, const QStringList& arguments) {
    return launch(program, arguments, {});
}

QByteArray Workspace::errorOutput(const QProcess* program) const {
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

bool Desktop::xdotool(const QStringList& arguments, QByteArray* out) {
    QProcess p;
    p.setChildProcessModifier(dieWithParent);
    p.setProcessEnvironment(programEnvironment());
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(kCommandTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return fail(QStringLiteral("xdotool %1 did not finish").arg(arguments.join(' ')));
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return fail(
            QStringLiteral("xdotool %1 failed: %2")
                .arg(arguments.join(' '), QString::fromLocal8Bit(p.readAllStandardError())));
    return true;
}

QStringList Desktop::findWindows(const QString& titlePattern) {
    QByteArray out;
    // xdotool search ends with status 1 when it finds nothing.
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), titlePattern},
                 &out))
        return {};
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
    m_error.clear();
    return found.constFirst();
}

bool Desktop::geometry(const QString& window, int& x, int& y, int& width, int& height) {
    QByteArray out;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out))
        return false;
    const auto value = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        return re.match(QString::fromLatin1(out)).captured(1).toInt();
    };
    x = value("X");
    y = value("Y");
    width = value("WIDTH");
    height = value("HEIGHT");
    return width > 0 && height > 0;
}

bool Desktop::focus(const QString& window) {
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

bool Desktop::keys(const QString& window, const QStringList& keyNames) {
    if (!focus(window))
        return false;
    // One key at a time, each a separate press and release, as a person
    // types; the program handles them in the order they come.
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    return xdotool(args + keyNames);
}

bool Desktop::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool Desktop::screenshot(const QString& path) {
    QProcess p;
    p.setChildProcessModifier(dieWithParent);
    p.setProcessEnvironment(programEnvironment());
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return p.waitForFinished(kCommandTimeoutMs) && p.exitCode() == 0;
}

void Desktop::reportFailure(const QString& tag) {
    printProgramOutput();
    qInfo("--- X server log:\n%s", readFile(rootFile(QStringLiteral("xvfb.log"))).constData());
    if (m_display.isEmpty())
        return;
    QString name = tag;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString shot = QDir::current().filePath(QStringLiteral("e2e-failure-%1.png").arg(name));
    if (screenshot(shot))
        qInfo("screen at the failure: %s", qPrintable(shot));
}

} // namespace velkar::e2e

/*
 * Runs the program as a native client of a private, headless sway and drives it only through
 * command-line Wayland tools. startDisplay writes a config into a temporary folder and starts sway
 * there, as nobody through setpriv when run as root. It then waits for sway's two sockets to
 * appear, checks that sway answers, and keeps a wtype keyboard connected. Every later query and
 * action goes through run with toolEnvironment, which points each tool at those sockets by path.
 * Windows are read from swaymsg's JSON tree, keys and text go through wtype, and the pointer goes
 * through a helper process spoken to line by line.
 */
#include "support_wayland.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

#ifndef VELKAR_ACTIVATION_TOKEN_TOOL
#error "VELKAR_ACTIVATION_TOKEN_TOOL must name the built token tool"
#endif
#ifndef VELKAR_VIRTUAL_POINTER
#error "VELKAR_VIRTUAL_POINTER must name the built pointer tool"
#endif

namespace velkar::e2e {

namespace {

// The limit in milliseconds for waiting on the virtual keyboard and on each answer of the virtual
// pointer.
constexpr int kCommandTimeoutMs = 20000;
// How long sway has to create both of its sockets before the start counts as unavailable.
constexpr int kCompositorStartMs = 20000;

// A screen of the size the X11 tests use, and no X11 at all. VELKAR's
// window floats, as on a desktop that does not tile: it keeps the size it
// asks for, and the compositor chooses its place (the centre). Activation
// brings a window forward (sway's default only marks it urgent).
const char kConfig[] = "xwayland disable\n"
                       "output * resolution 1024x768 position 0 0\n"
                       "default_border none\n"
                       "default_floating_border none\n"
                       "focus_on_window_activation focus\n"
                       "for_window [app_id=\"org.velkar.Velkar\"] floating enable\n";

// Walks the get_tree JSON depth first, a node before its children and tiled children before
// floating ones. Floating children must be followed as well, or VELKAR's window, floating by the
// config, would never be found.
void collectWindows(const QJsonObject& node, QList<QJsonObject>& out) {
    // Only a client's window has a shell; containers and outputs have none.
    if (node.contains(QStringLiteral("shell")))
        out << node;
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray())
            collectWindows(child.toObject(), out);
    }
}

} // namespace

WaylandDesktop::~WaylandDesktop() {
    // The compositor's folder goes with this object: the services end first.
    stopAll();
}

// Sets the flag that displayUnavailable reports, then returns whatever fail returns for the
// message.
bool WaylandDesktop::unavailable(const QString& message) {
    m_compositorUnavailable = true;
    return fail(message);
}

bool WaylandDesktop::startDisplay() {
    if (!m_compositorFolder.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // Every tool is checked before anything is written or started, so a missing one fails at once.
    for (const char* tool : {"sway", "swaymsg", "wtype", "grim"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return fail(QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                            .arg(QLatin1String(tool)));
    }
    const QString folder = m_compositorFolder.path();
    const QString config = QDir(folder).filePath(QStringLiteral("config"));
    QFile configFile(config);
    // A negative write is the failure case; a short write is not checked.
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(kConfig) < 0)
        return fail(QStringLiteral("cannot write %1").arg(config));
    configFile.close();

    QString program = QStandardPaths::findExecutable(QStringLiteral("sway"));
    QStringList arguments{QStringLiteral("-c"), config};
    // Under root the prepends run in reverse, so the command becomes setpriv --reuid=U --regid=G
    // --clear-groups sway -c config.
    if (::geteuid() == 0) {
        // sway refuses to run as root: it runs as nobody, in a folder of
        // nobody's that root's programs reach all the same.
        const passwd* nobody = ::getpwnam("nobody");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (nobody == nullptr || setpriv.isEmpty())
            return unavailable(QStringLiteral("sway does not run as root, and there is no user "
                                              "nobody or no setpriv to run it as another"));
        // sway, running as nobody, must create its sockets in the folder and read the config, so
        // both change owner first.
        if (::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            ::chown(QFile::encodeName(config).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return fail(QStringLiteral("cannot give %1 to nobody").arg(folder));
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("--clear-groups"));
        arguments.prepend(QStringLiteral("--regid=%1").arg(nobody->pw_gid));
        arguments.prepend(QStringLiteral("--reuid=%1").arg(nobody->pw_uid));
        program = setpriv;
    }

    // Nothing of an outer session reaches sway, whether Wayland, X or another sway's IPC.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "SWAYSOCK", "I3SOCK"})
        env.remove(QLatin1String(variable));
    // XDG_RUNTIME_DIR is the temporary folder, so sway creates its sockets there, where the loop
    // below looks for them.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_HEADLESS_OUTPUTS"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    QProcess* compositor = startService(program, arguments, env, displayLogName());
    // A process that is not running right after the start means sway itself could not run here,
    // not that a test failed.
    if (compositor->state() != QProcess::Running)
        return unavailable(QStringLiteral("sway did not start: ") + compositor->errorString());

    // sway names its sockets itself; both are there once it listens.
    const QDeadlineTimer deadline(kCompositorStartMs);
    const QDir dir(folder);
    // waitForFinished(100) serves as a 100 ms pause that also returns early if sway exits. A name
    // such as wayland-1.lock is skipped, so wayland-1 becomes m_socket. On failure, sway's log
    // goes into the message.
    while (m_socket.isEmpty() || m_ipcSocket.isEmpty()) {
        if (compositor->state() != QProcess::Running || deadline.hasExpired()) {
            return unavailable(QStringLiteral("sway could not start on this machine:\n") +
                               QString::fromLocal8Bit(readFile(rootFile(displayLogName()))));
        }
        compositor->waitForFinished(100);
        // QDir::System is what lists sockets, which are neither files nor folders.
        for (const QString& name : dir.entryList(QDir::System)) {
            if (name.startsWith(QLatin1String("wayland-")) &&
                !name.endsWith(QLatin1String(".lock")))
                m_socket = dir.filePath(name);
            else if (name.startsWith(QLatin1String("sway-ipc.")))
                m_ipcSocket = dir.filePath(name);
        }
    }
    // The first IPC call; it shows that the socket found above really answers.
    if (!swaymsg({QStringLiteral("-t"), QStringLiteral("get_version")}))
        return unavailable(QStringLiteral("sway does not answer: ") + m_error);

    // A virtual keyboard that stays for the whole test: with none, the seat
    // has no keyboard, and a program would take its keyboard only when the
    // first typed key has come and gone.
    startService(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("3600000")},
                 toolEnvironment());
    // Polls the raw input list until it contains the quoted word keyboard, which is the sign that
    // the wtype started above is connected.
    const bool keyboard = waitUntil(
        [&] {
            QByteArray out;
            return swaymsg(
                       {QStringLiteral("-t"), QStringLiteral("get_inputs"), QStringLiteral("-r")},
                       &out) &&
                   out.contains("\"keyboard\"");
        },
        kCommandTimeoutMs);
    if (!keyboard)
        return fail(QStringLiteral("the virtual keyboard of wtype did not come"));
    return true;
}

// WAYLAND_DISPLAY holds a full path, which is how a program still running as root reaches the
// socket of a sway running as nobody.
QProcessEnvironment WaylandDesktop::programEnvironment() const {
    QProcessEnvironment env = workspaceEnvironment();
    // A Wayland session as a desktop starts one: the program decides
    // itself how to show its window.
    for (const char* variable :
         {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET", "SWAYSOCK", "I3SOCK"})
        env.remove(QLatin1String(variable));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    return env;
}

// SWAYSOCK lets swaymsg find the IPC socket. XDG_RUNTIME_DIR is the base class's runtime folder,
// not sway's, because the tools reach both sockets by full path.
QProcessEnvironment WaylandDesktop::toolEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_SOCKET"));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    env.insert(QStringLiteral("SWAYSOCK"), m_ipcSocket);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    return env;
}

// Every tool call goes through here with toolEnvironment; callers that pass out then read it as
// the tool's output.
bool WaylandDesktop::run(const QString& program, const QStringList& arguments, QByteArray* out) {
    return runTool(program, arguments, toolEnvironment(), out);
}

bool WaylandDesktop::swaymsg(const QStringList& arguments, QByteArray* out) {
    return run(QStringLiteral("swaymsg"), arguments, out);
}

// Each call asks sway again, so callers see the current tree. A failed swaymsg, or output that
// does not parse, gives an empty list.
QList<QJsonObject> WaylandDesktop::windows() {
    QByteArray out;
    QList<QJsonObject> found;
    if (swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree"), QStringLiteral("-r")}, &out))
        collectWindows(QJsonDocument::fromJson(out).object(), found);
    return found;
}

// The pattern is searched anywhere in the title, so only a pattern such as ^VELKAR$ pins it to the
// whole title. Ids are sway con_ids in decimal, the same form that window and focus take.
QStringList WaylandDesktop::findWindows(const QString& titlePattern) {
    const QRegularExpression title(titlePattern);
    QStringList ids;
    for (const QJsonObject& w : windows()) {
        if (title.match(w.value(QStringLiteral("name")).toString()).hasMatch())
            ids << QString::number(w.value(QStringLiteral("id")).toInteger());
    }
    return ids;
}

// An empty object means no window in the current tree has that id.
QJsonObject WaylandDesktop::window(const QString& id) {
    for (const QJsonObject& w : windows()) {
        if (QString::number(w.value(QStringLiteral("id")).toInteger()) == id)
            return w;
    }
    return QJsonObject();
}

// An unknown id, or a window with no rect, gives a zero rectangle.
QRect WaylandDesktop::windowRect(const QString& id) {
    const QJsonObject rect = window(id).value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                 rect.value(QStringLiteral("width")).toInt(),
                 rect.value(QStringLiteral("height")).toInt());
}

// When several windows report focused, the first in tree order wins.
QString WaylandDesktop::focusedWindow() {
    for (const QJsonObject& w : windows()) {
        if (w.value(QStringLiteral("focused")).toBool())
            return QString::number(w.value(QStringLiteral("id")).toInteger());
    }
    return QString();
}

// Uses sway's criteria syntax: the command applies to the container with that con_id.
bool WaylandDesktop::focus(const QString& window) {
    return swaymsg({QStringLiteral("[con_id=%1]").arg(window), QStringLiteral("focus")});
}

// Example: after the leading -s 100, ctrl+shift+Tab becomes -M ctrl -M shift -k Tab -m shift -m
// ctrl -s 60, with modifiers released in reverse. All the keys go in one wtype call, and super is
// renamed logo, the name wtype uses.
bool WaylandDesktop::pressKeys(const QStringList& keyNames) {
    // One key at a time, each a press and a release, with the modifiers
    // held around it, as a person types.
    QStringList args{QStringLiteral("-s"), QStringLiteral("100")};
    for (const QString& name : keyNames) {
        QStringList modifiers = name.split(QLatin1Char('+'));
        const QString key = modifiers.takeLast();
        for (QString& modifier : modifiers) {
            if (modifier == QLatin1String("super"))
                modifier = QStringLiteral("logo");
        }
        for (const QString& modifier : modifiers)
            args << QStringLiteral("-M") << modifier;
        args << QStringLiteral("-k") << key;
        for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
            args << QStringLiteral("-m") << *it;
        args << QStringLiteral("-s") << QStringLiteral("60");
    }
    return run(QStringLiteral("wtype"), args);
}

// A first pause of 100 ms, then 20 ms between characters.
bool WaylandDesktop::type(const QString& text) {
    return run(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("100"),
                                         QStringLiteral("-d"), QStringLiteral("20"), text});
}

// The helper prints ready once it starts and ok after each command. answer reads one line, polling
// in 50 ms waits up to kCommandTimeoutMs; any other line, or no line in time, fails with the
// helper's log.
bool WaylandDesktop::pointer(const QByteArray& command) {
    const auto answer = [&](const char* expected) {
        QByteArray line;
        const bool answered = waitUntil(
            [&] {
                if (!m_pointer->canReadLine())
                    m_pointer->waitForReadyRead(50);
                if (!m_pointer->canReadLine())
                    return false;
                line = m_pointer->readLine().trimmed();
                return true;
            },
            kCommandTimeoutMs);
        if (answered && line == expected)
            return true;
        return fail(QStringLiteral("the virtual pointer answered \"%1\" to %2: %3")
                        .arg(QString::fromLatin1(line), QString::fromLatin1(command),
                             QString::fromLocal8Bit(
                                 readFile(rootFile(QStringLiteral("virtualpointer.log"))))));
    };
    // Only the first call starts the helper, and it must say ready before its first command is
    // sent.
    if (!m_pointer) {
        m_pointer = startService(QStringLiteral(VELKAR_VIRTUAL_POINTER), {}, toolEnvironment(),
                                 QStringLiteral("virtualpointer.log"));
        if (!answer("ready"))
            return false;
    }
    // The newline ends the command, since the helper reads whole lines.
    m_pointer->write(command + '\n');
    return answer("ok");
}

bool WaylandDesktop::pointerTo(const QPoint& point) {
    // For example, the point (512, 384) becomes the command move 512 384.
    return pointer(QStringLiteral("move %1 %2").arg(point.x()).arg(point.y()).toLatin1());
}

bool WaylandDesktop::pointerPress() {
    return pointer("press");
}

bool WaylandDesktop::pointerRelease() {
    return pointer("release");
}

// The tool prints the token on its standard output; trimmed drops the line end. A failed run gives
// an empty string.
QString WaylandDesktop::activationToken(const QString& appId) {
    QByteArray out;
    if (!run(QStringLiteral(VELKAR_ACTIVATION_TOKEN_TOOL), {appId}, &out))
        return QString();
    return QString::fromLatin1(out).trimmed();
}

// grim with only a path captures the whole of sway's output into that file.
bool WaylandDesktop::screenshot(const QString& path) {
    return run(QStringLiteral("grim"), {path});
}

} // namespace velkar::e2e

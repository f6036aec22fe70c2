/*
 * Runs the program on a private Xvfb server with no window manager and drives it with xdotool.
 * startDisplay starts Xvfb and reads back the display number it picked, which sets m_display. From
 * then on programEnvironment gives both the program and every xdotool and import call that
 * DISPLAY. Window ids are xdotool's ids as text, passed unchanged to focus and windowRect.
 */
#include "support_x11.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace velkar::e2e {

namespace {

// How long Xvfb has to write its display number before the start fails.
constexpr int kServerStartMs = 20000;

} // namespace

// Stops the services started here, the Xvfb server among them.
X11Desktop::~X11Desktop() {
    stopAll();
}

bool X11Desktop::startDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return fail(QStringLiteral("Xvfb is not installed (scripts/install-deps.sh installs it)"));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return fail(QStringLiteral("xdotool is not installed"));

    // With -displayfd the server takes the first free display number itself
    // and writes it to the given descriptor, here its standard output. With
    // -noreset it does not reset each time its last client leaves, as every
    // xdotool call does: a program connecting during a reset is turned away.
    QProcess* server = startService(xvfb,
                                    {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                     QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp"), QStringLiteral("-noreset")},
                                    QProcessEnvironment::systemEnvironment(), displayLogName());
    if (server->state() != QProcess::Running)
        return false;
    QByteArray number;
    const QDeadlineTimer deadline(kServerStartMs);
    // Reads standard output until a full line has come, the server exits or the time is up. For
    // example, 99 followed by a newline becomes the display :99.
    while (!number.contains('\n') && !deadline.hasExpired() &&
           server->state() == QProcess::Running) {
        server->waitForReadyRead(200);
        number += server->readAllStandardOutput();
    }
    number = number.trimmed();
    if (number.isEmpty())
        return fail(QStringLiteral("Xvfb reported no display: ") +
                    QString::fromLocal8Bit(readFile(rootFile(displayLogName()))));
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

// WAYLAND_DISPLAY is removed and QT_QPA_PLATFORM forced to xcb, so Qt and xdotool use this X
// server even inside a Wayland session.
QProcessEnvironment X11Desktop::programEnvironment() const {
    QProcessEnvironment env = workspaceEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool X11Desktop::xdotool(const QStringList& arguments, QByteArray* out) {
    return runTool(QStringLiteral("xdotool"), arguments, programEnvironment(), out);
}

// Only mapped windows are searched; the ids come one per line, and empty lines are dropped.
QStringList X11Desktop::findWindows(const QString& titlePattern) {
    QByteArray out;
    // xdotool search ends with status 1 when it finds nothing.
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), titlePattern},
                 &out))
        return {};
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Parses the KEY=value lines of --shell output; for example, X=100 Y=50 WIDTH=640 HEIGHT=480 gives
// QRect(100, 50, 640, 480). A missing key reads as 0.
QRect X11Desktop::windowRect(const QString& window) {
    QByteArray out;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &out))
        return QRect();
    const auto value = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                    QRegularExpression::MultilineOption);
        return re.match(QString::fromLatin1(out)).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// --sync makes xdotool wait until the focus has really moved before the keys that follow are sent.
bool X11Desktop::focus(const QString& window) {
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

// All the key names go in one call, 60 ms apart; xdotool reads combinations such as ctrl+s itself.
bool X11Desktop::pressKeys(const QStringList& keyNames) {
    return xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
        keyNames);
}

bool X11Desktop::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool X11Desktop::pointerTo(const QPoint& point) {
    return xdotool(
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

bool X11Desktop::pointerPress() {
    return xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
}

bool X11Desktop::pointerRelease() {
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// import grabs the whole root window, so the screenshot shows the full screen and not one window.
bool X11Desktop::screenshot(const QString& path) {
    return runTool(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"), path}, programEnvironment());
}

} // namespace velkar::e2e

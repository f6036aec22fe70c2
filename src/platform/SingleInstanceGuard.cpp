#include "platform/SingleInstanceGuard.h"

#ifdef VELKAR_WAYLAND_ACTIVATION
#include "platform/WaylandActivation.h"
#endif

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velkar {

namespace {

// The one line a later start sends, and the answer it waits for.
constexpr char kActivateRequest[] = "VELKAR-ACTIVATE\n";
constexpr char kActivateAnswer[] = "OK\n";
constexpr qint64 kMaxRequestLength = 64;
// A later start with arguments sends this line with the size of what follows
// ("VELKAR-OPEN 123\n"), then the arguments in UTF-8, each ended by a NUL:
// a line break may be part of a file name, a NUL never is. (A QDataStream
// would trust the lengths it reads and allocate whatever a stranger claims.)
constexpr char kOpenRequest[] = "VELKAR-OPEN ";
// Room for tens of thousands of long paths, as a file manager's selection
// may hand over; a larger announcement is taken for garbage.
constexpr qint64 kMaxPayloadLength = 16 * 1024 * 1024;
// Set on a connection once its header announced a payload: its length.
constexpr char kPayloadLengthProperty[] = "velkarPayloadLength";
// A later start that was given an activation token sends it first, on a line
// of its own ("VELKAR-TOKEN abc123\n"), then its request as above.
constexpr char kTokenRequest[] = "VELKAR-TOKEN ";
// Compositors hand out tokens of a few dozen characters; this leaves room
// for any of them and keeps a stranger from filling the first instance.
constexpr qsizetype kMaxTokenLength = 256;
constexpr qint64 kMaxTokenLineLength = qint64(sizeof kTokenRequest) - 1 + kMaxTokenLength + 1;
// Set on a connection once its token line was read: the token.
constexpr char kTokenProperty[] = "velkarActivationToken";

// How long a later start tries to reach the first one before it ends anyway.
constexpr int kAskTimeoutMs = 2000;
// How long the first instance keeps a silent connection open.
constexpr int kServeTimeoutMs = 5000;
// A lock file whose holder cannot be read (cut short by a crash or a full
// disk) is taken over when it is older than this; a younger one may be a lock
// that another start is writing at this moment.
constexpr qint64 kUnreadableLockAgeMs = 5000;
// How long a start waits for such a young lock to name its holder; writing
// one takes a moment, so a lock still unreadable after this cannot be judged.
constexpr int kUnreadableLockWaitMs = 250;

// A token travels as one line: visible ASCII only, as every compositor makes
// them.
bool isUsableToken(QByteArrayView token) {
    if (token.isEmpty() || token.size() > kMaxTokenLength)
        return false;
    for (const char c : token) {
        if (c < '!' || c > '~')
            return false;
    }
    return true;
}

// Sends a request to the first instance; true when it was taken.
bool sendRequest(const QString& serverName, const QByteArray& request,
                 const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    // The first instance may have taken the lock a moment ago and not be
    // listening yet: try again until the deadline.
    for (;;) {
        socket.connectToServer(serverName);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        socket.abort();
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(request);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (!socket.canReadLine() && !deadline.hasExpired() &&
           socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
    const bool taken = socket.canReadLine() && socket.readLine() == kActivateAnswer;
    socket.abort();
    return taken;
}

QString userIdentity() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    QString user = qEnvironmentVariable("USERNAME");
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    return QString::fromLatin1(QUrl::toPercentEncoding(user));
#endif
}

bool lockHolderUnreadableAndOld(const QString& path) {
    QLockFile probe(path);
    qint64 pid = 0;
    QString host;
    QString app;
    if (probe.getLockInfo(&pid, &host, &app))
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QDateTime modified = info.lastModified();
    return modified.isValid() &&
           qAbs(modified.msecsTo(QDateTime::currentDateTime())) > kUnreadableLockAgeMs;
}

// True when the lock file names its holder. QLockFile has judged such a lock
// already: one whose holder is gone is stale and taken over.
bool lockHolderNamed(const QString& path) {
    QLockFile probe(path);
    qint64 pid = 0;
    QString host;
    QString app;
    return probe.getLockInfo(&pid, &host, &app);
}

// True when a live process holds the lock file: a holder keeps a native lock
// on it from before it writes its name until it ends.
bool lockHeldNatively(const QString& path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// Removes a lock file that names no holder, under the same guard lock that
// QLockFile uses for stale locks, so that two starts never both remove.
bool removeUnreadableLock(const QString& path) {
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    if (!lockHolderUnreadableAndOld(path))
        return false;
#ifdef Q_OS_UNIX
    // A live holder keeps a native lock on its file whatever the file says;
    // only a file nobody locks is left over.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
#else
    return QFile::remove(path);
#endif
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(QObject* owner) : QObject(owner) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    // The socket goes before the lock: once the lock is free, the next first
    // instance makes a socket of the same name, which must stay its own.
    m_server.reset();
    m_lock.reset();
}

QString SingleInstanceGuard::runtimeFolder() const {
    if (!m_runtimeDirectory.isEmpty())
        return m_runtimeDirectory;
    const QString fromEnvironment = qEnvironmentVariable("VELKAR_RUNTIME_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The runtime folder belongs to the user alone; the temporary folder may
    // be shared, which is why the user is part of every name as well.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder;
}

QString SingleInstanceGuard::lockStem() const {
    return QString::fromLatin1(QUrl::toPercentEncoding(m_uniqueName)) + QLatin1Char('-') +
           userIdentity();
}

QString SingleInstanceGuard::lockFilePath() const {
    return QDir(runtimeFolder()).filePath(lockStem() + QStringLiteral(".lock"));
}

QString SingleInstanceGuard::serverName() const {
#ifdef Q_OS_UNIX
    return QDir(runtimeFolder()).filePath(lockStem() + QStringLiteral(".sock"));
#else
    return QStringLiteral("velkar-") + lockStem();
#endif
}

bool SingleInstanceGuard::start() {
    if (m_lock != nullptr || m_uniqueName.isEmpty())
        return true;
    switch (takeLock()) {
    case LockResult::Taken:
        startServer();
        return true;
    case LockResult::Unavailable:
        return true; // the lock can be neither taken nor judged: run unguarded
    case LockResult::HeldByOther:
        break;
    }
    askFirstInstanceToActivate();
    return false;
}

SingleInstanceGuard::LockResult SingleInstanceGuard::takeLock() {
    QDir().mkpath(runtimeFolder());
    const QString path = lockFilePath();
    auto lock = std::make_unique<QLockFile>(path);
    // Never stale by age: the first instance may run for weeks. A lock whose
    // process is gone is still recognised as stale and taken over.
    lock->setStaleLockTime(0);
    const QDeadlineTimer wait(kUnreadableLockWaitMs);
    for (;;) {
        bool taken = lock->tryLock(0);
        if (!taken && lock->error() == QLockFile::LockFailedError && removeUnreadableLock(path))
            taken = lock->tryLock(0);
        if (taken) {
            m_lock = std::move(lock);
            return LockResult::Taken;
        }
        // Whenever this start cannot tell that another instance runs, it
        // runs itself, unguarded, and says why: ending without a window and
        // without a word would leave the user with no program at all.
        if (lock->error() == QLockFile::PermissionError) {
            m_unguardedReason = tr("%1 を作れません (アクセス権がありません)").arg(path);
            return LockResult::Unavailable;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            m_unguardedReason = tr("%1 を作れません").arg(path);
            return LockResult::Unavailable;
        }
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile())) {
            // A folder or a link: no lock file can ever be made there.
            m_unguardedReason = tr("%1 はロックファイルではありません").arg(path);
            return LockResult::Unavailable;
        }
        if (info.exists() && (lockHolderNamed(path) || lockHeldNatively(path)))
            return LockResult::HeldByOther;
        if (wait.hasExpired()) {
            m_unguardedReason = tr("%1 の持ち主がわかりません").arg(path);
            return LockResult::Unavailable;
        }
        // Being written this moment, or gone since: look again.
        QThread::msleep(20);
    }
}

void SingleInstanceGuard::startServer() {
    const QString name = serverName();
    // A socket left by a crashed first instance would block listening; the
    // lock we hold says it is nobody's now.
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return; // still guarded by the lock; later starts just cannot call us
    connect(server.get(), &QLocalServer::newConnection, this,
            &SingleInstanceGuard::serveConnection);
    m_server = std::move(server);
#ifdef VELKAR_WAYLAND_ACTIVATION
    // Made now, long before a later start can ask: the compositor's
    // activation global is bound once the event loop runs.
    if (onWayland()) {
        m_waylandActivation = new WaylandActivation;
        m_waylandActivation->setParent(this);
    }
#endif

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::focusWindowChanged, this,
                &SingleInstanceGuard::rememberActiveWindow);
        rememberActiveWindow(QGuiApplication::focusWindow());
    }
}

void SingleInstanceGuard::serveConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serveRequest(socket); });
        QTimer::singleShot(kServeTimeoutMs, socket, &QLocalSocket::abort);
        if (socket->bytesAvailable() > 0)
            serveRequest(socket);
    }
}

void SingleInstanceGuard::serveRequest(QLocalSocket* socket) {
    qint64 payloadLength = socket->property(kPayloadLengthProperty).toLongLong();
    while (payloadLength == 0) {
        const bool tokenLine = socket->peek(qint64(sizeof kTokenRequest) - 1) == kTokenRequest;
        const qint64 maxLength = tokenLine ? kMaxTokenLineLength : kMaxRequestLength;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxLength)
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(maxLength + 1);
        const QString token = socket->property(kTokenProperty).toString();
        if (tokenLine) {
            // One token, before the request.
            const QByteArrayView value =
                QByteArrayView(line).sliced(qsizetype(sizeof kTokenRequest) - 1).chopped(1);
            if (!line.endsWith('\n') || !token.isEmpty() || !isUsableToken(value)) {
                socket->abort();
                return;
            }
            socket->setProperty(kTokenProperty, QString::fromLatin1(value));
            continue;
        }
        if (line == QByteArray(kActivateRequest)) {
            answerRequest(socket, {}, token);
            return;
        }
        if (!line.startsWith(kOpenRequest) || !line.endsWith('\n')) {
            socket->abort();
            return;
        }
        bool ok = false;
        payloadLength = line.mid(qsizetype(sizeof kOpenRequest) - 1).trimmed().toLongLong(&ok);
        if (!ok || payloadLength <= 0 || payloadLength > kMaxPayloadLength) {
            socket->abort();
            return;
        }
        socket->setProperty(kPayloadLengthProperty, payloadLength);
    }
    if (socket->bytesAvailable() < payloadLength)
        return;
    QByteArray payload = socket->read(payloadLength);
    if (!payload.endsWith('\0')) {
        socket->abort();
        return;
    }
    payload.chop(1);
    QStringList arguments;
    for (const QByteArray& argument : payload.split('\0')) {
        if (argument.isEmpty()) {
            socket->abort();
            return;
        }
        arguments << QString::fromUtf8(argument);
    }
    answerRequest(socket, arguments, socket->property(kTokenProperty).toString());
}

void SingleInstanceGuard::answerRequest(QLocalSocket* socket, const QStringList& arguments,
                                        const QString& token) {
    if (arguments.isEmpty())
        activateFirstInstance(token);
    socket->write(kActivateAnswer);
    socket->flush();
    socket->disconnectFromServer();
    if (arguments.isEmpty())
        return;
    // The later start may end as soon as its request is taken; what the
    // arguments start here can take a while and let events run, so it runs
    // outside the socket's signal, once the socket may be gone.
    QTimer::singleShot(0, this, [this, arguments, token] {
        emit argumentsHandedOver(arguments);
        activateFirstInstance(token);
    });
}

void SingleInstanceGuard::askFirstInstanceToActivate() const {
    QByteArray request;
    if (m_argumentsToHandOver.isEmpty()) {
        request = kActivateRequest;
    } else {
        QByteArray payload;
        for (const QString& argument : m_argumentsToHandOver) {
            // An empty argument names nothing, and a NUL cannot be in a name.
            if (!argument.isEmpty() && !argument.contains(QChar(0)))
                payload += argument.toUtf8() + '\0';
        }
        request = payload.isEmpty()
                      ? QByteArray(kActivateRequest)
                      : kOpenRequest + QByteArray::number(payload.size()) + '\n' + payload;
    }
    const QDeadlineTimer deadline(kAskTimeoutMs);
    const QByteArray token = m_activationToken.toLatin1();
    if (isUsableToken(token) && QString::fromLatin1(token) == m_activationToken) {
        if (sendRequest(serverName(), kTokenRequest + token + '\n' + request, deadline) ||
            deadline.hasExpired())
            return;
        // A first instance of an earlier version, still running after an
        // update, knows no token and hangs up on it at once: it still takes
        // the names.
    }
    sendRequest(serverName(), request, deadline);
}

void SingleInstanceGuard::rememberActiveWindow(QWindow* window) {
    if (window == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->windowHandle() == window) {
            m_lastActive = widget;
            return;
        }
    }
}

QWidget* SingleInstanceGuard::windowToActivate() const {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (m_lastActive != nullptr && m_lastActive->isVisible())
        return m_lastActive.data();
    for (QObject* o = parent(); o != nullptr; o = o->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(o))
            return widget->window()->isVisible() ? widget->window() : nullptr;
    }
    return nullptr;
}

bool SingleInstanceGuard::onWayland() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// On X11 and elsewhere a program may activate its own window, token or not.
// On Wayland only the handed-over token can bring the window forward, and
// only through xdg-activation, which WaylandActivation speaks. Qt's own
// activateWindow() is left out there: in Qt 6.4 it presents nothing but a
// token it finds in XDG_ACTIVATION_TOKEN (one left from this program's own
// start, say, meant for its first window), spends it and removes it from
// the environment, while other threads may read the environment (libjpeg
// calls getenv() as it starts a decode). Without that it does nothing for
// a window of a program that has no focus; with the focus, the window to
// activate is the active one already. The compositor sends the activated
// state in answer to the token, and Qt's idea of the active window follows.
void SingleInstanceGuard::activate(QWidget* window, const QString& token) {
    if (!onWayland()) {
        window->activateWindow();
        return;
    }
#ifdef VELKAR_WAYLAND_ACTIVATION
    if (m_waylandActivation != nullptr)
        m_waylandActivation->activate(token, window->windowHandle());
#else
    Q_UNUSED(token);
#endif
}

void SingleInstanceGuard::presentStartToken(QWidget* window) {
#ifdef VELKAR_WAYLAND_ACTIVATION
    if (m_waylandActivation == nullptr || m_activationToken.isEmpty())
        return;
    // The global is bound once the event loop runs: presented now when it
    // is, else as soon as it is.
    auto present = [this, target = QPointer<QWidget>(window), token = m_activationToken] {
        if (target != nullptr)
            m_waylandActivation->activate(token, target->windowHandle());
    };
    if (m_waylandActivation->isActive())
        present();
    else
        connect(m_waylandActivation, &QWaylandClientExtension::activeChanged, this, present,
                Qt::SingleShotConnection);
#else
    Q_UNUSED(window);
#endif
}

void SingleInstanceGuard::activateFirstInstance(const QString& activationToken) {
    QWidget* window = windowToActivate();
    if (window != nullptr) {
        if (window->isMinimized())
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) |
                                   Qt::WindowActive);
        window->raise();
        activate(window, activationToken);
    }
    emit firstInstanceActivated(window, activationToken);
}

} // namespace velkar

#pragma once

// SingleInstanceGuard: keeps a program from running twice for one user.
//
// The first process to call start() takes a lock file named after
// uniqueName and the user, and listens on a local socket of the same name. A
// later start finds the lock taken, asks the running process over the socket
// to bring its last active window (or its open modal dialog) to the front,
// and ends quietly. Arguments set with setArgumentsToHandOver go along with the
// request: the running process receives them (argumentsHandedOver) before
// it comes forward. So does the activation token the later start was given
// (setActivationToken): on Wayland a window may take the focus only with a
// token from the compositor, and the one a launcher gave to the later start
// is what lets the running window come forward. A lock left behind by a process that died is taken
// over, so a crash never blocks the next start; a lock that can be neither
// taken nor judged lets the program run without the guard rather than not
// at all.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWindow;

namespace velkar {

class WaylandActivation;

class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    // owner: the window brought forward when no other window was active
    // last.
    explicit SingleInstanceGuard(QObject* owner = nullptr);
    ~SingleInstanceGuard() override;

    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Identifies the program; an empty name guards nothing.
    QString uniqueName() const { return m_uniqueName; }
    void setUniqueName(const QString& value) { m_uniqueName = value; }

    // The folder of the lock file and the socket. Empty (the default) means
    // the folder named by the environment variable VELKAR_RUNTIME_DIR when
    // set, else the user's runtime folder (or temporary folder).
    void setRuntimeDirectory(const QString& value) { m_runtimeDirectory = value; }

    // What a duplicate start hands to the running process with its request,
    // as the running one shall understand them (absolute paths, say).
    void setArgumentsToHandOver(const QStringList& arguments) { m_argumentsToHandOver = arguments; }

    // The xdg-activation token this start was given (XDG_ACTIVATION_TOKEN),
    // which a duplicate start hands over with its request. A token that is
    // empty, longer than 256 characters or holds anything but visible ASCII
    // is not sent.
    void setActivationToken(const QString& token) { m_activationToken = token; }

    QString lockFilePath() const;
    QString serverName() const;

    // The check, made once the properties are set and before the main
    // window's content is created. Returns true when this process is the
    // first and goes on (the lock is held until the guard is destroyed);
    // false when another instance runs, has been asked to come forward and
    // this process must end now, quietly and with status 0. A lock that can be neither taken nor
    // judged (something else stands at its path, it cannot be made there, or it names no holder
    // while nobody holds it) leaves the program unguarded: true, and unguardedReason() tells why.
    bool start();

    // True once start() has taken the lock.
    bool isFirstInstance() const { return m_lock != nullptr; }
    // Why start() let this process run without the guard, for the user;
    // empty when it took the lock or sent the process away.
    QString unguardedReason() const { return m_unguardedReason; }

    // In the first instance: presents the token this start was given for its
    // first window, once the window is shown and the compositor's activation
    // is at hand, so that the launcher's leave to take the focus reaches it.
    // Does nothing off Wayland or without a token.
    void presentStartToken(QWidget* window);

public slots:
    // In the first instance: brings the open modal dialog, or else the window
    // that was active last, to the front. Run when a later start asks, with
    // the activation token it handed over (empty when it had none).
    void activateFirstInstance(const QString& activationToken = QString());

signals:
    // In the first instance: the arguments a later start handed over, in
    // its order, emitted before the instance is brought forward.
    void argumentsHandedOver(const QStringList& arguments);
    // In the first instance, after a later start asked it to come forward:
    // the window brought to the front (nullptr when there was none) and the
    // activation token it was brought forward with.
    void firstInstanceActivated(QWidget* window, const QString& activationToken);

private:
    QString runtimeFolder() const;
    QString lockStem() const;
    enum class LockResult { Taken, HeldByOther, Unavailable };
    LockResult takeLock();
    void startServer();
    void serveConnection();
    void serveRequest(QLocalSocket* socket);
    void answerRequest(QLocalSocket* socket, const QStringList& arguments, const QString& token);
    void askFirstInstanceToActivate() const;
    void rememberActiveWindow(QWindow* window);
    QWidget* windowToActivate() const;
    static bool onWayland();
    void activate(QWidget* window, const QString& token);

    QString m_uniqueName;
    QString m_runtimeDirectory;
    QStringList m_argumentsToHandOver;
    QString m_activationToken;

    std::unique_ptr<QLockFile> m_lock;      // held while this is the first instance
    std::unique_ptr<QLocalServer> m_server; // listens for later starts
    QPointer<QWidget> m_lastActive;         // the window that was active last
    QString m_unguardedReason;              // see unguardedReason()
    // Presents tokens to the compositor: a child of this guard, made only on
    // Wayland in the first instance (and only where the build speaks the protocol).
    WaylandActivation* m_waylandActivation = nullptr;
};

} // namespace velkar

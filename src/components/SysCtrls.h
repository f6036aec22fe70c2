#pragma once

// TSingleInstance: keeps a program from running twice for one user.
//
// The first process to call Loaded() takes a lock file named after
// UniqueName and the user, and listens on a local socket of the same name. A
// later start finds the lock taken, asks the running process over the socket
// to bring its last active window (or its open modal dialog) to the front,
// and ends. A lock left behind by a process that died is taken over, so a
// crash never blocks the next start.

#include "util/Errors.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWindow;

namespace velkar {

enum TDupInstAction : quint8 {
    diActivateFirst = 0, // bring the first instance forward, then end
    diException = 1,     // raise EMultiAppInstance
    diTerminate = 2,     // end quietly
};

// A second guard in one process.
class EMultiSingleInstance : public Error {
public:
    EMultiSingleInstance();
};

// A duplicate start under diException; the text is the guard's ErrorMessage.
class EMultiAppInstance : public Error {
public:
    using Error::Error;
};

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    // Throws EMultiSingleInstance when another guard is alive in this process.
    explicit TSingleInstance(QObject* owner = nullptr);
    ~TSingleInstance() override;

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    TDupInstAction DupInstAction() const { return FDupInstAction; }
    void SetDupInstAction(TDupInstAction value) { FDupInstAction = value; }

    QString ErrorMessage() const { return FErrorMessage; }
    void SetErrorMessage(const QString& value) { FErrorMessage = value; }

    // Identifies the program; an empty name guards nothing.
    QString UniqueName() const { return FUniqueName; }
    void SetUniqueName(const QString& value) { FUniqueName = value; }

    // Called in a duplicate start, once, before its action.
    const TNotifyEvent& OnDuplicate() const { return FOnDuplicate; }
    void SetOnDuplicate(TNotifyEvent handler) { FOnDuplicate = std::move(handler); }

    // The folder of the lock file and the socket. Empty (the default) means
    // the folder named by the environment variable VELKAR_RUNTIME_DIR when
    // set, else the user's runtime folder (or temporary folder).
    QString RuntimeDirectory() const { return FRuntimeDirectory; }
    void SetRuntimeDirectory(const QString& value) { FRuntimeDirectory = value; }

    QString LockFilePath() const;
    QString ServerName() const;

    // The check, made once the properties are set and before the main
    // window's content is created. Returns true when this process is the
    // first and goes on (the lock is held until the guard is destroyed);
    // false when another instance runs and this process must end now,
    // quietly and with status 0. Under diException it throws
    // EMultiAppInstance instead. A lock that cannot be made at all leaves the
    // program unguarded: true.
    bool Loaded();

    // True once Loaded() has taken the lock.
    bool IsFirstInstance() const { return FLock != nullptr; }

    // Number of guards alive in this process.
    static int InstanceCount();

public slots:
    // In the first instance: brings the open modal dialog, or else the window
    // that was active last, to the front. Run when a later start asks.
    void ActivateFirstInstance();

signals:
    // In the first instance, after a later start asked it to come forward:
    // the window brought to the front (nullptr when there was none).
    void FirstInstanceActivated(QWidget* window);

private:
    QString RuntimeFolder() const;
    QString FileStem() const;
    enum class LockResult { Taken, HeldByOther, Unavailable };
    LockResult TakeLock();
    void StartServer();
    void ServeConnection();
    void ServeRequest(QLocalSocket* socket);
    void AskFirstInstanceToActivate() const;
    void RememberActiveWindow(QWindow* window);
    QWidget* WindowToActivate() const;

    TDupInstAction FDupInstAction = diActivateFirst;
    QString FErrorMessage;
    QString FUniqueName;
    TNotifyEvent FOnDuplicate;
    QString FRuntimeDirectory;

    std::unique_ptr<QLockFile> FLock;      // held while this is the first instance
    std::unique_ptr<QLocalServer> FServer; // listens for later starts
    QPointer<QWidget> FLastActive;         // the window that was active last
};

} // namespace velkar

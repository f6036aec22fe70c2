#pragma once

// The file operations that move and copy build on. The one rule they keep
// above all: an existing file is never replaced, not even one that appears
// at the target between the caller's check and the operation itself, and a
// failure never leaves half a file behind or loses the source.
//
// SystemFileOps is the real layer. On POSIX systems it refuses to replace
// by giving the file its new name with link() and then dropping the old
// one; on Linux it tries renameat2 with RENAME_NOREPLACE, mkostemp and
// copy_file_range first, unless the build leaves them out
// (VELKAR_PORTABLE_FILE_OPS). On Windows it moves with MoveFileEx without
// the replace flag. Its hook lets tests play a rival that creates the
// target at the last moment, or make any step fail with an error code (a
// full disk, a read-only folder, a file system without RENAME_NOREPLACE or
// hard links, a move to another file system).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

#ifndef Q_OS_WIN
struct stat;
#endif

namespace velkar {

// The outcome of one operation: an errno value, 0 on success.
class FileResult {
public:
    FileResult() = default;
    explicit FileResult(int error) : m_error(error) {}
    bool ok() const { return m_error == 0; }
    int error() const { return m_error; }
    QString message() const; // the system's text for the error, empty on success

private:
    int m_error = 0;
};

// Which file a name leads to: the same pair means the same file, whatever
// its name. A rename keeps it; a copy is a new file with a pair of its own.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path itself (a link is not followed);
// nullopt when there is none, or where the system gives no identity.
std::optional<FileIdentity> fileIdentity(const QString& path);

class FileOps {
public:
    virtual ~FileOps() = default;

    // Whether any directory entry exists at path: a file, a folder, or a
    // symbolic link (even a dangling one, which a rename would replace).
    virtual bool exists(const QString& path) const = 0;
    // Moves from to to. Fails with EEXIST when anything exists at to,
    // whenever it appeared. Across file systems the file is copied, made
    // durable, and only then is the source removed; on any failure the
    // source stays and nothing is left at to.
    virtual FileResult moveNoReplace(const QString& from, const QString& to) = 0;
    // Copies the content, permissions and modification time of from to a
    // new file to. Fails with EEXIST when anything exists at to; on any
    // failure nothing is left at to.
    virtual FileResult copyNoReplace(const QString& from, const QString& to) = 0;
    // Removes a file (not a folder).
    virtual FileResult remove(const QString& path) = 0;
    // Flushes to disk what copies left to the system to write, all
    // together: the files (regular files; a link is not followed) and the
    // entries of the folders that hold them. A run of many copies makes
    // them durable at its end, where a flush after every copy would wait for
    // the disk once per file. Tells the files and folders that could not be
    // flushed, each with its error; none when all are on the disk.
    using SyncFailures = QList<std::pair<QString, FileResult>>;
    virtual SyncFailures syncTogether(const QStringList& files, const QStringList& folders) = 0;

    // Told, as a copy goes on, how many bytes of the file it has written;
    // called on the thread that copies.
    using CopyProgress = std::function<void(qint64 bytesWritten)>;
    void setCopyProgress(CopyProgress progress) { m_copyProgress = std::move(progress); }

    // Told the identity of the file a copy (or a move across file systems)
    // has written, right before that file takes the target's name: a caller
    // that records it can later tell its own file at the target from one
    // that was there before. A non-zero result (an errno value) cancels the
    // operation, with nothing left at the target.
    using TargetMaking = std::function<int(const FileIdentity& made)>;
    void setTargetMaking(TargetMaking making) { m_targetMaking = std::move(making); }

    // The token of the run that makes the copies: it goes into the name of
    // each temporary file (see temporaryCopyPrefix()), so that the run's
    // recovery knows its own temporaries from anyone else's files.
    void setTemporaryToken(QString token) { m_temporaryToken = std::move(token); }
    const QString& temporaryToken() const { return m_temporaryToken; }

protected:
    void reportCopied(qint64 bytesWritten) const {
        if (m_copyProgress)
            m_copyProgress(bytesWritten);
    }
    int reportTargetMaking(const FileIdentity& made) const {
        return m_targetMaking ? m_targetMaking(made) : 0;
    }

private:
    CopyProgress m_copyProgress;
    TargetMaking m_targetMaking;
    QString m_temporaryToken;
};

// Copies are written under a hidden temporary name in the target folder and
// renamed into place when complete. The name carries the token of the run
// that made it: one left behind by a killed run is removed by that run's
// recovery, and only one whose name carries the token its journal holds,
// never a file that merely looks like a temporary.
QString temporaryCopyPrefix(const QString& token); // ".velkar-copy-<token>-" (no token: no dash)
// prefix and six characters
bool isTemporaryCopyName(const QString& fileName, const QString& token);
// A new run's token: eight bytes of the system's random source, in hex.
QString newRunToken();

// The steps at which SystemFileOps asks its hook before it acts.
enum class FileStep {
    Rename,       // the no-replace rename of a move (target: the move's target), asked
                  // before the rename as a whole, however the system does it
    Link,         // giving the file its new name with a hard link, where the system
                  // has no rename that refuses to replace, or the file system lacks it
    Unlink,       // dropping the old name once Link has made the new one
    CreateCopy,   // creating the file a copy writes: a temporary file beside the
                  // target, or the target itself where no rename can refuse to replace
    Write,        // each chunk a copy writes
    Sync,         // flushing a copy to disk: before a move removes its source; and
                  // each file syncTogether() flushes (path: the file)
    Commit,       // the no-replace rename of a finished copy to its target, asked
                  // before the rename as a whole, as Rename is
    SyncFolder,   // flushing the folder entry of that copy, before a move removes its
                  // source; and each folder syncTogether() flushes (path: the folder)
    RemoveSource, // removing the source of a move across file systems
};

class SystemFileOps : public FileOps {
public:
    // Called right before a step runs, with the path the step is about
    // (the final target of the operation, or the source for RemoveSource).
    // A non-zero result makes the step fail with that errno without running
    // it. The hook may also change the file system itself, e.g. create a
    // file at the target to play a rival that gets there first.
    using Hook = std::function<int(FileStep step, const QString& path)>;

    SystemFileOps() = default;
    explicit SystemFileOps(Hook hook) : m_hook(std::move(hook)) {}
    void setHook(Hook hook) { m_hook = std::move(hook); }

    // Whether this build tries the Linux-only calls first (renameat2,
    // mkostemp, copy_file_range). Without them a move within one file
    // system is a hard link and an unlink: a crash between the two leaves
    // the file whole under both names.
    static bool usesLinuxCalls();

    bool exists(const QString& path) const override;
    FileResult moveNoReplace(const QString& from, const QString& to) override;
    FileResult copyNoReplace(const QString& from, const QString& to) override;
    FileResult remove(const QString& path) override;
    SyncFailures syncTogether(const QStringList& files, const QStringList& folders) override;

private:
    int ask(FileStep step, const QString& path) const;
    // A copy made durable, and only then the source removed: the same on
    // every system but for the last step, the system's own unlink.
    int moveAcrossFileSystems(const QString& from, const QString& to);
    static int unlinkFile(const QString& path);
    // Removes a copy this layer made, which may have its source's read-only
    // attribute already.
    static void removeOwnCopy(const QString& path);
#ifdef Q_OS_WIN
    // Copies through a temporary file in the target folder that is moved
    // into place without replacing; with durable set, flushed to disk first.
    int copyFile(const QString& from, const QString& to, bool durable);
    int copyContent(Qt::HANDLE in, Qt::HANDLE out, const QString& target);
#else
    // rename(2) that refuses to replace: renameat2 with RENAME_NOREPLACE
    // where the build and the file system have it, otherwise link+unlink.
    // ENOTSUP when the file system supports neither (the caller then
    // copies).
    int renameNoReplace(const char* from, const char* to, FileStep step, const QString& target);
    // Copies through a temporary file in the target folder that is renamed
    // into place without replacing, so that the target name only ever shows
    // a complete file. With durable set, data and folder entry are flushed
    // to disk before returning.
    int copyFile(const QString& from, const QString& to, bool durable);
    int copyDirect(int in, const struct stat& st, const QByteArray& to, const QString& target,
                   bool durable);
    int copyContent(int in, int out, const QString& target);
    // Tells the identity of the open file fd to the target-making callback.
    int reportMade(int fd) const;
#endif

    Hook m_hook;
};

} // namespace velkar

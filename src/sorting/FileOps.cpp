#include "sorting/FileOps.h"

#include "util/TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringEncoder>

#include <cerrno>
#include <system_error>

#ifndef Q_OS_WIN
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#endif

// The Linux-only calls: renameat2 with RENAME_NOREPLACE (glibc 2.28),
// mkostemp and copy_file_range. Each has a POSIX stand-in below that keeps
// the same guarantees; these only save system calls or copying through
// user space.
#if defined(Q_OS_LINUX) && !defined(VELKAR_PORTABLE_FILE_OPS) && defined(__GLIBC__) &&             \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
#define VELKAR_LINUX_FILE_CALLS 1
#else
#define VELKAR_LINUX_FILE_CALLS 0
#endif

namespace velkar {

QString FileResult::message() const {
    if (m_error == 0)
        return QString();
#ifdef Q_OS_WIN
    // qt_error_string() reads Windows error codes there, not errno values.
    return QString::fromLocal8Bit(std::generic_category().message(m_error));
#else
    return qt_error_string(m_error);
#endif
}

QString temporaryCopyPrefix(const QString& token) {
    return token.isEmpty() ? QStringLiteral(".velkar-copy-")
                           : QStringLiteral(".velkar-copy-") + token + QLatin1Char('-');
}

bool isTemporaryCopyName(const QString& fileName, const QString& token) {
    const QString prefix = temporaryCopyPrefix(token);
    return fileName.size() == prefix.size() + 6 && fileName.startsWith(prefix);
}

QString newRunToken() {
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

#ifndef Q_OS_WIN
std::optional<FileIdentity> fileIdentity(const QString& path) {
    struct stat st;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}
#endif

bool SystemFileOps::usesLinuxCalls() {
    return VELKAR_LINUX_FILE_CALLS;
}

int SystemFileOps::ask(FileStep step, const QString& path) const {
    return m_hook ? m_hook(step, path) : 0;
}

int SystemFileOps::moveAcrossFileSystems(const QString& from, const QString& to) {
    if (const int error = copyFile(from, to, true))
        return error;
    int error = ask(FileStep::RemoveSource, from);
    if (error == 0)
        error = unlinkFile(from);
    if (error != 0) {
        // The source cannot go, so the move did not happen: drop the copy,
        // which is ours (it was created without replacing anything).
        removeOwnCopy(to);
        return error;
    }
    return 0;
}

#ifndef Q_OS_WIN

namespace {

// One chunk of a copy. Small enough that a copy of a picture is a few
// steps (each one a point where a full disk shows), large enough to cost
// nothing against the system calls.
constexpr size_t CopyChunk = 1 << 20;

// Owns a file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports what close said: on some file systems a write
    // error only shows here.
    int close() {
        const int fd = m_fd;
        m_fd = -1;
        return (fd >= 0 && ::close(fd) != 0) ? errno : 0;
    }

private:
    int m_fd;
};

QByteArray encode(const QString& path) {
    return QFile::encodeName(path);
}

// A path encoded as QFile::encodeName does (UTF-8 on POSIX systems other
// than macOS, which decomposes), kept on the stack where it fits. A move
// run renames thousands of files, and two allocations per rename showed
// against its bound of 1.3x a plain rename loop.
class NativePath {
public:
    explicit NativePath(const QString& path) {
#ifdef Q_OS_MACOS
        m_large = encode(path);
        m_data = m_large.constData();
#else
        const qsizetype needed = path.size() * 3 + 1;
        char* out = m_small;
        if (needed > qsizetype(sizeof m_small)) {
            m_large.resize(needed);
            out = m_large.data();
        }
        m_data = out;
        // Most paths are plain ASCII: those are narrowed in place, without
        // the encoder's own set-up for every path.
        if (narrowAscii(path, out)) {
            out += path.size();
        } else {
            QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            out = utf8.appendToBuffer(out, path);
        }
        *out = '\0';
#endif
    }
    NativePath(const NativePath&) = delete;
    NativePath& operator=(const NativePath&) = delete;
    const char* get() const {
        return m_data;
    }

private:
    char m_small[1024];
    QByteArray m_large;
    const char* m_data = nullptr;
};

// The folder part of an encoded path, with its trailing slash ("" for none).
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : path.left(slash + 1);
}

// Errors with which a file system says that it does not do the operation
// at all, as opposed to failing this one call.
bool renameFlagsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool hardLinksUnsupported(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK || error == EXDEV;
}

#if VELKAR_LINUX_FILE_CALLS
bool copyRangeUnsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == ENOTSUP ||
           error == EOPNOTSUPP || error == EBADF;
}
#endif

// Creates a file with a unique name from pattern, whose last six
// characters are XXXXXX and are replaced; only the owner may read and
// write it. The descriptor is not passed on to programs started later.
int makeTemporaryFile(QByteArray& pattern) {
#if VELKAR_LINUX_FILE_CALLS
    return ::mkostemp(pattern.data(), O_CLOEXEC);
#else
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
#endif
}

int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= size_t(n);
    }
    return 0;
}

// Flushes the folder entry of a new file, so that the file is found after
// a crash before the source it replaces is removed.
int syncFolderEntries(const QByteArray& folder) {
    Fd dir(::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno;
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// Hands a copy's data to the disk without waiting for it, so that the flush
// that makes it durable later (syncTogether) finds little left to write.
void startWriteBack(int fd) {
#if VELKAR_LINUX_FILE_CALLS && defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
#endif
}

// As the platform's own copy does: the copy gets the permissions and times
// of its source. A file system that cannot keep them still gets the file.
// Called after the last write, which would set the time again.
void applyAttributes(int fd, const struct stat& st) {
    ::fchmod(fd, st.st_mode & 0777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
}

} // namespace

bool SystemFileOps::exists(const QString& path) const {
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::lstat(encode(path).constData(), &st) == 0;
}

FileResult SystemFileOps::remove(const QString& path) {
    if (::unlink(encode(path).constData()) != 0)
        return FileResult(errno);
    return FileResult();
}

int SystemFileOps::renameNoReplace(const char* from, const char* to, FileStep step,
                                   const QString& target) {
    // A fault of the kind "not supported" at this step falls back as the
    // real call's would, so that tests reach the fallback on every build.
    int error = ask(step, target);
#if VELKAR_LINUX_FILE_CALLS
    if (error == 0 && ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) != 0)
        error = errno;
    if (error == 0 || !renameFlagsUnsupported(error))
        return error;
#else
    if (error != 0 && !renameFlagsUnsupported(error))
        return error;
#endif

    // link() never replaces an existing name either; the source name is
    // dropped once the new one exists. If that fails the new name goes
    // again, so the file is never left under two names.
    error = ask(FileStep::Link, target);
    if (error == 0 && ::link(from, to) != 0)
        error = errno;
    if (error != 0)
        return hardLinksUnsupported(error) ? ENOTSUP : error;
    error = ask(FileStep::Unlink, target);
    if (error == 0 && ::unlink(from) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(to);
        return error;
    }
    return 0;
}

FileResult SystemFileOps::moveNoReplace(const QString& from, const QString& to) {
    const int error =
        renameNoReplace(NativePath(from).get(), NativePath(to).get(), FileStep::Rename, to);
    if (error == EXDEV || error == ENOTSUP)
        return FileResult(moveAcrossFileSystems(from, to));
    return FileResult(error);
}

int SystemFileOps::unlinkFile(const QString& path) {
    return ::unlink(encode(path).constData()) == 0 ? 0 : errno;
}

void SystemFileOps::removeOwnCopy(const QString& path) {
    ::unlink(encode(path).constData());
}

FileOps::SyncFailures SystemFileOps::syncTogether(const QStringList& files,
                                                  const QStringList& folders) {
    SyncFailures failed;
    // Where the system can flush a whole file system at once (syncfs), the
    // files and folders on one are flushed by one call: each fsync() waits
    // for the disk to empty its cache, a few milliseconds per file, where
    // one call for a thousand files waits once. Elsewhere each is flushed.
    struct Volume {
        std::shared_ptr<Fd> fd;
        QStringList paths;
    };
    QHash<quint64, Volume> volumes;
    const auto flush = [&](const QString& path, FileStep step) {
        if (const int error = ask(step, path)) {
            failed.append({path, FileResult(error)});
            return;
        }
        // Not through a link, and never waiting on a pipe.
        const int kind = step == FileStep::SyncFolder ? O_DIRECTORY : 0;
        auto fd = std::make_shared<Fd>(::open(
            encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | kind));
        struct stat st;
        int error = !fd->valid() || ::fstat(fd->get(), &st) != 0 ? errno : 0;
        if (error == 0 && kind == 0 && !S_ISREG(st.st_mode))
            error = EINVAL;
#if VELKAR_LINUX_FILE_CALLS
        if (error == 0) {
            Volume& volume = volumes[quint64(st.st_dev)];
            if (!volume.fd)
                volume.fd = fd;
            volume.paths.append(path);
        }
#else
        if (error == 0 && ::fsync(fd->get()) != 0 && !(kind != 0 && errno == EINVAL))
            error = errno;
#endif
        if (error != 0)
            failed.append({path, FileResult(error)});
    };
    for (const QString& file : files)
        flush(file, FileStep::Sync);
    for (const QString& folder : folders)
        flush(folder, FileStep::SyncFolder);
#if VELKAR_LINUX_FILE_CALLS
    for (const Volume& volume : std::as_const(volumes)) {
        if (::syncfs(volume.fd->get()) != 0) {
            const FileResult error(errno);
            for (const QString& path : volume.paths)
                failed.append({path, error});
        }
    }
#endif
    return failed;
}

FileResult SystemFileOps::copyNoReplace(const QString& from, const QString& to) {
    return FileResult(copyFile(from, to, false));
}

int SystemFileOps::copyFile(const QString& from, const QString& to, bool durable) {
    Fd in(::open(encode(from).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return errno;
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    // Not needed for safety (the commit refuses to replace), but it spares
    // copying a large file only to find the name taken.
    if (exists(to))
        return EEXIST;

    const QByteArray target = encode(to);
    const QByteArray folder = folderOf(target);
    if (const int error = ask(FileStep::CreateCopy, to))
        return error;
    QByteArray temp = folder + encode(temporaryCopyPrefix(temporaryToken())) + "XXXXXX";
    Fd out(makeTemporaryFile(temp));
    if (!out.valid())
        return errno;

    int error = copyContent(in.get(), out.get(), to);
    if (error == 0) {
        applyAttributes(out.get(), st);
        if (durable) {
            error = ask(FileStep::Sync, to);
            if (error == 0 && ::fsync(out.get()) != 0)
                error = errno;
        } else {
            startWriteBack(out.get());
        }
    }
    if (error == 0)
        error = reportMade(out.get());
    if (const int closeError = out.close(); error == 0)
        error = closeError;
    if (error == 0)
        error = renameNoReplace(temp.constData(), target.constData(), FileStep::Commit, to);
    if (error != 0) {
        ::unlink(temp.constData());
        if (error != ENOTSUP)
            return error;
        // Neither a no-replace rename nor a hard link on this file system:
        // write the target directly, created exclusively.
        if (::lseek(in.get(), 0, SEEK_SET) != 0)
            return errno;
        if ((error = copyDirect(in.get(), st, target, to, durable)) != 0)
            return error;
    }
    if (durable) {
        error = ask(FileStep::SyncFolder, to);
        if (error == 0)
            error = syncFolderEntries(folder);
        if (error != 0) {
            ::unlink(target.constData());
            return error;
        }
    }
    return 0;
}

int SystemFileOps::copyDirect(int in, const struct stat& st, const QByteArray& to,
                              const QString& target, bool durable) {
    if (const int error = ask(FileStep::CreateCopy, target))
        return error;
    Fd out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid())
        return errno;
    // The file has the target's name from its first byte: it is told now,
    // so that a copy cut short there is known as ours and not the user's.
    int error = reportMade(out.get());
    if (error == 0)
        error = copyContent(in, out.get(), target);
    if (error == 0)
        applyAttributes(out.get(), st);
    if (error == 0 && durable) {
        error = ask(FileStep::Sync, target);
        if (error == 0 && ::fsync(out.get()) != 0)
            error = errno;
    }
    if (const int closeError = out.close(); error == 0)
        error = closeError;
    if (error != 0)
        ::unlink(to.constData()); // created by us exclusively above
    return error;
}

int SystemFileOps::reportMade(int fd) const {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    return reportTargetMaking(FileIdentity{quint64(st.st_dev), quint64(st.st_ino)});
}

int SystemFileOps::copyContent(int in, int out, const QString& target) {
    // The kernel copies without a round trip through user space where the
    // two files allow it; otherwise plain reads and writes.
#if VELKAR_LINUX_FILE_CALLS
    bool kernelCopy = true;
#endif
    std::unique_ptr<char[]> buffer;
    qint64 written = 0;
    for (;;) {
        if (const int error = ask(FileStep::Write, target))
            return error;
#if VELKAR_LINUX_FILE_CALLS
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, CopyChunk, 0);
            if (n > 0) {
                reportCopied(written += n);
                continue;
            }
            if (n == 0) {
                // The end of the file, once the kernel has copied some of
                // it. Some file systems report 0 instead of an error for
                // files they cannot copy: a file that seems empty is made
                // sure of with a plain read.
                if (written > 0)
                    return 0;
                kernelCopy = false;
                continue;
            }
            if (errno == EINTR)
                continue;
            if (!copyRangeUnsupported(errno))
                return errno;
            kernelCopy = false;
            continue;
        }
#endif
        if (!buffer)
            buffer = std::make_unique_for_overwrite<char[]>(CopyChunk);
        const ssize_t n = ::read(in, buffer.get(), CopyChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (const int error = writeAll(out, buffer.get(), size_t(n)))
            return error;
        reportCopied(written += n);
    }
}

#endif // !Q_OS_WIN

} // namespace velkar

// The file layer on Windows. MoveFileEx without MOVEFILE_REPLACE_EXISTING
// is the no-replace rename: the file system refuses an existing target in
// the same step as the rename, so a file that appears at the last moment
// is never replaced. Without MOVEFILE_COPY_ALLOWED it also refuses another
// volume; such a move copies to a temporary file beside the target, moves
// that into place the same way and only then deletes the source, so the
// target name never shows a partial file.

#include "sorting/FileOps.h"

#ifdef Q_OS_WIN

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <memory>
#include <string>

#include <qt_windows.h>

namespace velkar {

namespace {

// One chunk of a copy, as on the other systems: each chunk is a point
// where a full disk shows.
constexpr DWORD CopyChunk = 1 << 20;

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

// The errno value that stands for a Windows error, so that callers see
// the same codes on every system (EEXIST above all).
int errnoFrom(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_NOT_SUPPORTED:
        return ENOTSUP;
    default:
        return EIO;
    }
}

int lastError() {
    return errnoFrom(::GetLastError());
}

// Owns a file handle.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid())
            ::CloseHandle(m_handle);
    }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        close();
        m_handle = handle;
    }
    // Closes now and reports what closing said.
    int close() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) ? lastError() : 0;
    }

private:
    HANDLE m_handle;
};

// The folder part of a path, with its trailing separator ("" for none).
QString folderOf(const QString& path) {
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Deletes a file this layer created, also when it was given the source's
// read-only attribute already.
void removeOwnFile(const QString& path) {
    const std::wstring name = native(path);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(name.c_str());
}

// The attributes a copy takes over from its source.
constexpr DWORD CopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

} // namespace

// Not told here: a run's recovery then proves no copy its own, and keeps
// both files where it finds the source and a copy.
std::optional<FileIdentity> fileIdentity(const QString&) {
    return std::nullopt;
}

bool SystemFileOps::exists(const QString& path) const {
    if (path.isEmpty())
        return false;
    // The attributes of a symbolic link are its own, so a dangling link
    // counts too.
    if (::GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Only a name that is known to be free counts as free: one the system
    // will not look at (locked, access denied) is taken.
    const DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME;
}

FileResult SystemFileOps::remove(const QString& path) {
    if (!::DeleteFileW(native(path).c_str()))
        return FileResult(lastError());
    return FileResult();
}

FileResult SystemFileOps::moveNoReplace(const QString& from, const QString& to) {
    int error = ask(FileStep::Rename, to);
    if (error == 0 &&
        !::MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        error = lastError();
    if (error == EXDEV)
        return FileResult(moveAcrossFileSystems(from, to));
    return FileResult(error);
}

int SystemFileOps::unlinkFile(const QString& path) {
    return ::DeleteFileW(native(path).c_str()) ? 0 : lastError();
}

void SystemFileOps::removeOwnCopy(const QString& path) {
    removeOwnFile(path);
}

// A folder's entries are written through by MoveFileEx with
// MOVEFILE_WRITE_THROUGH: only the files are flushed.
FileOps::SyncFailures SystemFileOps::syncTogether(const QStringList& files,
                                                  const QStringList& folders) {
    SyncFailures failed;
    for (const QString& path : files) {
        int error = ask(FileStep::Sync, path);
        if (error == 0) {
            Handle file(::CreateFileW(native(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (!file.valid() || !::FlushFileBuffers(file.get()))
                error = lastError();
        }
        if (error != 0)
            failed.append({path, FileResult(error)});
    }
    for (const QString& folder : folders) {
        if (const int error = ask(FileStep::SyncFolder, folder))
            failed.append({folder, FileResult(error)});
    }
    return failed;
}

FileResult SystemFileOps::copyNoReplace(const QString& from, const QString& to) {
    return FileResult(copyFile(from, to, false));
}

int SystemFileOps::copyFile(const QString& from, const QString& to, bool durable) {
    Handle in(::CreateFileW(native(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid())
        return lastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(in.get(), &info))
        return lastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return EISDIR;
    // Not needed for safety (the commit refuses to replace), but it spares
    // copying a large file only to find the name taken.
    if (exists(to))
        return EEXIST;

    if (const int error = ask(FileStep::CreateCopy, to))
        return error;
    // CREATE_NEW fails rather than open a file of the same name, so a name
    // that happens to be taken is simply drawn again.
    const QString folder = folderOf(to);
    QString temp;
    Handle out;
    for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
        temp = folder + temporaryCopyPrefix(temporaryToken()) +
               QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                        QLatin1Char('0'));
        out.reset(::CreateFileW(native(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.valid() && ::GetLastError() != ERROR_FILE_EXISTS)
            return lastError();
    }
    if (!out.valid())
        return EEXIST;

    int error = copyContent(in.get(), out.get(), to);
    // As the system's own copy does: the copy gets the times and the
    // attributes of its source, the times after the last write.
    if (error == 0 && !::SetFileTime(out.get(), &info.ftCreationTime, &info.ftLastAccessTime,
                                     &info.ftLastWriteTime))
        error = lastError();
    if (error == 0 && durable) {
        error = ask(FileStep::Sync, to);
        if (error == 0 && !::FlushFileBuffers(out.get()))
            error = lastError();
    }
    if (const int closeError = out.close(); error == 0)
        error = closeError;
    if (error == 0) {
        const DWORD attributes = info.dwFileAttributes & CopiedAttributes;
        if (!::SetFileAttributesW(native(temp).c_str(),
                                  attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes))
            error = lastError();
    }
    if (error == 0)
        error = ask(FileStep::Commit, to);
    if (error == 0 &&
        !::MoveFileExW(native(temp).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        error = lastError();
    if (error != 0)
        removeOwnFile(temp);
    return error;
}

int SystemFileOps::copyContent(Qt::HANDLE in, Qt::HANDLE out, const QString& target) {
    const auto buffer = std::make_unique<char[]>(CopyChunk);
    qint64 total = 0;
    for (;;) {
        if (const int error = ask(FileStep::Write, target))
            return error;
        DWORD got = 0;
        if (!::ReadFile(in, buffer.get(), CopyChunk, &got, nullptr))
            return lastError();
        if (got == 0)
            return 0;
        for (DWORD done = 0; done < got;) {
            DWORD written = 0;
            if (!::WriteFile(out, buffer.get() + done, got - done, &written, nullptr))
                return lastError();
            done += written;
        }
        reportCopied(total += got);
    }
}

} // namespace velkar

#endif // Q_OS_WIN

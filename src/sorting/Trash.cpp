#include "sorting/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

Trash::Trash(FileOps& ops, QString homeTrash)
    : m_ops(ops), m_homeTrash(std::move(homeTrash)), m_volumeOf(&Trash::systemVolumeOf),
      m_clock([] { return QDateTime::currentDateTime(); }) {}

QString Trash::defaultHomeTrash() {
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share/Trash"));
    return QString();
}

QByteArray Trash::infoContent(const QString& storedPath, const QDateTime& deletedAt) {
    // The path as bytes of the file system's encoding, percent-encoded as
    // in a URL's path; the date in local time without a zone, as file
    // managers read it.
    return QByteArrayLiteral("[Trash Info]\nPath=") +
           QUrl::toPercentEncoding(QFile::encodeName(storedPath), "/") +
           QByteArrayLiteral("\nDeletionDate=") +
           deletedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

QString Trash::pathInInfo(const QByteArray& content) {
    bool inGroup = false;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('['))
            inGroup = line == "[Trash Info]";
        else if (inGroup && line.startsWith("Path="))
            return QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
    }
    return QString();
}

#ifdef Q_OS_WIN

// The Windows recycle bin has its own interface, which the move runs do not
// use yet: no file goes anywhere.
std::optional<Trash::Volume> Trash::systemVolumeOf(const QString&) {
    return std::nullopt;
}
FileResult Trash::trashFolderFor(const QString&, QString*) const {
    return FileResult(ENOTSUP);
}
FileResult Trash::moveToTrash(const QString&, TrashEntry*) {
    return FileResult(ENOTSUP);
}
FileResult Trash::restore(const TrashEntry&, const QString&) {
    return FileResult(ENOTSUP);
}
FileResult Trash::claim(const QString&, TrashEntry*, bool) {
    return FileResult(ENOTSUP);
}
FileResult Trash::syncClaims(const QList<TrashEntry>&) {
    return FileResult(ENOTSUP);
}
void Trash::release(const TrashEntry&) {}
void Trash::releaseIfSame(const TrashEntry&, const FileIdentity&) {}
FileResult Trash::homeTrashFor(const Volume&, QString*) const {
    return FileResult(ENOTSUP);
}
FileResult Trash::volumeTrashFor(const Volume&, QString*) const {
    return FileResult(ENOTSUP);
}

#else

namespace {

bool statOf(const QString& path, struct stat* st, bool followLink) {
    const QByteArray name = QFile::encodeName(path);
    return (followLink ? ::stat(name.constData(), st) : ::lstat(name.constData(), st)) == 0;
}

// Makes the folder at path with mode unless it exists; an existing entry
// must be a real folder, not a link to one somewhere else.
int ensureFolder(const QString& path, mode_t mode) {
    if (::mkdir(QFile::encodeName(path).constData(), mode) == 0)
        return 0;
    if (errno != EEXIST)
        return errno;
    struct stat st {};
    if (!statOf(path, &st, false))
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// A trash folder is usable once it holds files/ and info/. With private
// set it must also be the user's own, a real folder nobody else may write:
// in a folder another user owns, or may write, that user could read and
// delete what goes there.
int ensureTrashFolder(const QString& folder, bool isPrivate = false) {
    if (const int error = ensureFolder(folder, 0700))
        return error;
    if (isPrivate) {
        struct stat st {};
        if (!statOf(folder, &st, false))
            return errno;
        if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return EACCES;
    }
    if (const int error = ensureFolder(folder + QStringLiteral("/files"), 0700))
        return error;
    return ensureFolder(folder + QStringLiteral("/info"), 0700);
}

// NAME, NAME.2, NAME.3 ... with the number before the extension, so that
// the file manager still knows the kind of the file.
QString candidateName(const QString& name, int n) {
    if (n == 1)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('.') + QString::number(n);
    return name.left(dot) + QLatin1Char('.') + QString::number(n) + name.mid(dot);
}

int writeInfo(int fd, const QByteArray& content, bool durable) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    if (durable)
        return ::fsync(fd) == 0 ? 0 : errno;
#if defined(Q_OS_LINUX) && defined(SYNC_FILE_RANGE_WRITE) && !defined(VELKAR_PORTABLE_FILE_OPS)
    // Handed to the disk now, without waiting: by the time the batch is
    // flushed, the flush finds the batch's info files already on their way.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return 0;
}

} // namespace

std::optional<Trash::Volume> Trash::systemVolumeOf(const QString& path) {
    struct stat st {};
    if (!statOf(path, &st, false))
        return std::nullopt;
    // The top of the volume is the highest folder above the file that is
    // still on the file's device.
    QString top = QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()
                      ? QFileInfo(path).canonicalFilePath()
                      : QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (top.isEmpty())
        return std::nullopt;
    while (top != QStringLiteral("/")) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat up {};
        if (!statOf(parent, &up, true) || up.st_dev != st.st_dev)
            break;
        top = parent;
    }
    return Volume{quint64(st.st_dev), top};
}

FileResult Trash::homeTrashFor(const Volume& volume, QString* folder) const {
    if (m_homeTrash.isEmpty())
        return FileResult(ENOENT);
    // The data folder above the trash is an ordinary one, made as any
    // program makes it; the trash itself is the user's alone.
    if (!QDir().mkpath(QFileInfo(m_homeTrash).absolutePath()))
        return FileResult(EACCES);
    if (const int error = ensureTrashFolder(m_homeTrash))
        return FileResult(error);
    const std::optional<Volume> home = m_volumeOf(m_homeTrash);
    if (!home || home->device != volume.device)
        return FileResult(EXDEV);
    *folder = m_homeTrash;
    return FileResult();
}

FileResult Trash::volumeTrashFor(const Volume& volume, QString* folder) const {
    const QString top = volume.topDirectory;
    const QString uid = QString::number(::getuid());
    // A shared .Trash is only trusted when it is a real folder with the
    // sticky bit, so that no other user can remove or swap our part of it.
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    struct stat st {};
    if (statOf(shared, &st, false) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
        const QString own = QDir(shared).filePath(uid);
        if (ensureTrashFolder(own, true) == 0) {
            *folder = own;
            return FileResult();
        }
    }
    const QString own = QDir(top).filePath(QStringLiteral(".Trash-") + uid);
    if (const int error = ensureTrashFolder(own, true))
        return FileResult(error);
    *folder = own;
    return FileResult();
}

FileResult Trash::trashFolderFor(const QString& path, QString* folder) const {
    const std::optional<Volume> volume = m_volumeOf(path);
    if (!volume)
        return FileResult(ENOENT);
    if (homeTrashFor(*volume, folder).ok())
        return FileResult();
    return volumeTrashFor(*volume, folder);
}

FileResult Trash::placeOf(const QString& folder, const QString& fileName, Place* place) {
    if (const auto found = m_places.constFind(folder); found != m_places.cend()) {
        *place = *found;
        return FileResult();
    }
    Place made;
    made.folder = QFileInfo(folder).canonicalFilePath();
    if (made.folder.isEmpty())
        return FileResult(ENOENT);
    const std::optional<Volume> volume = m_volumeOf(QDir(made.folder).filePath(fileName));
    if (!volume)
        return FileResult(ENOENT);
    made.volume = *volume;
    made.home = homeTrashFor(made.volume, &made.trash).ok();
    if (!made.home) {
        if (const FileResult result = volumeTrashFor(made.volume, &made.trash); !result.ok())
            return result;
    }
    *place = made;
    m_places.insert(folder, std::move(made));
    return FileResult();
}

FileResult Trash::claim(const QString& path, TrashEntry* entry, bool durable) {
    // The file itself may be a link, which goes to the trash as the link it
    // is: only its folder is made canonical.
    const QFileInfo given(path);
    const QString folder = given.absolutePath();
    Place place;
    if (const FileResult result = placeOf(folder, given.fileName(), &place); !result.ok())
        return result;
    const FileResult claimed = claimIn(place, given.fileName(), entry, durable);
    if (claimed.error() != ENOENT)
        return claimed;
    // The trash folder, or the file's folder, may have gone since it was
    // looked at: once more, looked at anew.
    m_places.remove(folder);
    if (const FileResult result = placeOf(folder, given.fileName(), &place); !result.ok())
        return result;
    return claimIn(place, given.fileName(), entry, durable);
}

FileResult Trash::claimIn(const Place& place, const QString& fileName, TrashEntry* entry,
                          bool durable) {
    const QString absolute = QDir(place.folder).filePath(fileName);
    const std::optional<Volume> volume = place.volume;
    const QString folder = place.trash;
    const bool home = place.home;
    const QString files = folder + QStringLiteral("/files/");
    const QString infos = folder + QStringLiteral("/info/");

    // Only ever a rename: a trash on another device would mean a copy and a
    // delete, and a delete is what the trash is there to avoid.
    struct stat source {};
    struct stat target {};
    if (!statOf(absolute, &source, false))
        return FileResult(errno);
    if (!statOf(files, &target, true))
        return FileResult(errno);
    if (source.st_dev != target.st_dev)
        return FileResult(EXDEV);

    const QString stored = home ? absolute : QDir(volume->topDirectory).relativeFilePath(absolute);
    const QByteArray content = infoContent(stored, m_clock());
    const QString name = QFileInfo(absolute).fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = candidateName(name, n);
        const QString info = infos + candidate + QStringLiteral(".trashinfo");
        const QString file = files + candidate;
        const int fd = ::open(QFile::encodeName(info).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return FileResult(errno);
        }
        int written = writeInfo(fd, content, durable);
        struct stat made {};
        if (written == 0 && ::fstat(fd, &made) != 0)
            written = errno;
        ::close(fd);
        if (written != 0) {
            QFile::remove(info);
            return FileResult(written);
        }
        // A file without an info file, left by some other program, keeps
        // its name: ours takes the next one.
        if (m_ops.exists(file)) {
            QFile::remove(info);
            continue;
        }
        *entry = TrashEntry{file, info, FileIdentity{quint64(made.st_dev), quint64(made.st_ino)}};
        return FileResult();
    }
    return FileResult(EEXIST);
}

FileResult Trash::syncClaims(const QList<TrashEntry>& entries) {
    QStringList infos;
    QStringList folders;
    for (const TrashEntry& entry : entries) {
        infos.append(entry.info);
        const QString folder = QFileInfo(entry.info).path();
        if (!folders.contains(folder)) // a run's files mostly share one or two trashes
            folders.append(folder);
    }
    const FileOps::SyncFailures failed = m_ops.syncTogether(infos, folders);
    return failed.isEmpty() ? FileResult() : failed.first().second;
}

void Trash::release(const TrashEntry& entry) {
    QFile::remove(entry.info);
}

void Trash::releaseIfSame(const TrashEntry& entry, const FileIdentity& identity) {
    if (fileIdentity(entry.info) == identity)
        ::unlink(QFile::encodeName(entry.info).constData());
}

TrashEntry Trash::entryOfFile(const QString& trashedFile) {
    const QFileInfo file(trashedFile);
    const QString folder = QFileInfo(file.absolutePath()).absolutePath();
    return TrashEntry{trashedFile,
                      folder + QStringLiteral("/info/") + file.fileName() +
                          QStringLiteral(".trashinfo"),
                      std::nullopt};
}

FileResult Trash::moveToTrash(const QString& path, TrashEntry* entry) {
    // A name taken between the claim and the rename (another program
    // trashing a file of the same name) costs one more claim.
    for (int attempt = 0; attempt < 100; ++attempt) {
        TrashEntry claimed;
        if (const FileResult result = claim(path, &claimed); !result.ok())
            return result;
        const FileResult moved = m_ops.moveNoReplace(path, claimed.file);
        if (moved.ok()) {
            *entry = claimed;
            return moved;
        }
        release(claimed);
        if (moved.error() != EEXIST)
            return moved;
    }
    return FileResult(EEXIST);
}

FileResult Trash::restore(const TrashEntry& entry, const QString& path) {
    const FileResult moved = m_ops.moveNoReplace(entry.file, path);
    if (!moved.ok())
        return moved;
    if (::unlink(QFile::encodeName(entry.info).constData()) != 0 && errno != ENOENT)
        return FileResult(errno);
    return FileResult();
}

#endif

} // namespace velkar

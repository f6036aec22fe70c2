#include "util/WholeFile.h"

#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("velkar::WholeFile", text);
}

// Keeps the content of the file at path under its ".bak" name. The copy is
// itself written to a temporary file and renamed over the older backup, so
// that the ".bak" is at every moment one whole backup. Nothing to keep when
// there is no file, and a file that is its own backup name keeps none.
void keepBackup(const QString& path) {
    if (!QFileInfo(path).isFile())
        return;
    const QString bak = backupName(path);
    if (samePath(bak, path))
        return;
    QByteArray old;
    readWholeFile(path, old);
    writeFileAtomic(bak, old);
}

} // namespace

qint32 fileLength(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, file.errorString());
    const qint64 size = file.size();
    // Sizes past the 32-bit range are outside what the callers handle;
    // the largest value keeps them ordered as "very large".
    return size > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                     : qint32(size);
}

QString backupName(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? path : path.left(path.size() - name.size() + dot);
    return stem + QLatin1String(".bak");
}

void readWholeFile(const QString& path, QByteArray& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(path, file.errorString());
    const qint64 n = file.size();
    QByteArray data(n, Qt::Uninitialized);
    const qint64 got = n > 0 ? file.read(data.data(), n) : 0;
    if (got < 0)
        throw IOError(path, file.errorString());
    if (got != n)
        throw IOError(
            path, tr("The file was shorter than its size (%1 of %2 bytes read)").arg(got).arg(n));
    out = std::move(data);
}

void writeWholeFile(const QString& path, const QByteArray& text) {
    if (QFileInfo(path).isDir())
        throw IOError(path, tr("Is a directory"));
    // The backup is made only once the new content is safely on disk, so a
    // write that fails (a full disk) changes neither the file nor its
    // backup; and it is made before the switch, so that no moment is
    // without the old content.
    writeFileAtomic(path, text, [&path] { keepBackup(path); });
}

std::unique_ptr<QFile> openRegularFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw IOError(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IOError(path, tr("通常のﾌｧｲﾙではありません"));
    }
    // Reads of a regular file wait for the disk as they should.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOError(path, file->errorString());
    }
#else
    if (!QFileInfo(path).isFile())
        throw IOError(path, tr("通常のﾌｧｲﾙではありません"));
    if (!file->open(QIODevice::ReadOnly))
        throw IOError(path, file->errorString());
#endif
    return file;
}

QByteArray readAtMost(QIODevice& device, const QString& path, qint64 maxBytes,
                      const std::atomic_bool* cancel) {
    constexpr qint64 Chunk = qint64(1) << 20;
    QByteArray data;
    // The size a file announces is only a hint: it may grow while it is read.
    const qint64 announced = device.isSequential() ? 0 : device.size() - device.pos();
    if (announced > maxBytes)
        throw IOError(path, tr("大きすぎます"));
    data.reserve(qsizetype(qMax<qint64>(0, announced)));
    for (;;) {
        if (cancel && *cancel)
            throw IOError(path, tr("中止されました"));
        // One byte past the bound tells a file that holds more from one
        // that ends exactly there.
        const qint64 want = qMin(Chunk, maxBytes + 1 - data.size());
        const qsizetype had = data.size();
        data.resize(had + qsizetype(want));
        const qint64 got = device.read(data.data() + had, want);
        if (got < 0)
            throw IOError(path, device.errorString());
        data.resize(had + qsizetype(got));
        if (data.size() > maxBytes)
            throw IOError(path, tr("大きすぎます"));
        if (got == 0)
            return data;
    }
}

} // namespace velkar

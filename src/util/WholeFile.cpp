#include "util/WholeFile.h"

#include "util/Errors.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <limits>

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

} // namespace velkar

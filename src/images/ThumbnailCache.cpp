#include "images/ThumbnailCache.h"

#include "images/ThumbnailEntryFile.h"
#include "images/ThumbnailPng.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUrl>

#include <optional>

namespace velkar {

namespace {

const QByteArray UriKey("Thumb::URI");
const QByteArray MTimeKey("Thumb::MTime");
const QByteArray SizeKey("Thumb::Size");
const QByteArray SoftwareKey("Software");

// Qt's PNG writer spreads its compression setting of 0 to 100 over zlib's
// levels 0 to 9; 15 lies within the band of level 1.
constexpr int PngCompression = 15;

// The largest thumbnail the desktop keeps (1024 pixels a side) takes some
// 4 MB uncompressed: no file of the cache needs more.
constexpr qint64 MaxEntryBytes = qint64(8) << 20;

// The folders of the sizes the desktop's cache holds, with their edges:
// what a moved file takes along.
struct SizeFolder {
    const char* name;
    int edge;
};
constexpr SizeFolder SizeFolders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// A failure entry of ours is a picture of one pixel.
constexpr int FailureEdge = 1;

constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString subfolder(ThumbnailSize size) {
    return size == ThumbnailSize::Large ? QStringLiteral("large") : QStringLiteral("normal");
}

// Makes folder and its missing parents, each readable by the owner alone:
// the cache tells which files a user has looked at. The folders below root
// (the size folders, fail/ and ours in it) are written into only when they
// are folders themselves: one that is a link would put our files wherever
// it points. The root itself may be a link, as a cache moved to another
// disk often is.
bool makeFolder(const QString& root, const QString& folder) {
    QStringList missing;
    QString probe = QDir(folder).absolutePath();
    while (!QFileInfo(probe).isDir()) {
        missing.prepend(probe);
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return false;
        probe = parent;
    }
    for (const QString& f : std::as_const(missing)) {
        if (!QDir().mkdir(f, OwnerOnlyFolder) && !QFileInfo(f).isDir())
            return false;
    }
    const QString top = QDir(root).absolutePath();
    for (QString f = QDir(folder).absolutePath(); f.size() > top.size() && f.startsWith(top);
         f = QFileInfo(f).path()) {
        if (QFileInfo(f).isSymLink())
            return false;
    }
    return true;
}

// The entry at entry when it is a PNG of at most edge pixels a side whose
// texts name uri and mtime; its bytes then, else nothing.
std::optional<QByteArray> matchingEntry(const QString& entry, const QByteArray& uri, qint64 mtime,
                                        int edge) {
    std::optional<QByteArray> png = ThumbnailEntryFile::read(entry, MaxEntryBytes);
    PngHead head;
    if (!png || !ThumbnailPng::readHead(*png, &head))
        return std::nullopt;
    // Another program's thumbnail larger than the size it is filed under
    // would break the bound on what each one costs; it is refused before
    // its pixels are inflated.
    if (head.size.isEmpty() || head.size.width() > edge || head.size.height() > edge)
        return std::nullopt;
    if (head.texts.value(UriKey) != uri)
        return std::nullopt;
    bool ok = false;
    const qint64 stored = head.texts.value(MTimeKey).toLongLong(&ok);
    if (!ok || stored != mtime)
        return std::nullopt;
    return png;
}

QImage decoded(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

// Moves the entry from to to, for a file whose URI went from oldUri to
// newUri and whose time is mtime; drops it where it does not belong to the
// file as it is. True unless a file could not be written or removed.
bool moveOne(const QString& root, const QString& from, const QString& to, int edge,
             const QByteArray& oldUri, const QByteArray& newUri, qint64 mtime) {
    const std::optional<QByteArray> png =
        mtime < 0 ? std::nullopt : matchingEntry(from, oldUri, mtime, edge);
    if (!png)
        return ThumbnailEntryFile::remove(from);
    const QByteArray moved =
        ThumbnailPng::withTexts(*png, {{UriKey, newUri}, {MTimeKey, QByteArray::number(mtime)}});
    // The new name first: a file manager looking meanwhile finds one of
    // the two, never neither.
    if (!makeFolder(root, QFileInfo(to).path()) || !ThumbnailEntryFile::replace(to, moved))
        return false;
    return ThumbnailEntryFile::remove(from);
}

} // namespace

ThumbnailCache::ThumbnailCache(QString root) : m_root(std::move(root)) {}

QString ThumbnailCache::defaultRoot() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString base = xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg;
    return base + QStringLiteral("/thumbnails");
}

QByteArray ThumbnailCache::uriOf(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QString ThumbnailCache::hashOf(const QString& path) {
    return QString::fromLatin1(
        QCryptographicHash::hash(uriOf(path), QCryptographicHash::Md5).toHex());
}

qint64 ThumbnailCache::modificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    return info.lastModified().toSecsSinceEpoch();
}

QString ThumbnailCache::thumbnailPath(const QString& path, ThumbnailSize size) const {
    return m_root + u'/' + subfolder(size) + u'/' + hashOf(path) + QStringLiteral(".png");
}

QString ThumbnailCache::failurePath(const QString& path) const {
    return m_root + QStringLiteral("/fail/velkar-") + QStringLiteral(VELKAR_VERSION) + u'/' +
           hashOf(path) + QStringLiteral(".png");
}

QString ThumbnailCache::entryPath(const QString& folder, const QString& path) const {
    return m_root + u'/' + folder + u'/' + hashOf(path) + QStringLiteral(".png");
}

QImage ThumbnailCache::readFresh(const QString& path, qint64 mtime, ThumbnailSize size) const {
    const std::optional<QByteArray> png =
        matchingEntry(thumbnailPath(path, size), uriOf(path), mtime, int(size));
    return png ? decoded(*png) : QImage();
}

bool ThumbnailCache::hasFreshFailure(const QString& path, qint64 mtime) const {
    // Its texts say all: the pixel is never decoded.
    return matchingEntry(failurePath(path), uriOf(path), mtime, FailureEdge).has_value();
}

bool ThumbnailCache::write(const QString& path, qint64 mtime, const QImage& thumbnail,
                           ThumbnailSize size) const {
    const int edge = int(size);
    if (thumbnail.isNull() || thumbnail.width() > edge || thumbnail.height() > edge)
        return false;
    const QString target = thumbnailPath(path, size);
    return writePng(target, thumbnail, path, mtime);
}

bool ThumbnailCache::writeFailure(const QString& path, qint64 mtime) const {
    // A failure entry is an empty picture that carries the same text
    // chunks, so that file managers skip the file until it changes.
    QImage blank(FailureEdge, FailureEdge, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const QString target = failurePath(path);
    return writePng(target, blank, path, mtime);
}

bool ThumbnailCache::moveEntry(const QString& oldPath, const QString& newPath) const {
    const QByteArray oldUri = uriOf(oldPath);
    const QByteArray newUri = uriOf(newPath);
    if (oldUri == newUri)
        return true;
    const qint64 mtime = modificationTime(newPath);
    bool ok = true;
    for (const SizeFolder& size : SizeFolders) {
        const QString folder = QLatin1String(size.name);
        ok = moveOne(m_root, entryPath(folder, oldPath), entryPath(folder, newPath), size.edge,
                     oldUri, newUri, mtime) &&
             ok;
    }
    return moveOne(m_root, failurePath(oldPath), failurePath(newPath), FailureEdge, oldUri, newUri,
                   mtime) &&
           ok;
}

bool ThumbnailCache::forget(const QString& path) const {
    bool ok = true;
    for (const SizeFolder& size : SizeFolders)
        ok = ThumbnailEntryFile::remove(entryPath(QLatin1String(size.name), path)) && ok;
    return ThumbnailEntryFile::remove(failurePath(path)) && ok;
}

bool ThumbnailCache::writePng(const QString& target, const QImage& image, const QString& path,
                              qint64 mtime) const {
    if (!makeFolder(m_root, QFileInfo(target).path()))
        return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: a thumbnail is written once per picture while
    // the user waits for a screenful of them, and the default level costs
    // several times as long for a file only a few per cent smaller.
    writer.setCompression(PngCompression);
    if (!writer.write(image))
        return false;
    // The texts go right after the header chunk, before the pixels, where
    // readers look for them.
    const QByteArray png = ThumbnailPng::withTexts(
        buffer.data(), {{UriKey, uriOf(path)},
                        {MTimeKey, QByteArray::number(mtime)},
                        {SizeKey, QByteArray::number(QFileInfo(path).size())},
                        {SoftwareKey, QByteArrayLiteral("VELKAR " VELKAR_VERSION)}});
    return !png.isEmpty() && ThumbnailEntryFile::replace(target, png);
}

} // namespace velkar

#include "images/ThumbnailCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QUrl>

#include <QtEndian>
#include <zlib.h>

namespace velkar {

namespace {

const char* const UriKey = "Thumb::URI";
const char* const MTimeKey = "Thumb::MTime";
const char* const SizeKey = "Thumb::Size";
const char* const SoftwareKey = "Software";

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

// Qt's PNG writer spreads its compression setting of 0 to 100 over zlib's
// levels 0 to 9; 15 lies within the band of level 1.
constexpr int PngCompression = 15;

constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString subfolder(ThumbnailSize size) {
    return size == ThumbnailSize::Large ? QStringLiteral("large") : QStringLiteral("normal");
}

// Makes folder and its missing parents, each readable by the owner alone:
// the cache tells which files a user has looked at.
bool makeFolder(const QString& folder) {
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
    return true;
}

// A zlib stream as a compressed text chunk holds it; empty when it does
// not inflate to at most limit bytes.
QByteArray inflated(const QByteArray& data, qsizetype limit) {
    QByteArray out(limit, Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())) != Z_OK)
        return {};
    out.truncate(qsizetype(length));
    return out;
}

// A thumbnail's text is a few hundred bytes; a larger chunk is skipped.
constexpr qsizetype MaxText = 64 * 1024;

// The text chunks before a PNG's pixel data: tEXt as we write them, and the
// zTXt and iTXt other programs write (Qt compresses any value longer than
// 40 characters). Read by hand: Qt's reader takes a colon in a key for the
// end of a "key: value" pair and never reports "Thumb::URI" whole.
QHash<QByteArray, QByteArray> readTextChunks(QFile& file) {
    QHash<QByteArray, QByteArray> texts;
    if (file.read(8) != PngSignature)
        return texts;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            break;
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        const QByteArray type = head.mid(4);
        if (type == "IDAT" || type == "IEND")
            break;
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= MaxText) {
            const QByteArray data = file.read(length);
            if (data.size() != qsizetype(length))
                break;
            const qsizetype zero = data.indexOf('\0');
            if (zero > 0) {
                const QByteArray key = data.left(zero);
                QByteArray value = data.mid(zero + 1);
                if (type == "zTXt") {
                    // compression method 0, then the stream
                    value = value.isEmpty() ? QByteArray() : inflated(value.mid(1), MaxText);
                } else if (type == "iTXt") {
                    // compressed flag, method, language tag, translated key
                    const bool compressed = value.size() >= 2 && value.at(0) == 1;
                    const qsizetype language = value.indexOf('\0', 2);
                    const qsizetype translated =
                        language < 0 ? -1 : value.indexOf('\0', language + 1);
                    value = translated < 0 ? QByteArray() : value.mid(translated + 1);
                    if (compressed)
                        value = inflated(value, MaxText);
                }
                texts.insert(key, value);
            }
            if (!file.skip(4)) // CRC
                break;
        } else if (!file.skip(qint64(length) + 4)) {
            break;
        }
    }
    return texts;
}

// A tEXt chunk: Latin-1 key, a zero byte, the value; the URI is
// percent-encoded ASCII and the rest are numbers, so every reader gets
// them uncompressed.
QByteArray textChunk(const QByteArray& key, const QByteArray& value) {
    const QByteArray body = QByteArray("tEXt") + key + '\0' + value;
    QByteArray chunk(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size() - 4), chunk.data());
    chunk += body;
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
        crc.data());
    return chunk + crc;
}

// Reads the PNG's text chunks and, when they match, its pixels. The text is
// read first so that a stale thumbnail costs no decoding.
QImage readMatching(const QString& path, const QByteArray& uri, qint64 mtime) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QHash<QByteArray, QByteArray> texts = readTextChunks(file);
    if (texts.value(UriKey) != uri)
        return {};
    bool ok = false;
    const qint64 stored = texts.value(MTimeKey).toLongLong(&ok);
    if (!ok || stored != mtime)
        return {};
    if (!file.seek(0))
        return {};
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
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

QImage ThumbnailCache::readFresh(const QString& path, qint64 mtime, ThumbnailSize size) const {
    QImage image = readMatching(thumbnailPath(path, size), uriOf(path), mtime);
    // Another program's thumbnail larger than the size it is filed under
    // would break the bound on what each one costs.
    const int edge = int(size);
    if (image.width() > edge || image.height() > edge)
        return {};
    return image;
}

bool ThumbnailCache::hasFreshFailure(const QString& path, qint64 mtime) const {
    return !readMatching(failurePath(path), uriOf(path), mtime).isNull();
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
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const QString target = failurePath(path);
    return writePng(target, blank, path, mtime);
}

bool ThumbnailCache::writePng(const QString& target, const QImage& image, const QString& path,
                              qint64 mtime) const {
    if (!makeFolder(QFileInfo(target).path()))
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
    QByteArray png = buffer.data();
    // The text goes right after the header chunk (8 + 25 bytes), before the
    // pixels, where readers look for it.
    constexpr qsizetype AfterHeader = 33;
    if (!png.startsWith(PngSignature) || png.size() < AfterHeader)
        return false;
    const QByteArray texts = textChunk(UriKey, uriOf(path)) +
                             textChunk(MTimeKey, QByteArray::number(mtime)) +
                             textChunk(SizeKey, QByteArray::number(QFileInfo(path).size())) +
                             textChunk(SoftwareKey, QByteArrayLiteral("VELKAR " VELKAR_VERSION));
    png.insert(AfterHeader, texts);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file takes the owner-only rights before anything is in it.
    file.setPermissions(OwnerOnlyFile);
    if (file.write(png) != png.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace velkar

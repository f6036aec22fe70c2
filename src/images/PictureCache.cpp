/*
 * Keeps pictures in one list, most recently used first, searched in a straight line by key. find()
 * moves a hit to the front. insert() puts the new picture at the front and drops pictures from the
 * back until both the count bound and the byte bound hold. A key holds the file's size and
 * modification time, so a file changed on disk no longer matches its old entry.
 */
#include "images/PictureCache.h"

namespace velkar {

PictureKey PictureKey::of(const QString& path, const PictureStamp& stamp,
                          const PictureSettings& settings, const QSize& area) {
    PictureKey key;
    key.path = path;
    key.fileSize = stamp.size;
    // The modification time counts only when the stamp says the file exists; otherwise it stays 0,
    // the field's default.
    key.modifiedMs = stamp.exists() ? stamp.modifiedMs : 0;
    key.settings = settings;
    // The area goes into the key only in fit mode, so resizing the window at a fixed scale still
    // finds the same entry.
    if (settings.fitsToWindow())
        key.area = area;
    return key;
}

PictureKey PictureKey::of(const QString& path, const PictureSettings& settings, const QSize& area) {
    return of(path, PictureFileReader::current().stamp(path), settings, area);
}

PictureCache::PictureCache(int maxPictures, qint64 maxBytes)
    : m_maxPictures(maxPictures), m_maxBytes(maxBytes) {}

const Picture* PictureCache::find(const PictureKey& key) {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).key == key) {
            // Moving the hit to the front makes it the most recently used. The returned pointer is
            // valid only until the list next changes.
            m_entries.move(i, 0);
            return &m_entries.first().picture;
        }
    }
    return nullptr;
}

bool PictureCache::contains(const PictureKey& key) const {
    return peek(key) != nullptr;
}

const Picture* PictureCache::peek(const PictureKey& key) const {
    for (const Entry& e : m_entries)
        if (e.key == key)
            return &e.picture;
    return nullptr;
}

void PictureCache::insert(const PictureKey& key, const Picture& picture) {
    // The old entry leaves first, so its bytes do not count against the new one. When the new
    // picture is then refused as too large, the key has no entry left at all.
    m_entries.removeIf([&key](const Entry& e) { return e.key == key; });
    if (bytesOf(picture) > m_maxBytes)
        return;
    m_entries.prepend({key, picture});
    // Example: with four pictures kept, a fifth insert leaves five, and the last one, the least
    // recently used, is dropped.
    while (m_entries.size() > m_maxPictures || bytes() > m_maxBytes)
        m_entries.removeLast();
}

QList<PictureKey> PictureCache::keys() const {
    QList<PictureKey> keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        keys.append(e.key);
    return keys;
}

qint64 PictureCache::bytes() const {
    qint64 total = 0;
    for (const Entry& e : m_entries)
        total += bytesOf(e.picture);
    return total;
}

qint64 PictureCache::bytesOf(const Picture& picture) {
    qint64 total = picture.encodedData().size() + picture.image().sizeInBytes();
    // When the shown image shares its pixels with the decoded one (same cacheKey), they are
    // counted once. A fitted reduction is counted in addition to the source it was made from.
    if (picture.decodedImage().cacheKey() != picture.image().cacheKey())
        total += picture.decodedImage().sizeInBytes();
    return total;
}

} // namespace velkar

#pragma once

// Decoded pictures kept for the next key press: the one shown, the one
// before it and the ones decoded ahead. A picture is found again only under
// the same key: the same file (path, size and modification time), the same
// decoding settings and, in fit mode, the same area. A zoomed JPEG picture
// is kept as the part decoded around where the area looked (the caller
// checks that it holds what the area shows now): at 100 % an entry is its
// compressed data and a part the size of the area and its margins, never a
// whole full-size picture. Bounded by memory: at most MaxPictures pictures
// and MaxBytes bytes (compressed data and decoded pixels), the least
// recently used leaving first.

#include "images/Picture.h"
#include "images/PictureFileReader.h"
#include "images/PictureSettings.h"

#include <QList>
#include <QSize>
#include <QString>

namespace velkar {

struct PictureKey {
    QString path;
    qint64 fileSize = -1;
    qint64 modifiedMs = 0;
    PictureSettings settings;
    QSize area; // empty unless the settings fit to the window

    // The key of the file at path in the state stamp gives.
    static PictureKey of(const QString& path, const PictureStamp& stamp,
                         const PictureSettings& settings, const QSize& area);
    // The key of the file at path as it is on disk now (reads the disk:
    // workers and tests only).
    static PictureKey of(const QString& path, const PictureSettings& settings, const QSize& area);
    PictureStamp stamp() const { return {fileSize, modifiedMs}; }
    bool operator==(const PictureKey&) const = default;
    // The same picture of the same file, whatever state the file was in.
    bool samePictureAs(const PictureKey& other) const {
        return path == other.path && settings == other.settings && area == other.area;
    }
};

class PictureCache {
public:
    // Four pictures: the previous one, the shown one and two ahead. 160 MB
    // holds four 24-megapixel photos decoded for a full-HD window with their
    // compressed data, and a few at a fixed scale.
    static constexpr int MaxPictures = 4;
    static constexpr qint64 MaxBytes = qint64(160) << 20;

    explicit PictureCache(int maxPictures = MaxPictures, qint64 maxBytes = MaxBytes);

    // The picture under key, made the most recently used; null when none.
    const Picture* find(const PictureKey& key);
    bool contains(const PictureKey& key) const;
    // The picture under key, as find, but leaving the order of use alone.
    const Picture* peek(const PictureKey& key) const;
    // Keeps a decoded picture under key, replacing one under the same key;
    // a picture larger than the whole bound is not kept.
    void insert(const PictureKey& key, const Picture& picture);
    void clear() { m_entries.clear(); }
    // The keys of the pictures kept, most recently used first.
    QList<PictureKey> keys() const;

    int count() const { return int(m_entries.size()); }
    qint64 bytes() const;
    static qint64 bytesOf(const Picture& picture);

private:
    struct Entry {
        PictureKey key;
        Picture picture;
    };
    int m_maxPictures;
    qint64 m_maxBytes;
    QList<Entry> m_entries; // most recently used first
};

} // namespace velkar

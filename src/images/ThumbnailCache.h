#pragma once

// The desktop's shared thumbnail cache, laid out as freedesktop.org's
// thumbnail standard has every desktop do it, so that a folder a file
// manager has shown opens with its thumbnails and ours serve the file
// manager:
//
//   <root>/normal/<md5>.png   at most 128 x 128
//   <root>/large/<md5>.png    at most 256 x 256
//   <root>/fail/velkar-<version>/<md5>.png   files we could not read
//
// <root> is $XDG_CACHE_HOME/thumbnails ($HOME/.cache/thumbnails when it is
// unset or empty); <md5> is the lower-case hex MD5 of the file's absolute
// URI ("file:///..." with reserved bytes percent-encoded). A thumbnail holds
// the PNG text chunks Thumb::URI and Thumb::MTime (the file's modification
// time in whole seconds); one whose URI or time differs from the file's is
// stale and is made again. Folders are made 0700 and files 0600, and every
// file is written under a temporary name in its folder and renamed, so that
// another program never reads half a thumbnail (ThumbnailEntryFile: no
// entry is read or written through a link, nor read when it is no regular
// file). A PNG's size is read from its header before any decoding: one
// larger than its folder's size is refused whatever it would cost.
//
// A file that is moved takes its thumbnails along, as file managers do
// (moveEntry); a file that is deleted or sent to the trash leaves none
// behind (forget).
//
// The class holds only its root and may be used from any thread.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace velkar {

enum class ThumbnailSize { Normal = 128, Large = 256 };

class ThumbnailCache {
public:
    explicit ThumbnailCache(QString root = defaultRoot());

    static QString defaultRoot();
    const QString& root() const { return m_root; }

    static QByteArray uriOf(const QString& path);
    // The hex MD5 of uriOf(path): the stem of every cache file of path.
    static QString hashOf(const QString& path);
    // The file's modification time as Thumb::MTime holds it; -1 when the
    // file cannot be read.
    static qint64 modificationTime(const QString& path);

    QString thumbnailPath(const QString& path, ThumbnailSize size) const;
    QString failurePath(const QString& path) const;

    // The cached thumbnail of path when it was made from the file as it is
    // now (same URI, same mtime); a null image otherwise.
    QImage readFresh(const QString& path, qint64 mtime, ThumbnailSize size) const;
    // A failure entry of ours exists for the file as it is now.
    bool hasFreshFailure(const QString& path, qint64 mtime) const;

    // Stores thumbnail (at most size a side) for path with mtime; replaces
    // what was there. False when the cache cannot be written: a thumbnail
    // that cannot be kept is still shown, so this is no error to report.
    bool write(const QString& path, qint64 mtime, const QImage& thumbnail,
               ThumbnailSize size) const;
    // Records that path as it is now could not be read, so that no program
    // of ours tries again until it changes.
    bool writeFailure(const QString& path, qint64 mtime) const;

    // After oldPath was moved to newPath: every thumbnail of oldPath (of
    // every size the desktop keeps, and our failure entry) becomes
    // newPath's, its Thumb::URI and Thumb::MTime rewritten. One that was
    // not fresh for the file, or is no thumbnail, is dropped instead.
    // False when an entry could not be written or removed.
    bool moveEntry(const QString& oldPath, const QString& newPath) const;
    // After path was deleted or sent to the trash: drops its entries.
    bool forget(const QString& path) const;

private:
    bool writePng(const QString& target, const QImage& image, const QString& path,
                  qint64 mtime) const;
    QString entryPath(const QString& folder, const QString& path) const;
    QString m_root;
};

} // namespace velkar

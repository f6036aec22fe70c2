#pragma once

// The files of the thumbnail cache as the cache touches them. The cache
// lies in the user's home where any program of the user's, or a careless
// archive, can leave a symbolic link, a named pipe or a huge file under an
// entry's name; the cache is read by two workers and written while the
// user waits. So an entry is read only when its name is a regular file
// itself (never through a link, never a pipe or device that could block
// the reader for good) and no larger than limit; and it is never written
// through its name: the new content goes into a file of our own, made
// beside it, which then takes the entry's name.

#include <QByteArray>
#include <QString>
#include <optional>

namespace velkar {

class ThumbnailEntryFile {
public:
    // The whole content of the regular file at path; nullopt when there is
    // none, it is anything else, or it is larger than limit bytes.
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
    // Puts data under path: written to a new file of the owner's alone
    // (0600) in path's folder, then renamed over path. Whatever path was (a
    // link, a pipe) is replaced, never written to. False when it fails;
    // nothing is left behind then.
    static bool replace(const QString& path, const QByteArray& data);
    // Removes the name path, whatever it is but a folder (a link goes, its
    // target stays). True when no such name is left.
    static bool remove(const QString& path);
};

} // namespace velkar

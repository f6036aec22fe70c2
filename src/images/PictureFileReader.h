#pragma once

// Where every picture file's bytes come from: the decode workers open files
// only through the reader in force, so that a test or a benchmark can put
// the pictures behind a reader that blocks or is slow. The program's own
// reader opens regular files only (see openRegularFile): a FIFO, a device or
// a socket named like a picture is refused before anything is read.
//
// Called on workers only: the window thread never opens, reads or stats a
// picture file.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>

namespace velkar {

// What tells one state of a file from another: its size and modification
// time. size is -1 when no regular file is at the path.
struct PictureStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;
    bool exists() const { return size >= 0; }
    bool operator==(const PictureStamp&) const = default;
};

class PictureFileReader {
public:
    virtual ~PictureFileReader() = default;

    // The file at path opened for reading, positioned at its start. Throws
    // IOError when it cannot be opened or is not a regular file.
    virtual std::unique_ptr<QIODevice> open(const QString& path) const;
    // The size and time of the regular file at path; size -1 when there is
    // none (missing, a folder, a FIFO, a device).
    virtual PictureStamp stamp(const QString& path) const;

    // The reader in force: the program's own unless a test set another.
    static const PictureFileReader& current();
    // Puts reader in force (null: the program's own again). Set while no
    // worker reads: before the first load and after the last one ends.
    static void setCurrent(const PictureFileReader* reader);
};

// The whole picture file at path through the reader in force, never more
// than maxBytes. Throws IOError when it is not a regular file, cannot be
// read, is larger than maxBytes, or cancel was set while it was read.
QByteArray readPictureFile(const QString& path, qint64 maxBytes,
                           const std::atomic_bool* cancel = nullptr);

} // namespace velkar

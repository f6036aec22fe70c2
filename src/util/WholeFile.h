#pragma once

// Whole-file reads and writes, and the ".bak" copy of a file's previous content.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <memory>

namespace velkar {

// Size in bytes; 0 when no file exists at path (a directory counts as none).
// Throws IOError when the file exists but cannot be opened.
qint32 fileLength(const QString& path);
QString backupName(const QString& path);
// Throws IOError; out is left unchanged on failure.
void readWholeFile(const QString& path, QByteArray& out);
// The new content is written to a temporary file in the same folder and
// flushed; then a copy of the previous file's content replaces its ".bak"
// file; then the new file is renamed into place. Throws IOError; a failure
// at any step leaves the file as it was.
void writeWholeFile(const QString& path, const QByteArray& text);

// Opens the regular file at path for reading. The open itself never waits
// (a FIFO would block it until a writer came), and anything but a regular
// file (a FIFO, a device such as /dev/zero, a socket, a folder) is refused
// before a byte is read. Throws IOError.
std::unique_ptr<QFile> openRegularFile(const QString& path);
// All of device from where it stands, at most maxBytes. Throws IOError when
// it holds more (a file that grew past the size it had), when a read fails,
// or when cancel is set: it is checked between reads of a megabyte, so that
// a slow disk stops within one.
QByteArray readAtMost(QIODevice& device, const QString& path, qint64 maxBytes,
                      const std::atomic_bool* cancel = nullptr);

} // namespace velkar

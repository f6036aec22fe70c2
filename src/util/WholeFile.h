#pragma once

// Whole-file reads and writes, and the ".bak" copy of a file's previous content.

#include <QByteArray>
#include <QString>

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

} // namespace velkar

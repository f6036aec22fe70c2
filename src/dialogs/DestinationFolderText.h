#pragma once

// Folder paths as the destination dialog reads and shows them, and the one
// folder it makes. Only makeFolder asks the disk, and so runs on a worker.

#include <QString>

class QFontMetrics;

namespace velkar {

// The root part of a path: a drive ("C:\"), a network share prefix or the
// file system root; empty for a relative path.
QString rootPart(const QString& path);

// The last component of a directory path given without its trailing
// separator. Works character by character from the end, so that a
// double-byte character whose second byte equals the separator stays whole.
// A path without a separator is a name as a whole.
QString lastFolderName(const QString& path);

// A folder path shortened to fit width pixels in the font of fm: the root
// (or drive), "..." in place of the leading directories, and as many of the
// last directories as fit. When even the root does not fit it is dropped as
// well; at worst the result is empty. A path that fits is returned as it is.
QString fitPathToWidth(const QString& path, const QFontMetrics& fm, int width);

// The folder a typed or pasted text names, as the destination list stores it
// (absolute, cleaned, native separators, a trailing separator); a "file:"
// URL and a leading "~" are taken as a file manager or a shell means them,
// and quotes around the whole are dropped. Empty for an empty text; empty
// with *relative set for a relative path, which would mean nothing to the
// user.
QString folderFromText(const QString& text, bool* relative = nullptr);

// Makes the folder at path, whose parent must exist; a folder there already
// counts as made. Returns the system's reason when it cannot be made, empty
// otherwise. Touches the disk: call it on a worker.
QString makeFolder(const QString& path);

} // namespace velkar

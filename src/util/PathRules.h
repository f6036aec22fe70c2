#pragma once

// How paths compare on the running platform: exactly on file systems that
// keep letter case (Linux), ignoring case where the file system ignores it.

#include <QString>

namespace velkar {

Qt::CaseSensitivity pathCaseSensitivity();
bool samePath(const QString& a, const QString& b);
// A path with its extension (from the last dot of the file-name part)
// replaced by ext, which includes the dot. When a file exists whose name
// differs from the result only in the letter case of the extension, that
// file's spelling is returned, so that x.kvx finds an existing x.KVP or x.kvp.
QString changeExtensionMatchingExisting(const QString& path, const QString& ext);
// The extension of a path in upper case, dot included ("" when none).
QString upperExtension(const QString& path);
// The same as it is written, without a copy: a view into path.
QStringView extensionOf(const QString& path);

// path as it is when it is empty or absolute; otherwise path taken relative
// to folder, cleaned, in native separators. A trailing separator stays, as
// a folder path keeps one.
QString resolveRelativePath(const QString& path, const QString& folder);

// True for a character that separates the parts of a path on this platform.
bool isPathSeparator(QChar c);

// The folder part of a path or mask, with its trailing separator (empty when
// the path has none), and the file-name part.
QString directoryPart(const QString& path);
QString fileNamePart(const QString& path);
// Where the file-name part of path begins (0 when the path has no folder
// part), for taking it without making a string of it.
qsizetype fileNameStart(QStringView path);

} // namespace velkar

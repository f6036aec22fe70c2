/*
 * Works out a path's attribute word from its std::filesystem status; attributesMatch then tests
 * such a word against a wanted mask.
 */
#include "util/FileAttributes.h"

#include "util/PathRules.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace velkar {

bool attributesMatch(quint8 wanted, quint32 attr) {
    // Directories and volume labels fail every mask.
    if (attr & (DirectoryAttribute | VolumeIdAttribute))
        return false;
    // A plain file (word 0) passes only with WantPlain; any other passes when one of its bits is
    // wanted, so wanted 0x03 takes a read-only file.
    return ((wanted & WantPlain) && attr == 0) ||
           ((wanted & WantReadOnly) && (attr & ReadOnlyAttribute)) ||
           ((wanted & WantHidden) && (attr & HiddenAttribute)) ||
           ((wanted & WantSystem) && (attr & SystemAttribute)) ||
           ((wanted & WantArchive) && (attr & ArchiveAttribute));
}

quint32 fileAttributes(const QString& path, bool* ok) {
    QString trimmed = path;
    // Trailing separators go so that "dir/" gives the name "dir"; a lone "/" stays.
    while (trimmed.size() > 1 && isPathSeparator(trimmed.back()))
        trimmed.chop(1);
    const QString name = fileNamePart(trimmed);
    std::error_code ec;
#ifdef Q_OS_WIN
    const fs::file_status st = fs::status(fs::path(path.toStdWString()), ec);
#else
    const fs::file_status st = fs::status(fs::path(QFile::encodeName(path).toStdString()), ec);
#endif
    // A failed status or a missing target, such as a dangling link, gives 0 with ok false.
    const bool exists = !ec && fs::exists(st);
    if (ok)
        *ok = exists;
    if (!exists)
        return 0;
    quint32 a = 0;
    const bool dots = name == QLatin1String(".") || name == QLatin1String("..");
    if (name.startsWith(QLatin1Char('.')) && !dots)
        a |= HiddenAttribute;
    if (fs::is_directory(st))
        a |= DirectoryAttribute;
    else if (!fs::is_regular_file(st))
        a |= SystemAttribute; // fifos, sockets and devices are no files to collect
    if ((st.permissions() & fs::perms::owner_write) == fs::perms::none)
        a |= ReadOnlyAttribute;
    return a;
}

} // namespace velkar

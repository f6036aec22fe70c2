#include "util/FileAttributes.h"

#include "util/PathRules.h"

#include <QFile>
#include <QFileInfo>

#ifdef VELKAR_POSIX_DIR_ENUM
#include <sys/stat.h>
#endif

namespace velkar {

namespace {

bool isDotOrDotDot(const QString& name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

} // namespace

bool attributesMatch(quint8 wanted, quint32 attr) {
    if (attr & (DirectoryAttribute | VolumeIdAttribute))
        return false;
    return ((wanted & WantPlain) && attr == 0) ||
           ((wanted & WantReadOnly) && (attr & ReadOnlyAttribute)) ||
           ((wanted & WantHidden) && (attr & HiddenAttribute)) ||
           ((wanted & WantSystem) && (attr & SystemAttribute)) ||
           ((wanted & WantArchive) && (attr & ArchiveAttribute));
}

#ifdef VELKAR_POSIX_DIR_ENUM

quint32 attributesFromStat(const struct stat& st, bool hidden) {
    quint32 a = hidden ? quint32(HiddenAttribute) : 0u;
    if (S_ISDIR(st.st_mode))
        a |= DirectoryAttribute;
    else if (!S_ISREG(st.st_mode))
        a |= SystemAttribute; // fifos, sockets and devices are no files to collect
    if (!(st.st_mode & S_IWUSR))
        a |= ReadOnlyAttribute;
    return a;
}

#else

quint32 attributesFromInfo(const QFileInfo& info, const QString& name) {
    if (isDotOrDotDot(name))
        return DirectoryAttribute;
    quint32 a = 0;
    if (info.isHidden() || name.startsWith(QLatin1Char('.')))
        a |= HiddenAttribute;
    if (info.isDir())
        a |= DirectoryAttribute;
    else if (!info.isFile())
        a |= SystemAttribute;
    if (!(info.permissions() & QFileDevice::WriteOwner))
        a |= ReadOnlyAttribute;
    return a;
}

#endif

quint32 fileAttributes(const QString& path, bool* ok) {
    QString trimmed = path;
    while (trimmed.size() > 1 && isPathSeparator(trimmed.back()))
        trimmed.chop(1);
    const QString name = fileNamePart(trimmed);
#ifdef VELKAR_POSIX_DIR_ENUM
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    if (isDotOrDotDot(name))
        return DirectoryAttribute | (st.st_mode & S_IWUSR ? 0u : quint32(ReadOnlyAttribute));
    return attributesFromStat(st, name.startsWith(QLatin1Char('.')));
#else
    const QFileInfo info(path);
    if (ok)
        *ok = info.exists();
    return info.exists() ? attributesFromInfo(info, name) : 0;
#endif
}

} // namespace velkar

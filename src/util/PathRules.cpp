#include "util/PathRules.h"

#include "util/FileDir.h"

#include <QFileInfo>

namespace velkar {

Qt::CaseSensitivity pathCaseSensitivity() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool samePath(const QString& a, const QString& b) {
    return a.compare(b, pathCaseSensitivity()) == 0;
}

static qsizetype extensionStart(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    return path.size() - name.size() + dot;
}

QString changeExtensionMatchingExisting(const QString& path, const QString& ext) {
    const qsizetype start = extensionStart(path);
    const QString stem = start < 0 ? path : path.left(start);
    const QString wanted = stem + ext;
    if (QFileInfo::exists(wanted) || pathCaseSensitivity() == Qt::CaseInsensitive)
        return wanted;
    // Try the extension in every mix of letter case; extensions are short,
    // so this is a handful of existence checks instead of a directory scan.
    const qsizetype letters = ext.size();
    if (letters > 8)
        return wanted;
    for (quint32 bits = 0; bits < (1u << letters); ++bits) {
        QString candidate = ext;
        for (qsizetype i = 0; i < letters; ++i)
            candidate[i] = (bits >> i) & 1u ? candidate[i].toLower() : candidate[i].toUpper();
        if (QFileInfo::exists(stem + candidate))
            return stem + candidate;
    }
    return wanted;
}

QString upperExtension(const QString& path) {
    const qsizetype start = extensionStart(path);
    return start < 0 ? QString() : path.mid(start).toUpper();
}

} // namespace velkar

#include "util/PathRules.h"

#include <QDir>
#include <QFileInfo>

namespace velkar {

namespace {

#ifdef Q_OS_WIN
bool separatorChar(QChar c) {
    return c == u'\\' || c == u'/' || c == u':';
}
#else
bool separatorChar(QChar c) {
    return c == u'/';
}
#endif

qsizetype lastSeparator(QStringView path) {
#ifdef Q_OS_WIN
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (separatorChar(path.at(i)))
            return i;
    }
    return -1;
#else
    // One separator: Qt's own search, which a run asks of every file.
    return path.lastIndexOf(u'/');
#endif
}

} // namespace

bool isPathSeparator(QChar c) {
    return separatorChar(c);
}

QString directoryPart(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

QString fileNamePart(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

qsizetype fileNameStart(QStringView path) {
    return lastSeparator(path) + 1;
}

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

static qsizetype extensionStart(QStringView path) {
    const qsizetype name = fileNameStart(path);
    const qsizetype dot = path.sliced(name).lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? -1 : name + dot;
}

QStringView extensionOf(const QString& path) {
    const qsizetype start = extensionStart(path);
    return start < 0 ? QStringView() : QStringView(path).sliced(start);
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

QString resolveRelativePath(const QString& path, const QString& folder) {
    // Nearly every path a program wrote is absolute, and a large job holds
    // hundreds of thousands: the first character settles most of them
    // without a QFileInfo each.
    if (path.isEmpty() || path.startsWith(u'/') || QDir::isAbsolutePath(path))
        return path;
    QString resolved = QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).filePath(path)));
    const bool isFolder = path.endsWith(u'/') || path.endsWith(QDir::separator());
    if (isFolder && !resolved.endsWith(QDir::separator()))
        resolved += QDir::separator();
    return resolved;
}

} // namespace velkar

#include "dialogs/DestinationFolderText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace velkar {

namespace {

const QString Ellipsis = QStringLiteral("...");

QChar Separator() {
    return QDir::separator();
}

} // namespace

// The root part of a path: a drive ("C:\"), a network share prefix or the
// file system root; empty for a relative path.
QString rootPart(const QString& path) {
    const QChar sep = Separator();
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':') && path.at(2) == sep)
        return path.left(3);
    if (path.startsWith(QString(2, sep)))
        return QString(2, sep);
    if (path.startsWith(sep))
        return QString(sep);
    return QString();
}

QString lastFolderName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString fitPathToWidth(const QString& path, const QFontMetrics& fm, int width) {
    const auto fits = [&](const QString& text) { return fm.horizontalAdvance(text) <= width; };
    if (fits(path))
        return path;
    const QChar sep = Separator();
    const QString root = rootPart(path);
    QString rest = path.mid(root.size());
    const bool trailing = rest.endsWith(sep);
    if (trailing)
        rest.chop(1);
    const QStringList parts = rest.split(sep);
    const QString tail = trailing ? QString(sep) : QString();
    // Drop leading directories one by one, keeping the root.
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString text = root + Ellipsis + sep + parts.mid(k).join(sep) + tail;
        if (fits(text))
            return text;
    }
    // Then the root as well.
    if (!rest.isEmpty()) {
        const QString text = Ellipsis + sep + parts.constLast() + tail;
        if (fits(text))
            return text;
    }
    return QString();
}

QString folderFromText(const QString& text, bool* relative) {
    if (relative)
        *relative = false;
    QString path = text.trimmed();
    // A path copied with its quotes, as some file managers and shells do.
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return QString();
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path)) {
        if (relative)
            *relative = true;
        return QString();
    }
    QString folder = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (!folder.endsWith(Separator()))
        folder += Separator();
    return folder;
}

QString makeFolder(const QString& path) {
    std::error_code ec;
    // A folder that is there already is as good as a new one.
    std::filesystem::create_directory(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                      ec);
    return ec ? QString::fromLocal8Bit(ec.message()) : QString();
}

} // namespace velkar

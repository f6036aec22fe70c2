/*
 * Builds clash names by putting one letter or digit before a file name's first dot, and finds the
 * first such name that is free in a folder, asking FileOps.
 */
#include "sorting/ClashNames.h"

namespace velkar {

QLatin1StringView clashLetters() {
    return QLatin1StringView("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

QString withClashLetter(const QString& fileName, QChar letter) {
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // "IMG_0001.JPG.xmp" with 'A' gives "IMG_0001A.JPG.xmp", and "README" gives "READMEA".
    return dot < 0 ? fileName + letter : fileName.left(dot) + letter + fileName.mid(dot);
}

QString makeUniqueName(const QString& fileName, const QString& folder) {
    return makeUniqueName(fileName, folder, SystemFileOps());
}

QString makeUniqueName(const QString& fileName, const QString& folder, const FileOps& ops) {
    for (const QChar c : clashLetters()) {
        const QString candidate = folder + withClashLetter(fileName, c);
        if (!ops.exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace velkar

/*
 * Reads one value straight from a text file's lines, matching the header line and the key exactly,
 * letter case included, and leaving the value untouched, with no trimming or case folding.
 */
#include "util/IniLineReader.h"

#include "util/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace velkar {

bool isKeyLine(const QString& key, const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? QString() : line.left(eq);
    return name == key;
}

QString lineValue(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString readIniLineValue(const QString& path, const QString& section, const QString& key,
                         const QString& def) {
    if (!QFileInfo(path).isFile())
        return def;
    QFile file(path);
    // A settings file that exists but cannot be read gives the defaults, as
    // a missing one does: start-up must complete either way.
    if (!file.open(QIODevice::ReadOnly))
        return def;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return def;
    const QStringList lines = splitLines(decodeText(bytes));

    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    // The whole line must equal the header, so neither " [Main]" nor "[main]" finds section Main.
    qsizetype i = lines.indexOf(header);
    if (i < 0)
        return def;
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // The section ends at the first line beginning with "[", so a later header of the same
        // section is never searched.
        if (line.startsWith(QLatin1Char('[')))
            return def;
        // The key must be the text before the first "=" exactly, so "Key =1" does not match key
        // "Key".
        if (isKeyLine(key, line))
            return lineValue(line);
    }
    return def;
}

} // namespace velkar

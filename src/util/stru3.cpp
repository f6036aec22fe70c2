#include "util/NumberFormatting.h"

#include "util/FileDir.h"
#include "util/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace velkar {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

template <typename S> S trimLeft(const S& s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    return s.mid(i);
}

template <typename S> S trimRight(const S& s) {
    qsizetype n = s.size();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    return s.left(n);
}

// Groups the text after the last space in threes from the right. Every
// element counts as a digit; the only signs looked at are a leading comma
// and a minus sign followed by a comma, which the grouping may leave.
template <typename S, typename C> S insertCommas(const S& s) {
    S reversed;
    int count = 0;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const C c = s.at(i);
        if (c == C(' '))
            break;
        reversed.append(c);
        ++count;
        if (count % 3 == 0)
            reversed.append(C(','));
    }
    S result;
    result.reserve(reversed.size());
    for (qsizetype i = reversed.size() - 1; i >= 0; --i)
        result.append(reversed.at(i));
    if (result.startsWith(C(',')))
        result.remove(0, 1);
    else if (result.size() >= 2 && result.at(0) == C('-') && result.at(1) == C(','))
        result.remove(1, 1);
    return result;
}

template <typename S, typename C> S zeroPad(const S& s, int width) {
    S t = trimRight(trimLeft(s));
    S sign;
    if (!t.isEmpty() && (t.at(0) == C('+') || t.at(0) == C('-'))) {
        sign = t.left(1);
        t.remove(0, 1);
    }
    const qsizetype missing = qsizetype(width) - sign.size() - t.size();
    if (missing > 0)
        t.prepend(S(missing, C('0')));
    return sign + t;
}

bool isContinuation(unsigned char b) {
    return b >= 0x80 && b <= 0xBF;
}

// The length in bytes of the character that starts at p, where avail bytes
// are left (avail >= 1). A multi-byte character cut short by the end of the
// string is as long as what is left of it.
qsizetype charLength(const char* p, qsizetype avail, CodePage cp) {
    const auto lead = static_cast<unsigned char>(p[0]);
    if (!isLeadByte(p[0], cp))
        return 1;
    if (cp == CodePage::ShiftJis)
        return avail >= 2 ? 2 : 1;
    // UTF-8: the lead byte says how long the sequence is; a byte that is
    // no continuation byte ends a broken sequence early, so that an ASCII
    // byte such as "\" after it is never swallowed.
    const qsizetype wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    qsizetype n = 1;
    while (n < wanted && n < avail && isContinuation(static_cast<unsigned char>(p[n])))
        ++n;
    return n;
}

} // namespace

bool isLeadByte(char byte, CodePage cp) {
    const auto b = static_cast<unsigned char>(byte);
    if (cp == CodePage::ShiftJis)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    return b >= 0xC2 && b <= 0xF4;
}

QByteArray trimLeftBlanks(const QByteArray& s) {
    return trimLeft(s);
}
QByteArray trimRightBlanks(const QByteArray& s) {
    return trimRight(s);
}
QByteArray trimBlanks(const QByteArray& s) {
    return trimRight(trimLeft(s));
}

QByteArray groupThousands(const QByteArray& s) {
    return insertCommas<QByteArray, char>(s);
}
QString groupThousands(const QString& s) {
    return insertCommas<QString, QChar>(s);
}

QByteArray zeroPadded(const QByteArray& s, int width) {
    return zeroPad<QByteArray, char>(s, width);
}
QString zeroPadded(const QString& s, int width) {
    return zeroPad<QString, QChar>(s, width);
}

QString fileBaseName(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QByteArray cutFirstChar(QByteArray& s, CodePage cp) {
    if (s.isEmpty())
        return QByteArray();
    const qsizetype n = charLength(s.constData(), s.size(), cp);
    QByteArray c = s.left(n);
    s.remove(0, n);
    return c;
}

int charCount(const QByteArray& s, CodePage cp) {
    int count = 0;
    const char* p = s.constData();
    qsizetype left = s.size();
    while (left > 0) {
        const qsizetype n = charLength(p, left, cp);
        p += n;
        left -= n;
        ++count;
    }
    return count;
}

QByteArray copyChars(const QByteArray& s, int index, int count, CodePage cp) {
    if (count <= 0)
        return QByteArray();
    const char* p = s.constData();
    qsizetype pos = 0;
    const qsizetype size = s.size();
    for (int skip = index - 1; skip > 0 && pos < size; --skip)
        pos += charLength(p + pos, size - pos, cp);
    const qsizetype start = pos;
    for (int taken = 0; taken < count && pos < size; ++taken)
        pos += charLength(p + pos, size - pos, cp);
    return s.mid(start, pos - start);
}

QByteArray cutLastChar(QByteArray& s, CodePage cp) {
    // Character boundaries are found from the front: reading backwards
    // would take the second byte of a double-byte character (which may be
    // 0x5C) for a character of its own.
    const char* p = s.constData();
    const qsizetype size = s.size();
    qsizetype pos = 0;
    qsizetype last = 0;
    while (pos < size) {
        last = pos;
        pos += charLength(p + pos, size - pos, cp);
    }
    QByteArray c = s.mid(last);
    s.truncate(last);
    return c;
}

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
    qsizetype i = lines.indexOf(header);
    if (i < 0)
        return def;
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1Char('[')))
            return def;
        if (isKeyLine(key, line))
            return lineValue(line);
    }
    return def;
}

} // namespace velkar

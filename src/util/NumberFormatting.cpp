/*
 * Formats number texts for display: groupThousands inserts commas every three characters from the
 * right of the text after its last space, and zeroPadded trims blanks and left-pads with zeros
 * after an optional sign.
 */
#include "util/NumberFormatting.h"

namespace velkar {

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimBlanks(const QString& s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s.at(begin)))
        ++begin;
    while (end > begin && isBlank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

// Only the characters after the last space are kept, since the backward walk stops there. For
// example, "5242880" collects "088,242,5", which reads "5,242,880" reversed. For "123456", a comma
// follows the sixth character, so the leading comma is removed. For "-123", the text comes out as
// "-,123", and the comma after the minus is removed.
QString groupThousands(const QString& s) {
    // Grouped from the right: the only signs looked at are a leading comma
    // and a minus sign followed by a comma, which the grouping may leave.
    QString reversed;
    int count = 0;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(' '))
            break;
        reversed.append(c);
        ++count;
        if (count % 3 == 0)
            reversed.append(QLatin1Char(','));
    }
    QString result;
    result.reserve(reversed.size());
    for (qsizetype i = reversed.size() - 1; i >= 0; --i)
        result.append(reversed.at(i));
    if (result.startsWith(QLatin1Char(',')))
        result.remove(0, 1);
    else if (result.size() >= 2 && result.at(0) == QLatin1Char('-') &&
             result.at(1) == QLatin1Char(','))
        result.remove(1, 1);
    return result;
}

// The width counts the sign: "  -42" with width 5 gives "-" and "42", and missing = 5 - 1 - 2 = 2,
// so the result is "-0042". When missing is zero or below, the text stays as it is.
QString zeroPadded(const QString& s, int width) {
    QString t = trimBlanks(s);
    QString sign;
    if (!t.isEmpty() && (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-'))) {
        sign = t.left(1);
        t.remove(0, 1);
    }
    const qsizetype missing = qsizetype(width) - sign.size() - t.size();
    if (missing > 0)
        t.prepend(QString(missing, QLatin1Char('0')));
    return sign + t;
}

} // namespace velkar

/*
 * Converts clock corrections between typed text and signed seconds. Both functions use the same
 * h:mm:ss form, so a shown value within MaxTimeShift parses back to the same number.
 */
#include "core/TimeShift.h"

#include <QRegularExpression>

namespace velkar {

std::optional<qint64> parseTimeShift(QStringView text) {
    static const QRegularExpression pattern(
        QStringLiteral("^([+\\-\\x{2212}]?)(\\d{1,4})(?::(\\d{1,2}))?(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 hours = match.capturedView(2).toLongLong();
    const qint64 minutes = match.capturedView(3).isEmpty() ? 0 : match.capturedView(3).toLongLong();
    const qint64 seconds = match.capturedView(4).isEmpty() ? 0 : match.capturedView(4).toLongLong();
    if (minutes >= 60 || seconds >= 60)
        return std::nullopt;
    const qint64 total = hours * 3600 + minutes * 60 + seconds;
    // Example: "-1:05" gives 3600 + 300 = 3900, returned as -3900. "9999" gives 35996400, which is
    // above the bound and is refused.
    if (total > MaxTimeShift)
        return std::nullopt;
    return match.capturedView(1).isEmpty() || match.capturedView(1) == u"+" ? total : -total;
}

QString timeShiftText(qint64 seconds) {
    const qint64 size = seconds < 0 ? -seconds : seconds;
    return QStringLiteral("%1%2:%3:%4")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(size / 3600)
        .arg(size / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(size % 60, 2, 10, QLatin1Char('0'));
}

} // namespace velkar

#include "images/ShootingInfo.h"

namespace velkar {

QString ShootingInfo::cameraKey() const {
    return make + QLatin1Char('\n') + model + QLatin1Char('\n') + serialNumber;
}

namespace {

// The number written in text[from, from + digits), or -1 when any of those
// characters is not a digit.
int digitsAt(const QByteArray& text, int from, int digits) {
    int value = 0;
    for (int i = from; i < from + digits; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

int exifSubSecondMs(const QByteArray& subSeconds) {
    const QByteArray digits = subSeconds.trimmed();
    if (digits.isEmpty())
        return -1;
    int ms = 0;
    for (int i = 0; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return -1;
        if (i < 3)
            ms += (digits[i] - '0') * (i == 0 ? 100 : i == 1 ? 10 : 1);
    }
    return ms;
}

namespace {

// The seconds ahead of UTC of an OffsetTime value ("+09:00", "-05:30");
// false when it is malformed or beyond the 14 hours any place keeps.
bool offsetSeconds(const QByteArray& offset, int& seconds) {
    const QByteArray o = offset.trimmed();
    if (o.size() != 6 || (o[0] != '+' && o[0] != '-') || o[3] != ':')
        return false;
    const int hours = digitsAt(o, 1, 2), minutes = digitsAt(o, 4, 2);
    if (hours < 0 || minutes < 0 || minutes > 59 || hours * 60 + minutes > 14 * 60)
        return false;
    seconds = (o[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

} // namespace

QDateTime exifDateTime(const QByteArray& dateTime, const QByteArray& subSeconds,
                       const QByteArray& offset) {
    // "YYYY:MM:DD HH:MM:SS"; some programs write the date with dashes.
    const QByteArray& t = dateTime;
    if (t.size() < 19 || (t[4] != ':' && t[4] != '-') || t[7] != t[4] ||
        (t[10] != ' ' && t[10] != 'T') || t[13] != ':' || t[16] != ':')
        return {};
    const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
    const int ms = qMax(0, exifSubSecondMs(subSeconds));
    const QTime time(digitsAt(t, 11, 2), digitsAt(t, 14, 2), digitsAt(t, 17, 2), ms);
    if (!date.isValid() || !time.isValid())
        return {};
    int seconds = 0;
    if (offsetSeconds(offset, seconds))
        return QDateTime(date, time, Qt::OffsetFromUTC, seconds);
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace velkar

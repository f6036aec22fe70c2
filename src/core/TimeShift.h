#pragma once

// A correction of a camera's clock, in whole seconds, as the user types it
// and as the program shows it: a sign, hours, minutes and seconds
// ("+1:05:00", "-0:00:30"). The job keeps it per picture (JobEntry) and the
// data file with each picture it applies to.

#include <QString>
#include <QStringView>
#include <optional>

namespace velkar {

// The largest correction taken: a clock set a year off is the most anyone
// has to mend, and the bound keeps every time in range.
inline constexpr qint64 MaxTimeShift = 366LL * 24 * 3600;

// Parses "[+|-]h[:mm[:ss]]" (blanks around it ignored; minutes and seconds
// below 60, hours as many as MaxTimeShift allows). Empty when the text is
// anything else.
std::optional<qint64> parseTimeShift(QStringView text);

// "+h:mm:ss" or "-h:mm:ss"; "+0:00:00" for no correction.
QString timeShiftText(qint64 seconds);

} // namespace velkar

#pragma once

// Number texts as the status bar and the menus show them.

#include <QString>

namespace velkar {

// Groups the text after the last space in threes from the right with commas
// ("5242880" becomes "5,242,880"). Every character counts as a digit.
QString groupThousands(const QString& s);

// The text without its surrounding blanks (spaces and tabs), its digits
// padded with zeros to width characters after an optional sign; never cut.
QString zeroPadded(const QString& s, int width);

} // namespace velkar

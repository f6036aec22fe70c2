#pragma once

// The font the window draws Japanese with. Half-width katakana, which the
// menus and messages use throughout, carry their voiced marks as separate
// characters (ﾊﾟ is ﾊ and ﾟ): a font made for them draws the pair as one
// letter, while the fallback the desktop picks for a Latin font often sets
// the mark apart from its letter. Noto Sans CJK JP draws them properly and
// is preferred for the characters the window's own font lacks when it is
// installed; the Latin text keeps the desktop's font.

#include <QFont>
#include <QStringList>

namespace velkar {

// The family preferred for Japanese text.
QString preferredCjkFamily();

// base with the preferred family after its own, when installed is among
// the installed families and base does not already name it; otherwise base.
QFont withPreferredCjkFamily(const QFont& base, const QStringList& installed);

} // namespace velkar

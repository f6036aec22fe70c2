/*
 * Appends the preferred CJK family after a font's own families, and only when it is installed and
 * not yet named. Latin text keeps the base font and Japanese falls through to the CJK one.
 */
#include "app/CjkFont.h"

namespace velkar {

QString preferredCjkFamily() {
    return QStringLiteral("Noto Sans CJK JP");
}

QFont withPreferredCjkFamily(const QFont& base, const QStringList& installed) {
    const QString cjk = preferredCjkFamily();
    if (!installed.contains(cjk, Qt::CaseInsensitive))
        return base;
    QStringList families = base.families();
    // A font with no family list set reports only its single family, which must head the list so
    // it keeps priority.
    if (families.isEmpty())
        families << base.family();
    if (families.contains(cjk, Qt::CaseInsensitive))
        return base;
    families << cjk;
    QFont font = base;
    font.setFamilies(families);
    return font;
}

} // namespace velkar

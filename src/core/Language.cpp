#include "core/Language.h"

namespace velkar {

Language chooseLanguage(const QString& setting, const QLocale& locale) {
    const QString forced = setting.trimmed().toLower();
    if (forced == QLatin1String("ja"))
        return Language::Japanese;
    if (forced == QLatin1String("en"))
        return Language::English;
    // The C locale is what a system without a language setting reports; the
    // program's own texts are the natural choice there.
    if (locale.language() == QLocale::Japanese || locale.language() == QLocale::C)
        return Language::Japanese;
    return Language::English;
}

QString languageCode(Language language) {
    return language == Language::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
}

} // namespace velkar

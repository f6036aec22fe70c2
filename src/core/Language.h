#pragma once

// The language of the program's windows. The texts in the code are the
// Japanese ones, shown for a Japanese locale and for the C/POSIX locale (a
// system without a language set); every other locale gets the English
// translation. The settings file's [Advanced] Language key ("ja" or "en")
// overrides the locale. Only what is shown depends on it, never what the
// program writes to a file.

#include <QLocale>
#include <QString>

namespace velkar {

enum class Language { Japanese, English };

// setting: the Language key's value, empty when absent; an unknown value
// counts as absent.
Language chooseLanguage(const QString& setting, const QLocale& locale);

// "ja" or "en", as translation files are named.
QString languageCode(Language language);

} // namespace velkar

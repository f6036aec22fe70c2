#pragma once

// The translations of one language, installed into the application for as
// long as this object lives: the program's own catalogue (none for
// Japanese, the language of the texts in the code) and Qt's catalogue for
// its own dialogs, so that a file dialog speaks the window's language. The
// default locale follows the language too, which picks the help page.

#include "core/Language.h"

#include <QTranslator>
#include <memory>

namespace velkar {

class Translations {
public:
    explicit Translations(Language language);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    Language language() const { return m_language; }
    // Whether Qt's catalogue for the language was found (Debian's
    // qt6-translations-l10n); English needs none.
    bool hasQtCatalogue() const { return m_qt != nullptr; }

    // Where the program's catalogues are built in.
    static QString programCatalogueFolder() { return QStringLiteral(":/i18n"); }

private:
    Language m_language;
    QLocale m_previousLocale;
    std::unique_ptr<QTranslator> m_program;
    std::unique_ptr<QTranslator> m_qt;
};

} // namespace velkar

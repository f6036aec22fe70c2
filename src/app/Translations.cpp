/*
 * Installs the program's and Qt's catalogues for one language in the constructor, and takes them
 * out again in the destructor along with the default locale. The texts therefore follow the
 * language for exactly as long as the object lives.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace velkar {

namespace {

// A catalogue that cannot be read or installed gives null, so only translators really installed
// are kept and later removed.
std::unique_ptr<QTranslator> load(const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

} // namespace

Translations::Translations(Language language) : m_language(language) {
    const QString code = languageCode(language);
    if (language != Language::Japanese)
        m_program = load(QStringLiteral("velkar_") + code, programCatalogueFolder());
    // qtbase holds the texts of the file dialog, the message boxes and the
    // standard buttons.
    if (language != Language::English)
        m_qt = load(QStringLiteral("qtbase_") + code,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Kept before the default changes, so that the destructor can put the earlier locale back.
    m_previousLocale = QLocale();
    QLocale::setDefault(language == Language::Japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                                       : QLocale(QLocale::English));
}

Translations::~Translations() {
    if (m_program)
        QCoreApplication::removeTranslator(m_program.get());
    if (m_qt)
        QCoreApplication::removeTranslator(m_qt.get());
    QLocale::setDefault(m_previousLocale);
}

} // namespace velkar

/*
 * Checks how the program picks its interface language. chooseLanguage weighs a setting text
 * against a locale, and readLanguageSetting takes that text from a settings file on disk. Each
 * readLanguageSetting row writes its bytes to a fresh temporary file and reads them back. It then
 * also reads a file that does not exist.
 */
#include "core/Language.h"
#include "core/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void chooseLanguage_data();
    void chooseLanguage();
    void readLanguageSetting_data();
    void readLanguageSetting();
};

// A recognised setting wins over the locale once it is trimmed and its letter case ignored. A null
// or unknown setting leaves the choice to the locale: Japanese and the C locale give Japanese, and
// every other locale shown gives English.
void TestLanguage::chooseLanguage_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Language>("expected");
    QTest::newRow("Japanese locale") << QString() << "ja_JP" << Language::Japanese;
    QTest::newRow("C locale") << QString() << "C" << Language::Japanese;
    QTest::newRow("English locale") << QString() << "en_US" << Language::English;
    QTest::newRow("any other locale") << QString() << "de_DE" << Language::English;
    QTest::newRow("ja forced under English") << "ja"
                                             << "en_GB" << Language::Japanese;
    QTest::newRow("en forced under Japanese") << "en"
                                              << "ja_JP" << Language::English;
    QTest::newRow("en forced under C") << "en"
                                       << "C" << Language::English;
    QTest::newRow("letter case and spaces ignored") << " JA "
                                                    << "fr_FR" << Language::Japanese;
    QTest::newRow("unknown value: the locale decides") << "fr"
                                                       << "ja_JP" << Language::Japanese;
    QTest::newRow("unknown value under English") << "klingon"
                                                 << "en_US" << Language::English;
}

void TestLanguage::chooseLanguage() {
    QFETCH(QString, setting);
    QFETCH(QString, locale);
    QFETCH(Language, expected);
    // The locale comes from its name, so the "C" rows test the locale that names no language,
    // which counts as Japanese.
    QCOMPARE(velkar::chooseLanguage(setting, QLocale(locale)), expected);
}

// Only Language under [Advanced] counts, in any letter case. The same key under [Setting], a
// missing key or an empty file all give a null string.
void TestLanguage::readLanguageSetting_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("set") << QByteArray("[Advanced]\r\nLanguage=en\r\n") << "en";
    QTest::newRow("section and key in any letter case")
        << QByteArray("[advanced]\r\nlanguage=ja\r\n") << "ja";
    QTest::newRow("beside other keys")
        << QByteArray("[Advanced]\r\nAdvancedMenu=1\r\nLanguage=ja\r\nNumberSend=0\r\n") << "ja";
    QTest::newRow("in another section") << QByteArray("[Setting]\r\nLanguage=en\r\n") << QString();
    QTest::newRow("no key") << QByteArray("[Advanced]\r\nAdvancedMenu=1\r\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestLanguage::readLanguageSetting() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // Each row gets its own directory, removed when dir goes out of scope, so no file survives
    // into the next row.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("velkar.INI"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(velkar::readLanguageSetting(path), expected);
    // A missing file is no error at start-up.
    QCOMPARE(velkar::readLanguageSetting(dir.filePath(QStringLiteral("missing.INI"))), QString());
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_Language.moc"

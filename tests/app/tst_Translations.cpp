// The languages of the real window: the English translation reaches every
// text the window and its dialogs show, the Japanese texts stay exactly the
// code's own wherever Japanese is chosen, and Qt's own dialogs speak the
// program's language.

#include "support_window.h"

#include "app/Translations.h"
#include "core/StatusTexts.h"
#include "dialogs/HelpViewer.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Every text the window and the dialogs it owns show, named by where it is.
QStringList shownTexts(const MainWindow& window) {
    QStringList texts;
    // Each entry reads class/objectName/kind=text. Two windows built the same way then give lists
    // that can be compared entry for entry, and a failure names where the text sits. Empty texts
    // are skipped.
    const auto add = [&](const QObject* o, const QString& kind, const QString& text) {
        if (!text.isEmpty())
            texts << o->metaObject()->className() + QLatin1Char('/') + o->objectName() +
                         QLatin1Char('/') + kind + QLatin1Char('=') + text;
    };
    // The window itself is not among its own children, so it is put first to get its title in as
    // well. The list keeps findChildren' order, which the comparison in
    // japaneseTextsAreTheCodesOwn relies on.
    QList<QObject*> objects = window.findChildren<QObject*>();
    objects.prepend(const_cast<MainWindow*>(&window));
    // One object can pass several of these casts: a push button is a widget and an abstract
    // button. The checks are therefore separate ifs, not else-ifs, and such an object adds one
    // entry for each kind of text it carries.
    for (const QObject* o : std::as_const(objects)) {
        if (const auto* action = qobject_cast<const QAction*>(o)) {
            add(o, QStringLiteral("text"), action->text());
            // A separator shows no text, so it adds no toolTip entry.
            add(o, QStringLiteral("toolTip"),
                action->isSeparator() ? QString() : action->toolTip());
        }
        if (const auto* widget = qobject_cast<const QWidget*>(o)) {
            // Only a top-level window, the main window or a dialog it owns, shows its title. A
            // child widget's title is never seen, so it is left out.
            if (widget->isWindow())
                add(o, QStringLiteral("title"), widget->windowTitle());
            add(o, QStringLiteral("whatsThis"), widget->whatsThis());
            add(o, QStringLiteral("toolTip"), widget->toolTip());
        }
        if (const auto* label = qobject_cast<const QLabel*>(o))
            add(o, QStringLiteral("text"), label->text());
        if (const auto* button = qobject_cast<const QAbstractButton*>(o))
            add(o, QStringLiteral("text"), button->text());
        if (const auto* group = qobject_cast<const QGroupBox*>(o))
            add(o, QStringLiteral("title"), group->title());
        if (const auto* menu = qobject_cast<const QMenu*>(o))
            add(o, QStringLiteral("title"), menu->title());
        // Each tab label and each combo box item counts as a shown text of its own; the
        // destination box's items enter this way.
        if (const auto* tabs = qobject_cast<const QTabWidget*>(o))
            for (int i = 0; i < tabs->count(); ++i)
                add(o, QStringLiteral("tab"), tabs->tabText(i));
        if (const auto* box = qobject_cast<const QComboBox*>(o))
            for (int i = 0; i < box->count(); ++i)
                add(o, QStringLiteral("item"), box->itemText(i));
    }
    return texts;
}

// The ranges cover the CJK punctuation, kana and ideograph blocks, and the halfwidth and fullwidth
// forms. The last of these holds the halfwidth katakana of texts such as "ﾌｧｲﾙ".
bool hasJapanese(const QString& text) {
    static const QRegularExpression japanese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(japanese);
}

// The window's menus open the way a user opens them, so that menus that
// fill themselves on opening have their items.
void openAllMenus(const WindowFixture& f) {
    // The advanced menu is among these five; each caller here sets AdvancedMenu=1 before starting
    // the window.
    for (const char* name : {"menuFile", "menuView", "menuSettings", "menuAdvanced", "menuHelp"})
        f.openMenu(QString::fromLatin1(name));
}

} // namespace

// Each slot builds windows or Qt dialogs while a Translations of some language is alive, then
// checks what they show against fixed texts or against a window built with no catalogue.
class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void englishWindowShowsEnglishMenus();
    void englishWindowHasNoJapaneseText();
    void englishMenusHaveEnglishAccessKeys();
    void englishHelpPage();
    void countsTakeTheirPluralForm_data();
    void countsTakeTheirPluralForm();
    void japaneseTextsAreTheCodesOwn_data();
    void japaneseTextsAreTheCodesOwn();
    void qtDialogsSpeakTheProgramsLanguage_data();
    void qtDialogsSpeakTheProgramsLanguage();
};

void TestTranslations::englishWindowShowsEnglishMenus() {
    // Made before the fixture so that the window is built while English is in force; it stays
    // alive until the test ends.
    const Translations translations(Language::English);
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAdvancedMenu=1\r\n");
    f.start();
    QCOMPARE(f.menuAction(QStringLiteral("menuFile"))->text(), QStringLiteral("&File"));
    QCOMPARE(f.menuAction(QStringLiteral("menuView"))->text(), QStringLiteral("&View"));
    QCOMPARE(f.menuAction(QStringLiteral("menuSettings"))->text(), QStringLiteral("&Settings"));
    QCOMPARE(f.menuAction(QStringLiteral("menuAdvanced"))->text(), QStringLiteral("&Advanced"));
    QCOMPARE(f.menuAction(QStringLiteral("menuHelp"))->text(), QStringLiteral("&Help"));
    QCOMPARE(f.action(QStringLiteral("actionMove"))->text(), QStringLiteral("&Move"));
    // Item 0 of the destination box is its cancel entry.
    QCOMPARE(f.destinationBox()->itemText(0), QStringLiteral("Cancel"));
    // The file dialog is asked in English too.
    f.dialogs->setNextFileNames({});
    // With no names queued, the file dialog returns nothing. Only the title of the request it
    // received is checked.
    f.action(QStringLiteral("actionSelectFiles"))->trigger();
    QCOMPARE(f.dialogs->requests().constLast().title, QStringLiteral("Select Files to Send"));
}

void TestTranslations::englishWindowHasNoJapaneseText() {
    const Translations translations(Language::English);
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAdvancedMenu=1\r\nNumberSend=1\r\n");
    f.start();
    openAllMenus(f);
    const QStringList texts = shownTexts(*f.window);
    // Demanding more than 50 texts keeps an empty or broken walk from passing with nothing to
    // find.
    QVERIFY(texts.size() > 50);
    QStringList japanese;
    for (const QString& text : texts)
        if (hasJapanese(text))
            japanese << text;
    // On failure, every Japanese-bearing entry is printed, one per line.
    QVERIFY2(japanese.isEmpty(), qPrintable(japanese.join(QLatin1Char('\n'))));
}

// An English menu item marks its access key inside the word ("Save &As..."),
// not in brackets after it as Japanese menus do ("Save As(&R)..."), and no
// two items of one menu share a key, or the key would only cycle between
// them.
void TestTranslations::englishMenusHaveEnglishAccessKeys() {
    const Translations translations(Language::English);
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAdvancedMenu=1\r\nNumberSend=1\r\n");
    f.start();
    openAllMenus(f);
    // Matches a single letter or digit in brackets, with or without "&". "Save As(&R)..." matches;
    // "Save &As..." does not.
    static const QRegularExpression bracketed(QStringLiteral("\\(&?[A-Za-z0-9]\\)"));
    QStringList faults;
    const QList<QMenu*> menus = f.window->findChildren<QMenu*>();
    QVERIFY(menus.size() >= 5);
    for (const QMenu* menu : menus) {
        QHash<QChar, QString> keys;
        for (const QAction* action : menu->actions()) {
            const QString text = action->text();
            if (action->isSeparator() || text.isEmpty())
                continue;
            if (text.contains(bracketed))
                faults << menu->objectName() + QStringLiteral(": bracketed key: ") + text;
            QString plain = text;
            // "&&" shows a literal ampersand, so it is removed first. In "Cut && &Paste" the key
            // is then found at "P", not at the second "&" of the pair.
            plain.replace(QStringLiteral("&&"), QString());
            const qsizetype at = plain.indexOf(QLatin1Char('&'));
            // An item with no "&", or with "&" as its last character, has no access key.
            if (at < 0 || at + 1 >= plain.size())
                continue; // items named by the user (destinations) carry none
            // Lowercased, so "&Save" and "&send" count as one key.
            const QChar key = plain.at(at + 1).toLower();
            if (keys.contains(key))
                faults << menu->objectName() + QStringLiteral(": ") + keys.value(key) +
                              QStringLiteral(" and ") + text + QStringLiteral(" share a key");
            // The latest item wins the entry; a third item on the same key is still reported,
            // against the second.
            keys.insert(key, text);
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestTranslations::englishHelpPage() {
    // The English page is read inside its own block, so that English Translations ends before the
    // Japanese one below is made. The same embeddedHelpFile() call then yields the Japanese page.
    QByteArray page;
    {
        const Translations translations(Language::English);
        QFile file(HelpViewer::embeddedHelpFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        page = file.readAll();
    }
    QVERIFY(page.contains("<html lang=\"en\">"));
    // The topics the dialogs' help buttons open are there in English too.
    for (const char* anchor : {"name=\"410\"", "name=\"420\"", "name=\"contents\""})
        QVERIFY2(page.contains(anchor), anchor);
    // This checks the whole page, not just its lang attribute.
    QVERIFY(!hasJapanese(QString::fromUtf8(page)));

    const Translations japanese(Language::Japanese);
    QFile file(HelpViewer::embeddedHelpFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("<html lang=\"ja\">"));
}

void TestTranslations::countsTakeTheirPluralForm_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");
    // The undo text joins two counts with two spaces between them. Each row needs both of its
    // forms to agree in number.
    QTest::newRow("English, one") << Language::English << 1
                                  << QStringList{
                                         "1 file could not be processed",
                                         "Left out 1 file that was not found",
                                         "Left 1 file assigned to the trash where it is",
                                         "1 changed copy kept  1 file could not be taken back",
                                         "Completed an interrupted move (1 file)",
                                         "Kept 1 file that could not be confirmed at both places"};
    QTest::newRow("English, two") << Language::English << 2
                                  << QStringList{
                                         "2 files could not be processed",
                                         "Left out 2 files that were not found",
                                         "Left 2 files assigned to the trash where they are",
                                         "2 changed copies kept  2 files could not be taken back",
                                         "Completed an interrupted move (2 files)",
                                         "Kept 2 files that could not be confirmed at both places"};
    // Japanese has one form: the texts are the code's own, count in place.
    QTest::newRow("Japanese, one")
        << Language::Japanese << 1
        << QStringList{"1 ﾌｧｲﾙを処理できませんでした",
                       "見つからないﾌｧｲﾙを1個除きました",
                       "ゴミ箱行きの 1 ﾌｧｲﾙを元の場所に残しました",
                       "変更されたｺﾋﾟｰ 1 個は残しました  1 ﾌｧｲﾙを元に戻せませんでした",
                       "中断された移動を完了しました (1 ﾌｧｲﾙ)",
                       "確認できなかった 1 ﾌｧｲﾙは両方の場所に残しました"};
    QTest::newRow("Japanese, two")
        << Language::Japanese << 2
        << QStringList{"2 ﾌｧｲﾙを処理できませんでした",
                       "見つからないﾌｧｲﾙを2個除きました",
                       "ゴミ箱行きの 2 ﾌｧｲﾙを元の場所に残しました",
                       "変更されたｺﾋﾟｰ 2 個は残しました  2 ﾌｧｲﾙを元に戻せませんでした",
                       "中断された移動を完了しました (2 ﾌｧｲﾙ)",
                       "確認できなかった 2 ﾌｧｲﾙは両方の場所に残しました"};
}

void TestTranslations::countsTakeTheirPluralForm() {
    QFETCH(Language, language);
    QFETCH(int, count);
    QFETCH(QStringList, expected);
    using namespace velkar::statusText;
    const Translations translations(language);
    // undoIncomplete is given the count twice, so one row checks both of its counts in the same
    // plural form.
    QCOMPARE((QStringList{filesNotProcessed(count), missingFilesDropped(count),
                          trashFilesLeft(count), undoIncomplete(count, count),
                          interruptedMoveCompleted(count), unconfirmedFilesKept(count)}),
             expected);
}

void TestTranslations::japaneseTextsAreTheCodesOwn_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("locale");
    // Three roads to Japanese: an explicit Language=ja setting over an English locale, the C
    // locale with no setting, and a Japanese locale with no setting.
    QTest::newRow("Language=ja under an English locale") << "ja"
                                                         << "en_US";
    QTest::newRow("C locale") << QString() << "C";
    QTest::newRow("Japanese locale") << QString() << "ja_JP";
}

void TestTranslations::japaneseTextsAreTheCodesOwn() {
    QFETCH(QString, setting);
    QFETCH(QString, locale);
    const QByteArray settings = "[Advanced]\r\nAdvancedMenu=1\r\nNumberSend=1\r\n";
    QStringList codeTexts;
    {
        // No catalogue at all: the texts as the code has them.
        WindowFixture f;
        f.settings({}, {}, settings);
        f.start();
        openAllMenus(f);
        codeTexts = shownTexts(*f.window);
    }
    // The chosen language must be Japanese before its catalogue is applied, or the comparison
    // below would test nothing.
    const Language language = chooseLanguage(setting, QLocale(locale));
    QCOMPARE(language, Language::Japanese);
    const Translations translations(language);
    WindowFixture f;
    f.settings({}, {}, settings);
    f.start();
    openAllMenus(f);
    // Every shown text, item by item, must equal the no-catalogue window's. Loading Japanese
    // changes nothing.
    QCOMPARE(shownTexts(*f.window), codeTexts);
    QCOMPARE(f.menuAction(QStringLiteral("menuFile"))->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
    QCOMPARE(f.destinationBox()->itemText(0), QStringLiteral("取り消し"));
}

void TestTranslations::qtDialogsSpeakTheProgramsLanguage_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("Japanese") << Language::Japanese << QStringLiteral("開く(&O)")
                              << QStringLiteral("キャンセル") << QStringLiteral("ファイル名(&N):");
    QTest::newRow("English") << Language::English << QStringLiteral("&Open")
                             << QStringLiteral("Cancel") << QStringLiteral("File &name:");
}

void TestTranslations::qtDialogsSpeakTheProgramsLanguage() {
    QFETCH(Language, language);
    QFETCH(QString, open);
    QFETCH(QString, cancel);
    QFETCH(QString, fileName);
    const Translations translations(language);
    // Only Japanese loads a catalogue for Qt's own texts; the English row expects Qt's
    // untranslated texts.
    QCOMPARE(translations.hasQtCatalogue(), language == Language::Japanese);

    // Qt's own file dialog, as the program's file dialogs show it.
    QFileDialog dialog;
    // A native dialog has no Qt widgets to find. Qt's own dialog builds the button box and
    // "fileNameLabel" that the checks below look up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), open);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), cancel);
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), fileName);

    // And a message box's standard buttons.
    QMessageBox box(QMessageBox::Question, QStringLiteral("VELKAR"), QStringLiteral("?"),
                    QMessageBox::Cancel);
    // The message box's Cancel must read the same as the file dialog's in each language.
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
}

QTEST_MAIN(TestTranslations)
#include "tst_Translations.moc"

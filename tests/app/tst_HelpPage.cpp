// The help page tells the truth about today's window: every command of its
// menus is named there by the text its menu shows, and every shortcut is
// given, in both languages.

#include "support_window.h"

#include "app/Translations.h"
#include "dialogs/HelpViewer.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// A menu text as a sentence names it: without its access key, the bracket
// that holds one in Japanese menus and the dots of a command that asks.
QString plainCommandName(QString text) {
    static const QRegularExpression bracketedKey(QStringLiteral("\\((&)?[A-Za-z0-9]\\)"));
    text.remove(bracketedKey);
    text.remove(QStringLiteral("..."));
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

QString helpPageText() {
    QFile file(HelpViewer::embeddedHelpFile());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QTextDocumentFragment::fromHtml(QString::fromUtf8(file.readAll())).toPlainText();
}

} // namespace

class TestHelpPage : public QObject {
    Q_OBJECT

private slots:
    void namesEveryCommandAndShortcut_data() {
        QTest::addColumn<Language>("language");
        QTest::newRow("Japanese") << Language::Japanese;
        QTest::newRow("English") << Language::English;
    }

    void namesEveryCommandAndShortcut() {
        QFETCH(Language, language);
        const Translations translations(language);
        WindowFixture f;
        f.settings({QStringLiteral("dest")}, {f.path(QStringLiteral("dest/"))},
                   "[Advanced]\r\nAdvancedMenu=1\r\nNumberSend=1\r\n");
        f.start();
        for (const char* name :
             {"menuFile", "menuView", "menuSettings", "menuAdvanced", "menuHelp"})
            f.openMenu(QString::fromLatin1(name));
        const QString page = helpPageText();
        QVERIFY(!page.isEmpty());

        QStringList missing;
        for (const QMenu* menu : f.window->findChildren<QMenu*>()) {
            for (const QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->objectName().startsWith(u"action"))
                    continue;
                // The items of the destination submenu are named by the user.
                const bool named = !action->objectName().startsWith(u"actionNextDestination");
                const QString name = plainCommandName(action->text());
                if (named && !page.contains(name))
                    missing << action->objectName() + QStringLiteral(": ") + name;
                for (const QKeySequence& key : action->shortcuts()) {
                    const QString keyText = key.toString(QKeySequence::NativeText);
                    if (!page.contains(keyText))
                        missing << action->objectName() + QStringLiteral(" key: ") + keyText;
                }
            }
        }
        for (const QString& m : std::as_const(missing))
            qWarning("not in the help page: %s", qPrintable(m));
        QVERIFY(missing.isEmpty());
    }
};

QTEST_MAIN(TestHelpPage)
#include "tst_HelpPage.moc"

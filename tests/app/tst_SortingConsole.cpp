// The sorting console: keys in the destination box, the file box and the
// navigation commands, driven on the real window.

#include "support_window.h"

#include "app/MainMenus.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "dialogs/DestinationDialog.h"
#include "dialogs/NumberPalette.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// A window with destinations Apple (/a/), Banana (/b/), Berry (/b/ again)
// and Cherry (/c/), and the given number of small pictures gathered.
MainWindow& sortingWindow(WindowFixture& f, int files, const QByteArray& extra = QByteArray()) {
    f.settings({"Apple", "Banana", "Berry", "Cherry"}, {"/a/", "/b/", "/b/", "/c/"}, extra);
    MainWindow& w = f.start();
    QStringList names;
    for (int i = 0; i < files; ++i)
        names << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    if (!names.isEmpty()) {
        f.dialogs->setNextFileNames(names);
        f.action("actionSelectFiles")->trigger();
    }
    f.destinationBox()->setFocus();
    return w;
}

void key(const WindowFixture& f, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(f.destinationBox(), k, m);
}

} // namespace

class TestSortingConsole : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void letterAssignsAndAdvances();
    void quickLettersAreSeparateChoices();
    void lastFileStaysWithMessage();
    void cancelEntryUnassigns();
    void deleteSendsToTheTrash();
    void enterRepeatsPreviousDestination_data();
    void enterRepeatsPreviousDestination();
    void sharedFolderShowsFirstDestination();
    void pageKeysStepThroughFiles();
    void shiftAndCtrlArrowsAssign();
    void scrollingKeys_data();
    void scrollingKeys();
    void digitsInNumberSendMode();
    void noCurrentFileAssignsNothing();
    void nextBlankAndMessages();
    void nextSendSubmenu();
    void lastAssigned_data();
    void lastAssigned();
    void boxesFollowTheJob();
    void keysGiveTheirDestinationWithOnePress_data();
    void keysGiveTheirDestinationWithOnePress();
    void unclaimedLetterSearchesNames();
    void keysChosenInTheDialogSurviveARestart();
};

void TestSortingConsole::letterAssignsAndAdvances() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    QCOMPARE(w.job().currentIndex(), 0);
    key(f, Qt::Key_C);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/c/"));
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(f.fileBox()->currentIndex(), 1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("2/3"));
    // The new file has no destination: the box shows none.
    QCOMPARE(f.destinationBox()->currentIndex(), -1);
}

void TestSortingConsole::quickLettersAreSeparateChoices() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    // Two presses in quick succession are two choices, not one word "ba".
    key(f, Qt::Key_B);
    key(f, Qt::Key_A);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/"));
    QCOMPARE(w.job().assignment(1), QStringLiteral("/a/"));
    QCOMPARE(w.job().currentIndex(), 2);
}

void TestSortingConsole::lastFileStaysWithMessage() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 2);
    key(f, Qt::Key_A);
    const QString position = w.panelText(StatusSink::Panel::Position);
    key(f, Qt::Key_C);
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(w.job().assignment(1), QStringLiteral("/c/"));
    QCOMPARE(w.panelText(StatusSink::Panel::Message),
             QStringLiteral("最終ﾌｧｲﾙの指定が終わりました"));
    QCOMPARE(w.panelText(StatusSink::Panel::Position), position);
    QCOMPARE(f.destinationBox()->currentText(), QStringLiteral("Cherry"));
}

void TestSortingConsole::cancelEntryUnassigns() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    w.job().setAssignment(0, "/a/");
    f.console().goToFile(0);
    QCOMPARE(f.destinationBox()->currentIndex(), 1);
    f.console().chooseDestination(0);
    QVERIFY(!w.job().isAssigned(0));
    QCOMPARE(w.job().currentIndex(), 1);
    // Backspace chooses the cancel entry as well.
    w.job().setAssignment(1, "/b/");
    key(f, Qt::Key_Backspace);
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 2);
}

void TestSortingConsole::deleteSendsToTheTrash() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3, "[Advanced]\r\nNumberSend=1\r\n");
    // The built-in entry comes after the destinations in the box; the
    // palette gives it a button of its own.
    QCOMPARE(f.destinationBox()->itemText(f.destinationBox()->count() - 1),
             QStringLiteral("ゴミ箱"));
    QCOMPARE(f.destinationBox()->count(), 6);
    key(f, Qt::Key_Delete);
    QCOMPARE(w.job().assignment(0), trashAssignment());
    QCOMPARE(w.job().currentIndex(), 1);
    key(f, Qt::Key_5); // the digit after Cherry names nothing, as before the trash
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 1);
    QTest::mouseClick(trashButton(*f.palette()), Qt::LeftButton);
    QCOMPARE(w.job().assignment(1), trashAssignment());
    QCOMPARE(w.job().currentIndex(), 2);
    // Back on a trashed file, the box shows the trash entry.
    f.console().goToFile(0);
    QCOMPARE(f.destinationBox()->currentText(), QStringLiteral("ゴミ箱"));
}

void TestSortingConsole::enterRepeatsPreviousDestination_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("assigned") << "/c/" << 1 << "/c/" << 2;
    QTest::newRow("previous unassigned: cancel entry") << "" << 1 << "" << 2;
    QTest::newRow("detached folder: nothing") << "/gone/" << 1 << "/keep/" << 1;
    QTest::newRow("first file: nothing") << "" << 0 << "/keep/" << 0;
}

void TestSortingConsole::enterRepeatsPreviousDestination() {
    QFETCH(QString, previous);
    QFETCH(int, current);
    QFETCH(QString, expected);
    QFETCH(int, currentAfter);
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    if (current > 0)
        w.job().setAssignment(current - 1, previous);
    w.job().setAssignment(current, "/keep/");
    f.console().goToFile(current);
    key(f, Qt::Key_Return);
    QCOMPARE(w.job().assignment(current), expected);
    QCOMPARE(w.job().currentIndex(), currentAfter);
}

void TestSortingConsole::sharedFolderShowsFirstDestination() {
    WindowFixture f;
    sortingWindow(f, 2);
    f.console().chooseDestination(3); // Berry, folder /b/ like Banana
    f.console().goToFile(0);
    QCOMPARE(f.destinationBox()->currentText(), QStringLiteral("Banana"));
}

void TestSortingConsole::pageKeysStepThroughFiles() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    key(f, Qt::Key_PageUp);
    QCOMPARE(w.job().currentIndex(), 0);
    key(f, Qt::Key_PageDown);
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(f.fileBox()->currentIndex(), 1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("2/3"));
    key(f, Qt::Key_PageDown);
    key(f, Qt::Key_PageDown);
    QCOMPARE(w.job().currentIndex(), 2);
    key(f, Qt::Key_PageUp);
    QCOMPARE(w.job().currentIndex(), 1);
    // Page keys never assign.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w.job().isAssigned(i));
    // The keys stay with the destination box once the window is active.
    QTRY_VERIFY(f.destinationBox()->hasFocus());
}

void TestSortingConsole::shiftAndCtrlArrowsAssign() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    f.destinationBox()->setCurrentIndex(1);
    key(f, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/"));
    QCOMPARE(w.job().currentIndex(), 1);
    f.destinationBox()->setCurrentIndex(4);
    key(f, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(w.job().assignment(1), QStringLiteral("/b/")); // Berry
    QCOMPARE(w.job().currentIndex(), 2);
}

void TestSortingConsole::scrollingKeys_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("small picture") << 8;
    QTest::newRow("large picture") << 2000;
}

void TestSortingConsole::scrollingKeys() {
    QFETCH(int, side);
    WindowFixture f;
    f.settings({"A"}, {"/a/"});
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("big.bmp", side, side)});
    f.action("actionSelectFiles")->trigger();
    w.resize(425, 290);
    QCoreApplication::processEvents();
    PictureArea* area = f.pictureArea();
    const int cw = area->clientWidth();
    const int ch = area->clientHeight();
    const int maxX = qMax(0, area->horizontalRange() - cw);
    const int maxY = qMax(0, area->verticalRange() - ch);
    key(f, Qt::Key_End);
    QCOMPARE(area->horizontalPosition(), maxX);
    QCOMPARE(area->verticalPosition(), maxY);
    key(f, Qt::Key_Left);
    QCOMPARE(area->horizontalPosition(), qMax(0, maxX - cw / 2));
    key(f, Qt::Key_Up);
    QCOMPARE(area->verticalPosition(), qMax(0, maxY - ch / 2));
    key(f, Qt::Key_Home);
    QCOMPARE(area->horizontalPosition(), 0);
    QCOMPARE(area->verticalPosition(), 0);
    key(f, Qt::Key_Right);
    QCOMPARE(area->horizontalPosition(), qMin(maxX, cw / 2));
    key(f, Qt::Key_Down);
    QCOMPARE(area->verticalPosition(), qMin(maxY, ch / 2));
    // The arrows never assign or change the destination box.
    QCOMPARE(f.destinationBox()->currentIndex(), -1);
    QVERIFY(!w.job().isAssigned(0));
}

void TestSortingConsole::digitsInNumberSendMode() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 4, "[Advanced]\r\nNumberSend=1\r\n");
    QVERIFY(f.palette()->isVisible());
    key(f, Qt::Key_3);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/")); // item 3: Berry
    QCOMPARE(w.job().currentIndex(), 1);
    // Button 7 stands for no destination: nothing happens.
    key(f, Qt::Key_7);
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 1);
    // Button 0 is the cancel entry.
    w.job().setAssignment(1, "/a/");
    key(f, Qt::Key_0);
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 2);
    QTRY_VERIFY(f.destinationBox()->hasFocus());
    // With the mode off, a digit goes to the box like a letter: no
    // destination begins with 3, so nothing is assigned.
    f.action("actionNumberSend")->trigger();
    QVERIFY(!f.palette()->isVisible());
    key(f, Qt::Key_3);
    QVERIFY(!w.job().isAssigned(2));
    QCOMPARE(w.job().currentIndex(), 2);
}

void TestSortingConsole::noCurrentFileAssignsNothing() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 0);
    key(f, Qt::Key_A);
    key(f, Qt::Key_Return);
    key(f, Qt::Key_PageDown);
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.job().currentIndex(), -1);
    QVERIFY(f.messages->errors().isEmpty());
}

void TestSortingConsole::nextBlankAndMessages() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 5);
    for (int i : {1, 2, 3})
        w.job().setAssignment(i, "/a/");
    f.console().goToFile(2);
    f.action("actionNextUnassigned")->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    f.action("actionNextUnassigned")->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QStringLiteral("全て指定終わりました"));
}

void TestSortingConsole::nextSendSubmenu() {
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 5);
    QMenu* menu = f.menu("menuNextDestination");
    QCOMPARE(menu->actions().size(), 6);
    QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("actionNextDestination00"));
    QCOMPARE(menu->actions().at(4)->objectName(), QStringLiteral("actionNextDestination04"));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("取り消し"));
    QCOMPARE(menu->actions().at(5)->text(), QStringLiteral("ゴミ箱"));
    QVERIFY(menu->actions().at(0)->isChecked());
    QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));

    w.job().setAssignment(1, "/c/");
    w.job().setAssignment(3, "/C/");
    w.job().setAssignment(4, "/c/");
    menu->actions().at(4)->trigger(); // Cherry
    QCOMPARE(w.job().currentIndex(), 1);
    QVERIFY(menu->actions().at(4)->isChecked());
    QCOMPARE(menu->actions().at(4)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    QVERIFY(menu->actions().at(0)->shortcut().isEmpty());
    // Letter case counts: /C/ is passed over.
    menu->actions().at(4)->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    menu->actions().at(4)->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QStringLiteral("見つかりませんでした"));
    // The trash entry finds the files thrown away.
    w.job().setAssignment(2, trashAssignment());
    f.console().goToFile(0);
    menu->actions().at(5)->trigger();
    QCOMPARE(w.job().currentIndex(), 2);
    f.console().goToFile(4);
    // A rebuild puts the mark and the shortcut back on the first entry.
    f.menus().rebuildNextDestinationMenu();
    QVERIFY(menu->actions().at(0)->isChecked());
    QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
}

void TestSortingConsole::lastAssigned_data() {
    QTest::addColumn<QList<int>>("assigned");
    QTest::addColumn<int>("expected");
    QTest::newRow("a later file") << QList<int>{1, 3} << 3;
    QTest::newRow("only the first") << QList<int>{0} << 0;
    QTest::newRow("none") << QList<int>{} << 0;
}

void TestSortingConsole::lastAssigned() {
    QFETCH(QList<int>, assigned);
    QFETCH(int, expected);
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 5);
    for (int i : assigned)
        w.job().setAssignment(i, "/a/");
    f.console().goToFile(4);
    f.action("actionLastAssigned")->trigger();
    QCOMPARE(w.job().currentIndex(), expected);
    f.console().goToFile(2);
    f.action("actionFirstFile")->trigger();
    QCOMPARE(w.job().currentIndex(), 0);
}

void TestSortingConsole::boxesFollowTheJob() {
    // Whatever changes the job, the boxes show it without being refilled.
    WindowFixture f;
    MainWindow& w = sortingWindow(f, 3);
    const QStringList files = w.job().files();
    QComboBox* box = f.fileBox();

    w.job().removeFile(0);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), files.at(1));
    w.job().appendFilesUnique({files.at(0)});
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(2), files.at(0));
    w.job().reorder({2, 0, 1});
    QCOMPARE(box->itemText(0), files.at(0));

    w.job().setDestinations({"Plum", "Quince"}, {"/p/", "/q/"});
    QCOMPARE(f.destinationBox()->count(), 4); // and the trash entry
    QCOMPARE(f.destinationBox()->itemText(2), QStringLiteral("Quince"));
    // The letters choose among the new destinations at once.
    w.job().setCurrentIndex(0);
    key(f, Qt::Key_Q);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/q/"));
}

// Destinations flowers, forest and 花 with the keys a settings file gives
// them, or the automatic ones when it stores none: each key press assigns its
// own destination at once, even where two names begin with the same letter.
void TestSortingConsole::keysGiveTheirDestinationWithOnePress_data() {
    QTest::addColumn<QByteArray>("keySection");
    // The letters pressed, one a file; upper case with Shift.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("assigned");
    QTest::newRow("automatic keys: f, o and the first free letter")
        << QByteArray() << "foaO" << QStringList{"/fl/", "/fo/", "/ha/", "/fo/"};
    QTest::newRow("keys chosen and stored")
        << QByteArray("[DestinationKeys]\r\nNames=flowers,forest,\xE8\x8A\xB1\r\nKeys=o,f,h\r\n")
        << "fohF" << QStringList{"/fo/", "/fl/", "/ha/", "/fo/"};
}

void TestSortingConsole::keysGiveTheirDestinationWithOnePress() {
    QFETCH(QByteArray, keySection);
    QFETCH(QString, keys);
    QFETCH(QStringList, assigned);
    WindowFixture f;
    f.settings({"flowers", "forest", QStringLiteral("花")}, {"/fl/", "/fo/", "/ha/"}, keySection);
    MainWindow& w = f.start();
    QStringList names;
    for (int i = 0; i < keys.size() + 1; ++i)
        names << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    f.dialogs->setNextFileNames(names);
    f.action("actionSelectFiles")->trigger();
    f.destinationBox()->setFocus();
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        key(f, Qt::Key(Qt::Key_A + (c.toLower().unicode() - u'a')),
            c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(w.job().assignment(i), assigned.at(i));
        QCOMPARE(w.job().currentIndex(), i + 1);
    }
}

// Only the letters a destination claims are keys; any other letter picks by
// name as before.
void TestSortingConsole::unclaimedLetterSearchesNames() {
    WindowFixture f;
    sortingWindow(f, 5, "[DestinationKeys]\r\nNames=Apple,Banana,Berry,Cherry\r\nKeys=,x,,\r\n");
    MainWindow& w = *f.window;
    key(f, Qt::Key_X); // Banana's key
    key(f, Qt::Key_C); // claimed by none: the name Cherry
    key(f, Qt::Key_A); // Apple
    key(f, Qt::Key_Z); // no key and no name: nothing
    QCOMPARE(w.job().assignments().mid(0, 4), (QStringList{"/b/", "/c/", "/a/", ""}));
    QCOMPARE(w.job().currentIndex(), 3);
    // Taking Banana's key away gives the letter back to the names.
    QList<Destination> list = w.job().destinations().mid(1, 4);
    list[1].key = QChar();
    w.job().setDestinations(list);
    key(f, Qt::Key_X);
    QVERIFY(!w.job().isAssigned(3));
    key(f, Qt::Key_B);
    QCOMPARE(w.job().assignment(3), QStringLiteral("/b/"));
}

// flowers and forest set up in the destination dialog, forest given f there:
// one press each, after a restart as well; a settings file that an older
// version wrote without keys gives the automatic ones.
void TestSortingConsole::keysChosenInTheDialogSurviveARestart() {
    WindowFixture f;
    f.settings({}, {});
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    const auto startSorting = [&] {
        f.window.reset();
        f.start();
        f.dialogs->setNextFileNames(files);
        f.action("actionSelectFiles")->trigger();
        QVERIFY(f.waitUntilIdle());
        f.destinationBox()->setFocus();
    };
    const auto press = [&](Qt::Key k) {
        key(f, k);
        return f.window->job().assignment(f.window->job().currentIndex() - 1);
    };
    startSorting();
    auto* dialog = f.window->findChild<DestinationDialog*>();
    QVERIFY(dialog);
    QTimer::singleShot(0, dialog, [dialog] {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("folderEdit"));
        auto* keys = dialog->findChild<QComboBox*>(QStringLiteral("keyChoice"));
        const auto click = [dialog](const char* button) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)),
                              Qt::LeftButton);
        };
        name->setText(QStringLiteral("flowers"));
        folder->setText(QStringLiteral("/fl"));
        click("addButton");
        name->setText(QStringLiteral("forest"));
        folder->setText(QStringLiteral("/fo"));
        const int k = keys->findData(QStringLiteral("f"));
        keys->setCurrentIndex(k);
        emit keys->activated(k);
        click("addButton");
        click("okButton");
    });
    f.action("actionDestinations")->trigger();
    QCOMPARE(f.window->job().destinationNames(), (QStringList{"flowers", "forest"}));
    f.destinationBox()->setFocus();
    QCOMPARE(press(Qt::Key_F), QStringLiteral("/fo/"));
    QCOMPARE(press(Qt::Key_L), QStringLiteral("/fl/"));

    startSorting();
    QCOMPARE(press(Qt::Key_F), QStringLiteral("/fo/"));
    QCOMPARE(press(Qt::Key_L), QStringLiteral("/fl/"));

    // The same file as an older version writes it: no key section.
    const QString ini = f.path(QStringLiteral("velkar.INI"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const qsizetype keys = text.indexOf("[DestinationKeys]");
    QVERIFY(keys > 0);
    const qsizetype next = text.indexOf("\r\n[", keys);
    text.remove(keys, next < 0 ? text.size() - keys : next + 2 - keys);
    f.write(QStringLiteral("velkar.INI"), text);
    startSorting();
    QCOMPARE(press(Qt::Key_F), QStringLiteral("/fl/"));
    QCOMPARE(press(Qt::Key_O), QStringLiteral("/fo/"));
}

QTEST_MAIN(TestSortingConsole)
#include "tst_SortingConsole.moc"

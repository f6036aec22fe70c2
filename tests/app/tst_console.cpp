// The sorting console: keys in the destination box, the file box, the
// navigation commands and file separation, driven on the real window.

#include "support_window.h"

#include "app/PictureArea.h"
#include "dialogs/NumberPalette.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// A window with destinations Apple (/a/), Banana (/b/), Berry (/b/ again)
// and Cherry (/c/), and the given number of small pictures gathered.
TFMain& sortingWindow(WindowFixture& f, int files, const QByteArray& extra = QByteArray()) {
    // Banana and Berry share the folder /b/, so the sort tests can check what happens when two
    // destinations name the same folder. The extra bytes are passed on as further settings text,
    // as the number-send test does with its [Advanced] section.
    f.settings({"Apple", "Banana", "Berry", "Cherry"}, {"/a/", "/b/", "/b/", "/c/"}, extra);
    TFMain& w = f.start();
    QStringList names;
    // Each picture gets its own name (p0.bmp, p1.bmp, ...), so the job holds exactly the requested
    // number of files in a known order.
    for (int i = 0; i < files; ++i)
        names << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    // With zero files the select action is never triggered, so the job stays empty with current
    // index -1. The empty-list tests depend on this.
    if (!names.isEmpty()) {
        f.dialogs->setNextFileNames(names);
        w.action("MFFileSelect")->trigger();
    }
    // key() sends its clicks straight to the destination box, and several tests check that the box
    // still has focus afterwards, so it must start with focus.
    w.sendToBox()->setFocus();
    return w;
}

// Clicks go to the destination box widget rather than the window, so they are handled only by that
// box's key handling.
void key(TFMain& w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(w.sendToBox(), k, m);
}

} // namespace

// Every test builds its own WindowFixture, so no state carries over from one test to the next.
// Each data-driven test is a pair: its _data method adds the rows and the test reads them back
// with QFETCH.
class TestConsole : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void letterAssignsAndAdvances();
    void quickLettersAreSeparateChoices();
    void lastFileStaysWithMessage();
    void cancelEntryUnassigns();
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
    void separation();
    void separationOfEmptyList();
};

// Cherry is the only destination beginning with C, so file 0 gets /c/. The job and the file box
// both move to index 1, and the Position panel shows the one-based "2/3".
void TestConsole::letterAssignsAndAdvances() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    QCOMPARE(w.job().currentIndex(), 0);
    key(w, Qt::Key_C);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/c/"));
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(w.fileNameBox()->currentIndex(), 1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("2/3"));
    // The new file has no destination: the box shows none.
    QCOMPARE(w.sendToBox()->currentIndex(), -1);
}

void TestConsole::quickLettersAreSeparateChoices() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    // Two presses in quick succession are two choices, not one word "ba".
    key(w, Qt::Key_B);
    key(w, Qt::Key_A);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/"));
    QCOMPARE(w.job().assignment(1), QStringLiteral("/a/"));
    QCOMPARE(w.job().currentIndex(), 2);
}

// With two files, the second press lands on the last file. The index stays at 1, the Position text
// is unchanged, and the box keeps showing Cherry instead of clearing as it does after an advance.
void TestConsole::lastFileStaysWithMessage() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 2);
    key(w, Qt::Key_A);
    const QString position = w.panelText(StatusSink::Panel::Position);
    key(w, Qt::Key_C);
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(w.job().assignment(1), QStringLiteral("/c/"));
    QCOMPARE(w.panelText(StatusSink::Panel::Message),
             QStringLiteral("最終ﾌｧｲﾙの指定が終わりました"));
    QCOMPARE(w.panelText(StatusSink::Panel::Position), position);
    QCOMPARE(w.sendToBox()->currentText(), QStringLiteral("Cherry"));
}

// Box index 0 is the cancel entry, so Apple sits at index 1. Choosing index 0 and calling
// CBSendToChange directly removes file 0's assignment and still advances to file 1.
void TestConsole::cancelEntryUnassigns() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    w.job().setAssignment(0, "/a/");
    w.GoToFile(0);
    QCOMPARE(w.sendToBox()->currentIndex(), 1);
    w.sendToBox()->setCurrentIndex(0);
    w.CBSendToChange();
    QVERIFY(!w.job().isAssigned(0));
    QCOMPARE(w.job().currentIndex(), 1);
}

// In each row, the previous file gets the destination in "previous" and the current file holds
// /keep/. Return then copies the previous file's destination onto the current file. /gone/ is no
// destination's folder, so nothing changes and the index stays. File 0 has no previous file, so it
// is left alone. An empty previous acts as the cancel entry and clears /keep/.
void TestConsole::enterRepeatsPreviousDestination_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("assigned") << "/c/" << 1 << "/c/" << 2;
    QTest::newRow("previous unassigned: cancel entry") << "" << 1 << "" << 2;
    QTest::newRow("detached folder: nothing") << "/gone/" << 1 << "/keep/" << 1;
    QTest::newRow("first file: nothing") << "" << 0 << "/keep/" << 0;
}

void TestConsole::enterRepeatsPreviousDestination() {
    QFETCH(QString, previous);
    QFETCH(int, current);
    QFETCH(QString, expected);
    QFETCH(int, currentAfter);
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    // On file 0 there is no previous file to set, so only /keep/ is written.
    if (current > 0)
        w.job().setAssignment(current - 1, previous);
    w.job().setAssignment(current, "/keep/");
    w.GoToFile(current);
    key(w, Qt::Key_Return);
    QCOMPARE(w.job().assignment(current), expected);
    QCOMPARE(w.job().currentIndex(), currentAfter);
}

// Box index 3 is Berry (0 is cancel, 1 Apple, 2 Banana). The job stores only the folder /b/, so
// when file 0 is shown again the box picks Banana, the first entry with that folder.
void TestConsole::sharedFolderShowsFirstDestination() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 2);
    w.sendToBox()->setCurrentIndex(3); // Berry, folder /b/ like Banana
    w.CBSendToChange();
    w.GoToFile(0);
    QCOMPARE(w.sendToBox()->currentText(), QStringLiteral("Banana"));
}

// PageUp on file 0 stays at 0. After one PageDown the index is 1, and two more stop at the last
// index, 2. processEvents lets queued handling finish before the index is read.
void TestConsole::pageKeysStepThroughFiles() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    key(w, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    QCOMPARE(w.job().currentIndex(), 0);
    key(w, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("2/3"));
    key(w, Qt::Key_PageDown);
    key(w, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QCOMPARE(w.job().currentIndex(), 2);
    // Page keys never assign.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w.job().isAssigned(i));
    // Focus stays on the destination box after paging, so typing can go on without clicking.
    QVERIFY(w.sendToBox()->hasFocus());
}

// The modified arrows first move the box one entry and then assign it. From Apple (1), Shift+Down
// moves to Banana (2) and gives /b/ to file 0. From Cherry (4), Ctrl+Up moves to Berry (3) and
// gives /b/ to file 1. Each press advances the file.
void TestConsole::shiftAndCtrlArrowsAssign() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 3);
    w.sendToBox()->setCurrentIndex(1);
    key(w, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/"));
    QCOMPARE(w.job().currentIndex(), 1);
    w.sendToBox()->setCurrentIndex(4);
    key(w, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(w.job().assignment(1), QStringLiteral("/b/")); // Berry
    QCOMPARE(w.job().currentIndex(), 2);
}

// At 8 pixels the picture fits inside the view, so maxX and maxY clamp to 0 and every key leaves
// the position at 0. At 2000 pixels it is far larger than the 425x290 window, so both directions
// scroll.
void TestConsole::scrollingKeys_data() {
    QTest::addColumn<int>("side");
    QTest::newRow("small picture") << 8;
    QTest::newRow("large picture") << 2000;
}

void TestConsole::scrollingKeys() {
    QFETCH(int, side);
    WindowFixture f;
    f.settings({"A"}, {"/a/"});
    TFMain& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("big.bmp", side, side)});
    w.action("MFFileSelect")->trigger();
    // A fixed window size gives a known client width and height, from which all the expected
    // positions are derived.
    w.resize(425, 290);
    QCoreApplication::processEvents();
    PictureArea* area = w.pictureArea();
    const int cw = area->clientWidth();
    const int ch = area->clientHeight();
    // The furthest scroll position is the range minus the visible size, floored at 0 for a picture
    // smaller than the view.
    const int maxX = qMax(0, area->horizontalRange() - cw);
    const int maxY = qMax(0, area->verticalRange() - ch);
    key(w, Qt::Key_End);
    QCOMPARE(area->horizontalPosition(), maxX);
    QCOMPARE(area->verticalPosition(), maxY);
    // Each arrow moves half a client width or height, clamped to the range. For example, from
    // maxX, Left gives maxX - cw/2, or 0 if that would be negative.
    key(w, Qt::Key_Left);
    QCOMPARE(area->horizontalPosition(), qMax(0, maxX - cw / 2));
    key(w, Qt::Key_Up);
    QCOMPARE(area->verticalPosition(), qMax(0, maxY - ch / 2));
    key(w, Qt::Key_Home);
    QCOMPARE(area->horizontalPosition(), 0);
    QCOMPARE(area->verticalPosition(), 0);
    // Right from 0 moves half a width, but never past maxX.
    key(w, Qt::Key_Right);
    QCOMPARE(area->horizontalPosition(), qMin(maxX, cw / 2));
    key(w, Qt::Key_Down);
    QCOMPARE(area->verticalPosition(), qMin(maxY, ch / 2));
    // The arrows never assign or change the destination box.
    QCOMPARE(w.sendToBox()->currentIndex(), -1);
    QVERIFY(!w.job().isAssigned(0));
}

// NumberSend=1 shows the number palette, and digit keys pick destinations by list position. Key 3
// is Berry (1 Apple, 2 Banana, 3 Berry).
void TestConsole::digitsInNumberSendMode() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 4, "[Advanced]\r\nNumberSend=1\r\n");
    QVERIFY(w.palette()->isVisible());
    key(w, Qt::Key_3);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/b/")); // item 3: Berry
    QCOMPARE(w.job().currentIndex(), 1);
    // Button 7 stands for no destination: nothing happens.
    key(w, Qt::Key_7);
    // With only four destinations, 7 matches none, so it neither assigns nor advances.
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 1);
    // Button 0 is the cancel entry.
    w.job().setAssignment(1, "/a/");
    // The cancel entry clears file 1's /a/ and still advances to file 2.
    key(w, Qt::Key_0);
    QVERIFY(!w.job().isAssigned(1));
    QCOMPARE(w.job().currentIndex(), 2);
    // QTRY_VERIFY polls, so focus only has to come back to the box once queued events have run.
    QTRY_VERIFY(w.sendToBox()->hasFocus());
    // With the mode off, a digit goes to the box like a letter: no
    // destination begins with 3, so nothing is assigned.
    w.action("MANumberSend")->trigger();
    QVERIFY(!w.palette()->isVisible());
    key(w, Qt::Key_3);
    QVERIFY(!w.job().isAssigned(2));
    QCOMPARE(w.job().currentIndex(), 2);
}

// With an empty job, letters, Return and PageDown all do nothing and report no error. The index
// stays at -1.
void TestConsole::noCurrentFileAssignsNothing() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 0);
    key(w, Qt::Key_A);
    key(w, Qt::Key_Return);
    key(w, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.job().currentIndex(), -1);
    QVERIFY(f.messages->errors().isEmpty());
}

// Files 1 to 3 are assigned and the job starts on file 2. NextBlank skips file 3 and lands on 4,
// the first unassigned file after the current one. File 0 is also blank but is never reached, so
// the search does not wrap. From 4 there is nothing further: the index stays and the message panel
// is set.
void TestConsole::nextBlankAndMessages() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 5);
    for (int i : {1, 2, 3})
        w.job().setAssignment(i, "/a/");
    w.GoToFile(2);
    w.action("MVNextBlank")->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    w.action("MVNextBlank")->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QStringLiteral("全て指定終わりました"));
}

// The submenu has one action per box entry: the cancel entry plus the four destinations, named
// MANItem00 to MANItem04. The first action starts checked and holds Ctrl+T.
void TestConsole::nextSendSubmenu() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 5);
    QMenu* menu = w.nextSendMenu();
    QCOMPARE(menu->actions().size(), 5);
    QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("MANItem00"));
    QCOMPARE(menu->actions().at(4)->objectName(), QStringLiteral("MANItem04"));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("取り消し"));
    QVERIFY(menu->actions().at(0)->isChecked());
    QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));

    // Starting from file 0, triggering Cherry jumps to the next file whose folder equals /c/,
    // which is file 1. The check mark and Ctrl+T move to Cherry, and the cancel entry loses its
    // shortcut.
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
    // From file 4 no later file has /c/, so the index stays and the not-found message is shown;
    // the search does not wrap.
    menu->actions().at(4)->trigger();
    QCOMPARE(w.job().currentIndex(), 4);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QStringLiteral("見つかりませんでした"));
    // A rebuild puts the mark and the shortcut back on the first entry.
    w.BuildNextSendMenu();
    QVERIFY(menu->actions().at(0)->isChecked());
    QCOMPARE(menu->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
}

// From file 4, MVLastSend goes to the highest assigned index: 3 for {1, 3}, 0 for {0}. With
// nothing assigned it falls back to 0. MVGoTop always goes to file 0.
void TestConsole::lastAssigned_data() {
    QTest::addColumn<QList<int>>("assigned");
    QTest::addColumn<int>("expected");
    QTest::newRow("a later file") << QList<int>{1, 3} << 3;
    QTest::newRow("only the first") << QList<int>{0} << 0;
    QTest::newRow("none") << QList<int>{} << 0;
}

void TestConsole::lastAssigned() {
    QFETCH(QList<int>, assigned);
    QFETCH(int, expected);
    WindowFixture f;
    TFMain& w = sortingWindow(f, 5);
    for (int i : assigned)
        w.job().setAssignment(i, "/a/");
    w.GoToFile(4);
    w.action("MVLastSend")->trigger();
    QCOMPARE(w.job().currentIndex(), expected);
    w.GoToFile(2);
    w.action("MVGoTop")->trigger();
    QCOMPARE(w.job().currentIndex(), 0);
}

// Assigned files move to the front in their original order (0 then 2), then the unassigned ones (1
// then 3), and each assignment travels with its file. The current index resets to 0, the file box
// follows, and the message is cleared. Running it again on an already separated list changes
// nothing.
void TestConsole::separation() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 4);
    const QStringList before = w.job().files();
    w.job().setAssignment(0, "/a/");
    w.job().setAssignment(2, "/c/");
    w.GoToFile(3);
    w.action("MAFileSeparate")->trigger();
    QCOMPARE(w.job().files(), (QStringList{before[0], before[2], before[1], before[3]}));
    QCOMPARE(w.job().assignments(), (QStringList{"/a/", "/c/", "", ""}));
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(w.fileNameBox()->currentText(), before[0]);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
    w.action("MAFileSeparate")->trigger();
    QCOMPARE(w.job().files(), (QStringList{before[0], before[2], before[1], before[3]}));
}

// Separating an empty list changes nothing and reports no error.
void TestConsole::separationOfEmptyList() {
    WindowFixture f;
    TFMain& w = sortingWindow(f, 0);
    w.action("MAFileSeparate")->trigger();
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.job().currentIndex(), -1);
    QVERIFY(f.messages->errors().isEmpty());
}

QTEST_MAIN(TestConsole)
#include "tst_console.moc"

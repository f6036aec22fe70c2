/*
 * Tests the destination dialog and the free helpers it uses. The helpers are tested directly: last
 * folder name, path shortening and the bounded work list. The dialog is driven through its own
 * controls from a Fixture that injects scripted file dialogs, recording message boxes and a help
 * callback, then finds each control by object name. Tests that call the blocking edit or
 * editDestinations queue their clicks with a zero-delay timer, so the clicks run inside the
 * dialog's event loop. Results are read back from the work list, the caller's list, the job model,
 * or the INI file through readIniLineValue and fromCommaText.
 */
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "dialogs/DestinationDialog.h"
#include "support/PlatformServiceDoubles.h"
#include "util/CommaText.h"
#include "util/IniLineReader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velkar;

namespace {

// Returns the platform's native separator as a one-character string, so expected paths built from
// it match on every platform the tests run on.
QString Sep() {
    return QString(QDir::separator());
}

// Pairs names with folders by index. folders.value(k) yields an empty string when folders is
// shorter, so {"A","B"} with {"/a/"} gives B an empty folder.
QList<Destination> destinationList(const QStringList& names, const QStringList& folders) {
    QList<Destination> list;
    for (qsizetype k = 0; k < names.size(); ++k)
        list.append(Destination{names.at(k), folders.value(k)});
    return list;
}

// "name -> folder" for each destination, so that a comparison shows both.
QStringList shown(const QList<Destination>& list) {
    QStringList out;
    for (const Destination& d : list)
        out.append(d.name + QStringLiteral(" -> ") + d.folder);
    return out;
}

// A destination dialog wired to scripted services, and its controls.
struct Fixture {
    // Shared pointers let the dialog and the test hold the same doubles. The test scripts answers
    // through files and reads shown errors through messages.
    std::shared_ptr<ScriptedFileDialogs> files = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    QStringList helpTopics;
    // Declared after the doubles and helpTopics because members are initialised in declaration
    // order, so all of them exist when the dialog is built. The help callback only records each
    // topic it is given.
    DestinationDialog dialog{files, messages, [this](const QString& a) { helpTopics << a; }};

    // Looks a control up by object name. qFatal stops the whole run when the name is missing, so a
    // renamed control fails loudly instead of giving a null pointer.
    template <typename T> T* child(const char* name) {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QTabWidget* pages() { return child<QTabWidget>("pages"); }
    QLineEdit* name() { return child<QLineEdit>("nameEdit"); }
    QLineEdit* folderEdit() { return child<QLineEdit>("folderEdit"); }
    // The read-only folder field on the delete page, object name deleteFolderEdit.
    QLineEdit* folderEdit1() { return child<QLineEdit>("deleteFolderEdit"); }
    QListWidget* list() { return child<QListWidget>("orderList"); }
    QComboBox* names() { return child<QComboBox>("deleteChoice"); }
    QPushButton* button(const char* n) { return child<QPushButton>(n); }

    // Sets the source list and the save target before show(). By the time show() returns, the
    // tests find the work list and the page controls filled from them.
    void open(const QStringList& n, const QStringList& f, const QString& target = QString()) {
        dialog.setSourceList(destinationList(n, f));
        dialog.setSaveTarget(target);
        dialog.show();
    }
    void click(const char* b) { QTest::mouseClick(button(b), Qt::LeftButton); }
    // Scripts the file dialog double's next answer before the click, so the dialog's folder
    // request returns it without any real window.
    void chooseFolder(const QString& answer) {
        files->setNextFileName(answer);
        click("chooseFolderButton");
    }
    // Clicks the centre of the row's rectangle in the viewport, so selection goes through the
    // view's mouse handling as a user's click would.
    void clickRow(int row) {
        QListWidget* l = list();
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->item(row)).center());
    }
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices. It is
    // emitted by hand so the dialog reacts as if a name were picked.
    void pickName(int k) {
        names()->setCurrentIndex(k);
        emit names()->activated(k);
    }
};

} // namespace

class TestDestinationDialog : public QObject {
    Q_OBJECT

private slots:
    void lastFolderName_data();
    void lastFolderName();
    void fitPathToWidth_data();
    void fitPathToWidth();
    void workListMovesAndRemovesWithinBounds();

    void formShowCopiesListsAndResets();
    void folderChoiceProposesName_data();
    void folderChoiceProposesName();
    void addTwiceAndAddBeforeAnyChoice();
    void chosenFolderOutlivesTheOpening();
    void longFolderIsShownShortened();
    void movesAtTheEndsDoNothing();
    void moveUpAndDown();
    void deleteSelectedName();
    void cancelHandsNothingBack();
    void okWithoutChangesWritesTheSameList();
    void editDestinationsWritesBesideDataFile();
    void editDestinationsWritesSettingsFileWithoutDataFile();
    void okThatCannotWriteKeepsTheDialogOpen();
    void helpAndContextHelp();
};

// A lone separator yields an empty name, a path without a separator is returned whole, and an
// empty path stays empty.
void TestDestinationDialog::lastFolderName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString s = Sep();
    QTest::newRow("plain") << (s + "Photos" + s + "Cats") << QStringLiteral("Cats");
    QTest::newRow("root") << s << QString();
    QTest::newRow("no separator") << QStringLiteral("Cats") << QStringLiteral("Cats");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Japanese") << (s + "home" + s + QStringLiteral("予定表"))
                              << QStringLiteral("予定表");
}

void TestDestinationDialog::lastFolderName() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(velkar::lastFolderName(path), expected);
}

void TestDestinationDialog::fitPathToWidth_data() {
    QTest::addColumn<QString>("path");
    // Each row gives the available width as the rendered width of widthOf plus extra pixels, so
    // the row names the exact text that should just fit.
    QTest::addColumn<QString>("widthOf"); // the width given is this text's width
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("expected");
    const QString s = Sep();
    const QString path = s + "alpha" + s + "bravo" + s + "charlie" + s + "delta" + s;
    QTest::newRow("fits") << path << path << 0 << path;
    QTest::newRow("one dropped") << path
                                 << (s + "..." + s + "bravo" + s + "charlie" + s + "delta" + s) << 0
                                 << (s + "..." + s + "bravo" + s + "charlie" + s + "delta" + s);
    // Two extra pixels over the width of the "charlie/delta" form are still too few to keep bravo,
    // so the result is the same shortened text.
    QTest::newRow("last two") << path << (s + "..." + s + "charlie" + s + "delta" + s) << 2
                              << (s + "..." + s + "charlie" + s + "delta" + s);
    QTest::newRow("last only") << path << (s + "..." + s + "delta" + s) << 0
                               << (s + "..." + s + "delta" + s);
    QTest::newRow("root dropped") << path << ("..." + s + "delta" + s) << 0
                                  << ("..." + s + "delta" + s);
    // The width of ".." is narrower than "...", so not even the ellipsis fits and the result is
    // empty.
    QTest::newRow("nothing fits") << path << QStringLiteral("..") << 0 << QString();
    QTest::newRow("empty path") << QString() << QString() << 0 << QString();
}

void TestDestinationDialog::fitPathToWidth() {
    QFETCH(QString, path);
    QFETCH(QString, widthOf);
    QFETCH(int, extra);
    QFETCH(QString, expected);
    // The same application font measures both the allowed width and the result, so the comparison
    // is exact.
    const QFontMetrics fm(QApplication::font());
    const int width = fm.horizontalAdvance(widthOf) + extra;
    const QString shown = velkar::fitPathToWidth(path, fm, width);
    QCOMPARE(shown, expected);
    // Besides the expected text, checks the rule that the result never exceeds the given width.
    QVERIFY(fm.horizontalAdvance(shown) <= width);
}

// Out-of-range moves and removes return false and leave the list as it was. moveDown(0) swaps
// names and folders together, so each pair stays intact.
void TestDestinationDialog::workListMovesAndRemovesWithinBounds() {
    DestinationWorkList w(destinationList({"A", "B"}, {"/a/", ""}));
    QVERIFY(!w.moveUp(0));
    QVERIFY(!w.moveDown(1));
    QVERIFY(!w.moveDown(-1));
    QVERIFY(!w.remove(2));
    QVERIFY(w.moveDown(0));
    QCOMPARE(w.names(), QStringList({"B", "A"}));
    QCOMPARE(w.folders(), QStringList({"", "/a/"}));
    QVERIFY(w.remove(1));
    QCOMPARE(w.names(), QStringList({"B"}));
    QCOMPARE(w.folders(), QStringList({""}));
}

void TestDestinationDialog::formShowCopiesListsAndResets() {
    Fixture f;
    f.open({"A", "B", "C"}, {"/a/", "/b/", "/c/"});
    QVERIFY(f.dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("送り先ﾌｫﾙﾀﾞ指定"));
    QCOMPARE(f.pages()->currentWidget()->objectName(), QStringLiteral("addPage"));
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "B", "C"}));
    QCOMPARE(f.list()->count(), 3);
    QCOMPARE(f.list()->currentRow(), 0);
    QCOMPARE(f.names()->count(), 3);
    QCOMPARE(f.names()->currentIndex(), -1);
    QVERIFY(!f.button("deleteButton")->isEnabled());
    // The folder is typed or pasted; the delete page only shows one.
    QVERIFY(!f.folderEdit()->isReadOnly());
    QVERIFY(f.folderEdit1()->isReadOnly());
    // The delete page's folder field is fixed at 233 pixels, the bound that
    // longFolderIsShownShortened relies on.
    QCOMPARE(f.folderEdit1()->width(), 233);

    // What was typed last time is gone at the next opening; the page stays.
    f.name()->setText("typed");
    // Page index 2 is the delete page; 1 is the order page and 0 the add page.
    f.pages()->setCurrentIndex(2);
    f.click("cancelButton");
    QVERIFY(!f.dialog.isVisible());
    // Closing empties the work list, so the next opening starts only from the new source list.
    QVERIFY(f.dialog.workList().names().isEmpty()); // onClosed
    f.open({"X"}, {"/x/"});
    QCOMPARE(f.name()->text(), QString());
    QCOMPARE(f.pages()->currentWidget()->objectName(), QStringLiteral("deletePage"));
    QCOMPARE(f.dialog.workList().names(), QStringList({"X"}));
}

void TestDestinationDialog::folderChoiceProposesName_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedFolder");
    const QString s = Sep();
    // A root folder has no last name, so the name stays empty and the folder keeps its single
    // separator.
    QTest::newRow("root, empty name") << s << QString() << QString() << s;
    QTest::newRow("root, typed name") << s << "Mine"
                                      << "Mine" << s;
    QTest::newRow("folder, empty name")
        << (s + "data" + s + "Cats") << QString() << "Cats" << (s + "data" + s + "Cats" + s);
    QTest::newRow("folder with separator")
        << (s + "data" + s + "Cats" + s) << QString() << "Cats" << (s + "data" + s + "Cats" + s);
    QTest::newRow("folder, typed name") << (s + "data" + s + "Cats") << "Mine"
                                        << "Mine" << (s + "data" + s + "Cats" + s);
    QTest::newRow("double-byte name")
        << (s + "data" + s + "予定表") << QString() << "予定表" << (s + "data" + s + "予定表" + s);
}

void TestDestinationDialog::folderChoiceProposesName() {
    QFETCH(QString, answer);
    QFETCH(QString, typed);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedFolder);
    Fixture f;
    f.open({}, {});
    f.name()->setText(typed);
    f.chooseFolder(answer);
    // The folder request carries the dialog's own title.
    QCOMPARE(f.files->lastRequest().title, QStringLiteral("送り先ﾌｫﾙﾀﾞ指定"));
    QCOMPARE(f.name()->text(), expectedName);
    QCOMPARE(f.dialog.chosenFolder(), expectedFolder);
    QCOMPARE(f.folderEdit()->toolTip(), expectedFolder);
    f.click("addButton");
    QCOMPARE(f.dialog.workList().names(), QStringList{expectedName});
    QCOMPARE(f.dialog.workList().folders(), QStringList{expectedFolder});
    // Adding clears both fields, but the chosen folder is kept for later adds.
    QCOMPARE(f.name()->text(), QString());
    QCOMPARE(f.folderEdit()->text(), QString());

    // Cancelling the folder dialog changes nothing.
    f.name()->setText("kept");
    // The next folder request answers as cancelled.
    f.files->setNextCancel();
    f.click("chooseFolderButton");
    QCOMPARE(f.dialog.chosenFolder(), expectedFolder);
    QCOMPARE(f.name()->text(), QStringLiteral("kept"));
}

void TestDestinationDialog::addTwiceAndAddBeforeAnyChoice() {
    Fixture f;
    f.open({"A"}, {"/a/"});
    // Nothing chosen yet in this run: the folder added is empty.
    f.name()->setText("NoFolder");
    f.click("addButton");
    const QString s = Sep();
    f.chooseFolder(s + "pics" + s + "Dogs");
    f.click("addButton");
    // The name field was cleared by the previous add, so this entry has an empty name but still
    // the chosen Dogs folder.
    f.click("addButton"); // again: empty name, same folder
    f.name()->setText("Dogs2");
    f.click("addButton");
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "NoFolder", "Dogs", "", "Dogs2"}));
    const QString dogs = s + "pics" + s + "Dogs" + s;
    QCOMPARE(f.dialog.workList().folders(), QStringList({"/a/", "", dogs, dogs, dogs}));
    // The pages show the added names only after a page change.
    QCOMPARE(f.list()->count(), 1);
    f.pages()->setCurrentIndex(1);
    QCOMPARE(f.list()->count(), 5);
    QCOMPARE(f.names()->count(), 5);
}

// The chosen folder survives Cancel and reopening even though the field is cleared. The next add
// still uses it, and the folder dialog starts there.
void TestDestinationDialog::chosenFolderOutlivesTheOpening() {
    Fixture f;
    const QString s = Sep();
    f.open({}, {});
    f.chooseFolder(s + "keep");
    f.click("cancelButton");
    f.open({}, {});
    QCOMPARE(f.folderEdit()->text(), QString());
    f.click("addButton");
    QCOMPARE(f.dialog.workList().folders(), QStringList{s + "keep" + s});
    // The folder dialog starts where the last choice was.
    f.chooseFolder(s + "other");
    QCOMPARE(f.files->lastRequest().directory, s + "keep" + s);
}

void TestDestinationDialog::longFolderIsShownShortened() {
    Fixture f;
    f.open({}, {});
    const QString s = Sep();
    QString longPath;
    // Twelve directoryN segments make the path wider than the 233-pixel delete-page field.
    for (int i = 0; i < 12; ++i)
        longPath += s + QStringLiteral("directory%1").arg(i);
    f.chooseFolder(longPath);
    // The field that can be typed into holds the whole path.
    QCOMPARE(f.folderEdit()->text(), longPath + s);
    QCOMPARE(f.dialog.chosenFolder(), longPath + s);
    f.click("addButton");
    QCOMPARE(f.dialog.workList().folders(), QStringList{longPath + s});
    // The delete page only shows it, shortened to its field.
    f.pages()->setCurrentIndex(2);
    f.pickName(0);
    const QString shown = f.folderEdit1()->text();
    QVERIFY2(shown.startsWith(s + "..." + s), qPrintable(shown));
    QVERIFY2(shown.endsWith(s + "directory11" + s), qPrintable(shown));
    // textWidthOf gives the room for text inside the field. It must lie between 150 and 233
    // because the frame and margins take part of the field's width.
    const int room = DestinationDialog::textWidthOf(f.folderEdit1());
    QVERIFY(room > 150 && room <= 233);
    QVERIFY(f.folderEdit1()->fontMetrics().horizontalAdvance(shown) <= room);
    // The tooltip keeps the full path while the field shows the shortened form.
    QCOMPARE(f.folderEdit1()->toolTip(), longPath + s);
}

void TestDestinationDialog::movesAtTheEndsDoNothing() {
    Fixture f;
    f.open({"A", "B", "C"}, {"/a/", "/b/", "/c/"});
    f.pages()->setCurrentIndex(1);
    // After a page change nothing is selected: Up and Down do nothing.
    QCOMPARE(f.list()->currentRow(), -1);
    f.dialog.moveSelectedUp();
    f.dialog.moveSelectedDown();
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "B", "C"}));

    f.clickRow(0);
    // Button enabling follows the selected row: the first row cannot move up, the last cannot move
    // down.
    QVERIFY(!f.button("upButton")->isEnabled());
    QVERIFY(f.button("downButton")->isEnabled());
    f.dialog.moveSelectedUp();
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "B", "C"}));

    f.clickRow(2);
    QVERIFY(f.button("upButton")->isEnabled());
    QVERIFY(!f.button("downButton")->isEnabled());
    f.dialog.moveSelectedDown();
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "B", "C"}));
}

void TestDestinationDialog::moveUpAndDown() {
    Fixture f;
    f.open({"A", "B", "C"}, {"/a/", "/b/", "/c/"});
    f.pages()->setCurrentIndex(1);
    f.clickRow(1);
    f.click("upButton");
    QCOMPARE(f.dialog.workList().names(), QStringList({"B", "A", "C"}));
    QCOMPARE(f.dialog.workList().folders(), QStringList({"/b/", "/a/", "/c/"}));
    // The selection follows the moved item. Traced: B,A,C with row 0 selected; one down gives
    // A,B,C at row 1; a second down gives A,C,B at row 2.
    QCOMPARE(f.list()->currentRow(), 0);
    QVERIFY(!f.button("upButton")->isEnabled());

    f.click("downButton");
    f.click("downButton");
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "C", "B"}));
    QCOMPARE(f.dialog.workList().folders(), QStringList({"/a/", "/c/", "/b/"}));
    QCOMPARE(f.list()->currentRow(), 2);
    QVERIFY(!f.button("downButton")->isEnabled());

    // Keys move the selection; the buttons follow on key release.
    f.list()->setFocus();
    // From row 2, Up reaches the middle row, where both moves become possible again.
    QTest::keyClick(f.list(), Qt::Key_Up);
    QCOMPARE(f.list()->currentRow(), 1);
    QVERIFY(f.button("upButton")->isEnabled());
    QVERIFY(f.button("downButton")->isEnabled());
}

void TestDestinationDialog::deleteSelectedName() {
    Fixture f;
    f.open({"A", "B", "C"}, {"/a/", "/b/", "/c/"});
    f.pages()->setCurrentIndex(2);
    // Deleting with no name picked is a no-op.
    f.dialog.deleteSelected(); // nothing selected
    QCOMPARE(f.dialog.workList().count(), 3);
    f.pickName(1);
    QCOMPARE(f.folderEdit1()->text(), QStringLiteral("/b/"));
    QVERIFY(f.button("deleteButton")->isEnabled());
    f.click("deleteButton");
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "C"}));
    QCOMPARE(f.dialog.workList().folders(), QStringList({"/a/", "/c/"}));
    QCOMPARE(f.names()->count(), 2);
    // After a delete the choice resets to none, the folder field clears and Delete is disabled
    // until the next pick.
    QCOMPARE(f.names()->currentIndex(), -1);
    QCOMPARE(f.folderEdit1()->text(), QString());
    QVERIFY(!f.button("deleteButton")->isEnabled());
}

// Cancel makes edit return false and leaves the caller's list untouched despite the delete and
// add, and no file is written.
void TestDestinationDialog::cancelHandsNothingBack() {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("velkar.INI");
    Fixture f;
    QList<Destination> list = destinationList({"A", "B"}, {"/a/", "/b/"});
    // With the dialog as context, the queued lambda runs once events are processed inside edit,
    // which returns only after the dialog is closed.
    QTimer::singleShot(0, &f.dialog, [&] {
        f.pages()->setCurrentIndex(2);
        f.pickName(0);
        f.click("deleteButton");
        f.name()->setText("New");
        f.click("addButton");
        QTest::mouseClick(f.button("cancelButton"), Qt::LeftButton);
    });
    QVERIFY(!f.dialog.edit(list, target));
    QCOMPARE(shown(list), QStringList({"A -> /a/", "B -> /b/"}));
    QVERIFY(!QFile::exists(target));
}

// OK without changes still writes. The Folder keys are replaced by comma text of the same list,
// while the existing Setting key is kept.
void TestDestinationDialog::okWithoutChangesWritesTheSameList() {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("velkar.INI");
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A CRLF INI file holding old Folder values and one Setting key that must survive.
        file.write("[Setting]\r\nAsRename=0\r\n[Folder]\r\nSendName=Old\r\nSendFolder=/old/\r\n");
    }
    Fixture f;
    // A blank and a comma inside values check that the comma text round-trips both.
    QStringList names{"A B", "C,D"};
    QStringList folders{"/a b/", "/c/"};
    QTimer::singleShot(0, &f.dialog,
                       [&] { QTest::mouseClick(f.button("okButton"), Qt::LeftButton); });
    QList<Destination> list = destinationList(names, folders);
    QVERIFY(f.dialog.edit(list, target));
    QCOMPARE(shown(list), shown(destinationList(names, folders)));
    // The "?" default makes a missing key fail the comparison instead of matching an empty list.
    QCOMPARE(fromCommaText(readIniLineValue(target, "Folder", "SendName", "?")), names);
    QCOMPARE(fromCommaText(readIniLineValue(target, "Folder", "SendFolder", "?")), folders);
    QCOMPARE(readIniLineValue(target, "Setting", "AsRename", "?"), QStringLiteral("0"));
}

// With a data file set, OK writes beside it in destinationFileFor's file, which ends in .KVP, and
// leaves the settings file absent.
void TestDestinationDialog::editDestinationsWritesBesideDataFile() {
    QTemporaryDir tmp;
    const ProgramPaths paths(tmp.path(), "velkar");
    JobModel job;
    job.setDestinations({"A", "B"}, {"/a/", "/b/"});
    job.setDataFileName(tmp.filePath("job.kvx"));
    Fixture f;
    QTimer::singleShot(0, &f.dialog, [&] {
        f.pages()->setCurrentIndex(1);
        f.clickRow(1);
        f.click("upButton");
        f.click("okButton");
    });
    QVERIFY(editDestinations(f.dialog, job, paths));
    // The job keeps its cancel entry first and its trash entry last around the reordered
    // destinations.
    QCOMPARE(job.entryNames(), QStringList({cancelEntryName(), "B", "A", trashEntryName()}));
    QCOMPARE(job.entryFolders(), QStringList({"", "/b/", "/a/", trashAssignment()}));
    const QString kvp = destinationFileFor(job.dataFileName());
    QVERIFY(kvp.endsWith(".KVP"));
    // Plain names need no quoting, so the stored value is a bare comma join.
    QCOMPARE(readIniLineValue(kvp, "Folder", "SendName", "?"), QStringLiteral("B,A"));
    QCOMPARE(readIniLineValue(kvp, "Folder", "SendFolder", "?"), QStringLiteral("/b/,/a/"));
    QVERIFY(!QFile::exists(paths.settingsFile()));
}

// Without a data file the list goes to the settings file, and no other file appears in the folder.
void TestDestinationDialog::editDestinationsWritesSettingsFileWithoutDataFile() {
    QTemporaryDir tmp;
    const ProgramPaths paths(tmp.path(), "velkar");
    JobModel job;
    job.setDestinations({"A"}, {"/a/"});
    Fixture f;
    f.files->setNextFileName(tmp.filePath("Cats"));
    QTimer::singleShot(0, &f.dialog, [&] {
        f.click("chooseFolderButton");
        f.click("addButton");
        f.click("okButton");
    });
    QVERIFY(editDestinations(f.dialog, job, paths));
    // The chosen folder is stored with native separators and one trailing separator.
    const QString cats = QDir::toNativeSeparators(tmp.filePath("Cats")) + Sep();
    QCOMPARE(job.destinationNames(), QStringList({"A", "Cats"}));
    QCOMPARE(job.destinationFolders(), QStringList({"/a/", cats}));
    QCOMPARE(fromCommaText(readIniLineValue(paths.settingsFile(), "Folder", "SendFolder", "?")),
             QStringList({"/a/", cats}));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"velkar.INI"});
}

// A target in missing folders cannot be written. OK then shows one error, keeps the dialog open
// and leaves result() as the source list, while the work list still holds the addition.
void TestDestinationDialog::okThatCannotWriteKeepsTheDialogOpen() {
    QTemporaryDir tmp;
    Fixture f;
    f.open({"A"}, {"/a/"}, tmp.filePath("missing/folder/velkar.INI"));
    f.name()->setText("B");
    f.click("addButton");
    f.click("okButton");
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(shown(f.dialog.result()), QStringList{"A -> /a/"});
    QCOMPARE(f.dialog.workList().names(), QStringList({"A", "B"}));
    f.click("cancelButton");
    // Cancel after the failed OK still hands back only the source list.
    QCOMPARE(shown(f.dialog.result()), QStringList{"A -> /a/"});
}

// The help button passes the dialog's topic to the callback, and each listed control must carry
// What's This text.
void TestDestinationDialog::helpAndContextHelp() {
    Fixture f;
    f.open({}, {});
    f.click("helpButton");
    QCOMPARE(f.helpTopics, QStringList{"410"});
    for (const char* name :
         {"pages", "nameEdit", "folderEdit", "chooseFolderButton", "addButton", "orderList",
          "upButton", "downButton", "deleteChoice", "deleteFolderEdit", "deleteButton", "okButton",
          "cancelButton", "helpButton"})
        QVERIFY2(!f.child<QWidget>(name)->whatsThis().isEmpty(), name);
}

// QTEST_MAIN builds the QApplication the widgets and fonts need. The moc include supplies the
// meta-object code for the class declared in this file.
QTEST_MAIN(TestDestinationDialog)
#include "tst_DestinationDialog.moc"

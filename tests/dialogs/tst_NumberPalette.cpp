/*
 * Tests NumberPalette, the tool window whose ten numbered buttons and separate trash button ask
 * for the current item to be sent to a destination index. A Fixture builds the palette over a
 * JobModel's destination list, with a recording message box double and a spy on sendRequested, so
 * each test reads what was sent and which errors were reported. Buttons are remapped by a right
 * press and a pick in the retarget box, by applied number text, or by dropped number files read on
 * a worker. The palette keeps dropped text and reapplies it each time it is shown, and saving runs
 * through scripted file dialogs.
 */
#include "core/JobModel.h"
#include "dialogs/NumberPalette.h"
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/PlatformServiceDoubles.h"
#include "util/Errors.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace velkar;

namespace {

// The identity numbering, where digit n sends index n: ten items and nine commas, 19 bytes when
// saved.
const QString DefaultText = QStringLiteral("0,1,2,3,4,5,6,7,8,9");

// The save-numbers command as the window runs it, its write done here at
// once rather than on a worker.
QString saveNumbers(const NumberPalette& palette, FileDialogs& dialogs, QWidget* parent,
                    const QString& dataFileName) {
    // An empty path means the dialog was cancelled, so nothing is written and the empty string is
    // returned.
    const QString path = askNumberFileName(dialogs, parent, dataFileName);
    if (!path.isEmpty())
        writeNumberFile(path, currentNumberText(palette));
    return path;
}

// Each destination's folder is its name between slashes, so "Cats" gets the folder "/Cats/".
QList<Destination> destinationsNamed(const QStringList& names) {
    QList<Destination> list;
    for (const QString& name : names)
        list.append({name, QStringLiteral("/") + name + QStringLiteral("/")});
    return list;
}

// A palette owned by a stand-in main window whose job has five destinations:
// its destination box holds the cancel entry, them, and the trash entry.
struct Fixture {
    // Members are built in declaration order, so the owner and job exist before the palette that
    // uses them, and the spy attaches to a finished palette. Destruction runs in reverse, so the
    // palette leaves its owner's children before the owner goes, and the owner never deletes it a
    // second time.
    QMainWindow owner;
    JobModel job;
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    NumberPalette palette{&owner, job, messages};
    QSignalSpy sends{&palette, &NumberPalette::sendRequested};

    // The default list has five destinations, which puts the trash entry right after "Other".
    explicit Fixture(const QStringList& names = {"Cats", "Dogs", "Birds", "Fish", "Other"}) {
        setDestinations(names);
    }
    void setDestinations(const QStringList& names) {
        job.setDestinations(destinationsNamed(names));
    }

    QPushButton* button(int n) { return numberButton(palette, n); }
    // The retarget box is found by object name on each call rather than held by the fixture.
    QComboBox* list() { return palette.findChild<QComboBox*>("retargetBox"); }
    QStringList captions() {
        QStringList c;
        // Captions in button order, 0 to 9, without the trash button.
        for (int n = 0; n < NumberButtonCount; ++n)
            c << button(n)->text();
        return c;
    }
    // The right press shows the box over button n. activated is emitted by hand because
    // setCurrentIndex on its own emits only currentIndexChanged, and the palette acts on
    // activation.
    void rightPickEntry(int n, int entry) {
        QTest::mousePress(button(n), Qt::RightButton);
        list()->setCurrentIndex(entry);
        emit list()->activated(entry);
    }
    // Hiding and then showing stands in for number-send mode going off and on, which makes the
    // palette reapply its kept text.
    void hideAndShow() {
        palette.hide();
        palette.show();
    }
    // The first argument of each sendRequested emission is the destination index asked for.
    QList<int> sent() {
        QList<int> indexes;
        for (const QList<QVariant>& args : std::as_const(sends))
            indexes << args.at(0).toInt();
        return indexes;
    }
};

// One whole drag of local files onto the widget: enter, move and drop, as
// the window system delivers them. Returns whether the drop was taken.
bool dropFiles(QWidget* target, const QStringList& paths) {
    // The mime data is on the stack and each event only points at it, so it must outlive all three
    // sends.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(20, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag as the window system would, with no move or drop delivered.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // The drop event takes a floating-point position, unlike the enter and move events.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class TestNumberPalette : public QObject {
    Q_OBJECT

private slots:
    void windowAndDefaultCaptions();
    void digitsKeepTheirNumbersBesideTheTrash_data();
    void digitsKeepTheirNumbersBesideTheTrash();
    void captionsFitAtAnyFont_data();
    void captionsFitAtAnyFont();
    void clicksAskForExistingDestinationsOnly();
    void rightPressRemapsOneButton();
    void indexBeyondTheBoxShowsEmptyName();
    void malformedTextStopsAtTheBadItem();
    void saveWritesNumberTextWithBackup();
    void saveCancelledWritesNothing();
    void failedSaveKeepsNumberFileAndBackup();
    void droppedNumberFiles_data();
    void droppedNumberFiles();
    void realDropOnThePalette();
    void badDroppedFileIsReportedAndKept();
    void showingAgainReappliesKeptText();
    void resetAfterNewDestinationList();
    void openNumberFileDoesNotKeepText();
    void placementOverThePictureArea();
};

void TestNumberPalette::windowAndDefaultCaptions() {
    Fixture f;
    QVERIFY(f.palette.windowFlags() & Qt::Tool);
    QVERIFY(!(f.palette.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.palette.parentWidget(), &f.owner);
    QCOMPARE(f.palette.windowTitle(), QStringLiteral("番号送りﾊﾟﾚｯﾄ"));
    f.palette.show();
    // With five destinations, buttons 0 to 5 show their number and entry name, and buttons 6 to 9
    // stay blank under the default numbering.
    QCOMPARE(f.captions(), QStringList({"0 : 取り消し", "1 : Cats", "2 : Dogs", "3 : Birds",
                                        "4 : Fish", "5 : Other", "", "", "", ""}));
    QCOMPARE(f.button(9)->objectName(), QStringLiteral("numberButton9"));
    QCOMPARE(trashButton(f.palette)->text(), QStringLiteral("Del : ゴミ箱"));
    // A button keeps its index even when no destination stands behind it.
    QCOMPARE(f.palette.destinationIndex(7), 7);
    QCOMPARE(currentNumberText(f.palette), DefaultText);
    // The retarget box stays hidden until a right press.
    QVERIFY(!f.list()->isVisible());
}

void TestNumberPalette::digitsKeepTheirNumbersBesideTheTrash_data() {
    QTest::addColumn<QString>("numbering"); // "default", "file" or "file, then reset"
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("digitsSend"); // what digits 0 to 9 send, in turn
    // Default captions with four destinations: entries 0 to 4 are named, and button 5 stays blank
    // although entry 5 is the trash.
    const QStringList defaultCaptions{
        "0 : 取り消し", "1 : Cats", "2 : Dogs", "3 : Birds", "4 : Fish", "", "", "", "", ""};
    QTest::newRow("default numbering") << "default" << defaultCaptions << QList<int>{0, 1, 2, 3, 4};
    // Tracing the file "4,3,2,1,0,5,6,-1,2,1": button 0 names entry 4 (Fish) and button 4 the
    // cancel entry. Buttons 5, 6 and 7 show an empty name for 5 (the trash), 6 and -1, and send
    // nothing, while 8 and 9 send 2 and 1. No digit reaches the trash.
    QTest::newRow("number file") << "file"
                                 << QStringList{"0 : Fish",     "1 : Birds", "2 : Dogs", "3 : Cats",
                                                "4 : 取り消し", "5 : ",      "6 : ",     "7 : ",
                                                "8 : Dogs",     "9 : Cats"}
                                 << QList<int>{4, 3, 2, 1, 0, 2, 1};
    // A reset drops the file's numbering and restores the default captions and sends.
    QTest::newRow("number file, then reset")
        << "file, then reset" << defaultCaptions << QList<int>{0, 1, 2, 3, 4};
}

void TestNumberPalette::digitsKeepTheirNumbersBesideTheTrash() {
    QFETCH(QString, numbering);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, digitsSend);
    // Four destinations: the trash entry is entry 5 of the job's list, where
    // the fifth destination would be.
    Fixture f({"Cats", "Dogs", "Birds", "Fish"});
    // Entries are 0 for cancel, 1 to 4 for the destinations and 5 for the trash.
    QCOMPARE(f.job.trashIndex(), 5);
    f.palette.show();
    if (numbering.startsWith(QLatin1String("file"))) {
        // Saved when there was no trash: 5 and 6 named no destination.
        QTemporaryDir tmp;
        test::makeFile(tmp.filePath("n.KVM"), "4,3,2,1,0,5,6,-1,2,1");
        // dropFiles reports only that the drop was taken; the file is read afterwards.
        QVERIFY(dropFiles(&f.palette, {tmp.filePath("n.KVM")}));
        // The file is read on a worker; the palette keeps its text then.
        QTRY_COMPARE(f.palette.numberText(), QStringLiteral("4,3,2,1,0,5,6,-1,2,1"));
    }
    if (numbering.endsWith(QLatin1String("reset")))
        resetNumbers(f.palette);
    QCOMPARE(f.captions(), captions);
    // pressNumber stands for a digit key. Each digit is pressed once, so sent() lists only the
    // digits whose index reached an entry other than the trash.
    for (int digit = 0; digit < NumberButtonCount; ++digit)
        f.palette.pressNumber(digit);
    QCOMPARE(f.sent(), digitsSend);

    // The trash has a button of its own, which no retargeting reaches.
    f.sends.clear();
    QTest::mouseClick(trashButton(f.palette), Qt::LeftButton);
    QCOMPARE(f.sent(), QList<int>{5});
    QVERIFY(isTrashAssignment(f.job.destination(5).folder));
    QTest::mousePress(f.button(2), Qt::RightButton);
    // The retarget box offers the cancel entry and the four destinations, five entries with no
    // trash among them.
    QCOMPARE(f.list()->count(), 5);
    QCOMPARE(f.list()->itemText(4), QStringLiteral("Fish"));
    QVERIFY(f.messages->errors().isEmpty());
}

void TestNumberPalette::captionsFitAtAnyFont_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("name");
    // A point size of 0 leaves the palette's own font.
    QTest::newRow("usual font") << 0 << "Cats";
    QTest::newRow("large font") << 24 << "Cats";
    QTest::newRow("long name") << 0 << "Holidays in the mountains 2024";
    QTest::newRow("large font, long name") << 20 << "Holidays in the mountains 2024";
}

void TestNumberPalette::captionsFitAtAnyFont() {
    QFETCH(int, pointSize);
    QFETCH(QString, name);
    Fixture f({"Dogs", name});
    if (pointSize > 0) {
        QFont font = f.palette.font();
        font.setPointSize(pointSize);
        f.palette.setFont(font);
    }
    f.palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.palette));
    // The numbered buttons in order, then the trash button apart below.
    QList<QPushButton*> buttons;
    for (int n = 0; n < NumberButtonCount; ++n)
        buttons << f.button(n);
    buttons << trashButton(f.palette);
    // bottom holds the lowest edge so far; each button must start at or below it, so the buttons
    // keep their order and never overlap vertically.
    int bottom = 0;
    for (QPushButton* button : std::as_const(buttons)) {
        const QRect at = button->geometry();
        QVERIFY2(button->sizeHint().width() <= at.width(), qPrintable(button->text()));
        QVERIFY2(button->sizeHint().height() <= at.height(), qPrintable(button->text()));
        QVERIFY(f.palette.rect().contains(at));
        QVERIFY(at.top() >= bottom);
        bottom = at.bottom() + 1;
    }
    // The strict comparison requires a gap between button 9 and the trash button.
    QVERIFY(trashButton(f.palette)->y() > f.button(9)->geometry().bottom() + 1);
    // Pointing a button elsewhere covers that button.
    QTest::mousePress(f.button(7), Qt::RightButton);
    // The retarget box is placed over the button that it will remap.
    QVERIFY(f.button(7)->geometry().contains(f.list()->geometry().center()));
}

void TestNumberPalette::clicksAskForExistingDestinationsOnly() {
    Fixture f;
    f.palette.show();
    QTest::mouseClick(f.button(7), Qt::LeftButton); // no destination 7
    QTest::mouseClick(f.button(0), Qt::LeftButton); // the cancel entry
    QTest::mouseClick(f.button(3), Qt::LeftButton);
    f.palette.pressNumber(5); // a digit key in the destination box
    f.palette.pressNumber(6);
    // Only the cancel entry and existing destinations are sent: digit 6 sends nothing, just like
    // button 7.
    QCOMPARE(f.sent(), QList<int>({0, 3, 5}));
}

void TestNumberPalette::rightPressRemapsOneButton() {
    Fixture f;
    f.palette.show();
    QTest::mousePress(f.button(4), Qt::RightButton);
    QVERIFY(f.list()->isVisible());
    // The box sits six pixels below the top of the right-pressed button.
    QCOMPARE(f.list()->y(), f.button(4)->y() + 6);
    // No entry is preselected, so a remap needs an explicit pick.
    QCOMPARE(f.list()->currentIndex(), -1);
    // The cancel entry plus the five destinations.
    QCOMPARE(f.list()->count(), 6);
    QCOMPARE(f.list()->itemText(0), QStringLiteral("取り消し"));
    QVERIFY(f.sent().isEmpty()); // a right press assigns nothing

    // A right press on another button moves the list there.
    QTest::mousePress(f.button(6), Qt::RightButton);
    QCOMPARE(f.list()->y(), f.button(6)->y() + 6);
    // Entry 2 (Dogs) goes to button 4 and hides the box. Button 6, right-pressed just before,
    // keeps its blank caption.
    f.rightPickEntry(4, 2);
    QVERIFY(!f.list()->isVisible());
    QCOMPARE(f.button(4)->text(), QStringLiteral("4 : Dogs"));
    QCOMPARE(f.button(6)->text(), QString()); // untouched
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("0,1,2,3,2,5,6,7,8,9"));
    // A remap changes the current numbering but not the kept text, so showing the palette again
    // undoes it.
    QCOMPARE(f.palette.numberText(), QString()); // the kept text is not changed
    QTest::mouseClick(f.button(4), Qt::LeftButton);
    QCOMPARE(f.sent(), QList<int>{2});

    // A button beyond the list can be pointed at a destination too.
    f.rightPickEntry(8, 5);
    QTest::mouseClick(f.button(8), Qt::LeftButton);
    QCOMPARE(f.sent(), QList<int>({2, 5}));
}

void TestNumberPalette::indexBeyondTheBoxShowsEmptyName() {
    Fixture f;
    f.palette.show();
    // The indexes 20 and -1 name no entry and show an empty name, and button 5 maps to 0, the
    // cancel entry.
    applyNumberText(f.palette, "5,4,3,2,1,0,20,-1,1,1");
    QCOMPARE(f.captions(),
             QStringList({"0 : Other", "1 : Fish", "2 : Birds", "3 : Dogs", "4 : Cats",
                          "5 : 取り消し", "6 : ", "7 : ", "8 : Cats", "9 : Cats"}));
    QTest::mouseClick(f.button(6), Qt::LeftButton);
    QTest::mouseClick(f.button(7), Qt::LeftButton);
    // Buttons whose index names no entry send nothing when clicked.
    QVERIFY(f.sent().isEmpty());
    // Out-of-range indexes are kept as given, not clamped or dropped.
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("5,4,3,2,1,0,20,-1,1,1"));

    // After the destination list shrank, a button keeps its index and
    // stands for whatever is at that position now.
    f.setDestinations({"Cats"});
    QTest::mouseClick(f.button(4), Qt::LeftButton); // index 1: still there
    QTest::mouseClick(f.button(3), Qt::LeftButton); // index 2: gone
    QCOMPARE(f.sent(), QList<int>{1});
}

void TestNumberPalette::malformedTextStopsAtTheBadItem() {
    Fixture f;
    f.palette.show();
    // Button 1 now maps to 3 and button 4 to 1, making the current numbering
    // "0,3,2,3,1,5,6,7,8,9".
    f.rightPickEntry(1, 3);
    f.rightPickEntry(4, 1);
    const QStringList before = f.captions();
    // The items "2,0,5" reach buttons 0 to 2 before "x" throws, and buttons 3 onward keep
    // 3,1,5,6,7,8,9.
    QVERIFY_THROWS_EXCEPTION(Error, applyNumberText(f.palette, "2,0,5,x,9,9,9,9,9,9"));
    // The buttons before the bad item took their new numbers; it and the
    // ones after it kept theirs.
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("2,0,5,3,1,5,6,7,8,9"));
    const QStringList after = f.captions();
    // Captions from button 3 onward are unchanged, and buttons 0 and 1 now name the palette's
    // destination names at 2 and 0.
    QCOMPARE(after.mid(3), before.mid(3));
    QCOMPARE(after.at(0), QStringLiteral("0 : ") + f.palette.destinations().at(2));
    QCOMPARE(after.at(1), QStringLiteral("1 : ") + f.palette.destinations().at(0));
}

void TestNumberPalette::saveWritesNumberTextWithBackup() {
    QTemporaryDir tmp;
    Fixture f;
    f.palette.show();
    ScriptedFileDialogs dialogs;
    // The name is given without an extension, and the saved path gains ".KVM".
    dialogs.setNextFileName(tmp.filePath("numbers"));
    // The data file path uses native separators, yet its folder still becomes the dialog's
    // starting directory, compared canonically because the temporary path may hold symlinks.
    const QString data = QDir::toNativeSeparators(tmp.filePath("job.KVX"));
    const QString path = saveNumbers(f.palette, dialogs, &f.owner, data);
    QCOMPARE(path, tmp.filePath("numbers.KVM"));
    QCOMPARE(test::contentOf(path), QByteArray("0,1,2,3,4,5,6,7,8,9"));
    // Exactly the text, with no line ending after it.
    QCOMPARE(test::contentOf(path).size(), 19);
    const FileDialogRequest request = dialogs.lastRequest();
    QCOMPARE(request.title, QStringLiteral("番号を保存"));
    QCOMPARE(request.filter, QStringLiteral("番号ﾌｧｲﾙ (*.KVM)|*.KVM"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("KVM"));
    QCOMPARE(QDir(request.directory).canonicalPath(), QDir(tmp.path()).canonicalPath());
    // No overwrite prompt is asked for, so a save over an existing file goes straight to the
    // backup step below.
    QVERIFY(!request.confirmOverwrite);

    // Saving again over it keeps the previous file as ".bak".
    f.rightPickEntry(4, 2);
    dialogs.setNextFileName(path);
    QCOMPARE(saveNumbers(f.palette, dialogs, &f.owner, QString()), path);
    QCOMPARE(test::contentOf(path), QByteArray("0,1,2,3,2,5,6,7,8,9"));
    QCOMPARE(test::contentOf(tmp.filePath("numbers.bak")), QByteArray("0,1,2,3,4,5,6,7,8,9"));
    // An empty data file name gives the dialog no starting folder.
    QCOMPARE(dialogs.lastRequest().directory, QString()); // no data file: no starting folder
}

void TestNumberPalette::saveCancelledWritesNothing() {
    QTemporaryDir tmp;
    Fixture f;
    ScriptedFileDialogs dialogs;
    // A cancelled dialog leaves the directory empty: no number file and no backup.
    dialogs.setNextCancel();
    QCOMPARE(saveNumbers(f.palette, dialogs, &f.owner, tmp.filePath("job.KVX")), QString());
    QVERIFY(QDir(tmp.path()).isEmpty());
}

void TestNumberPalette::failedSaveKeepsNumberFileAndBackup() {
    QTemporaryDir tmp;
    Fixture f;
    f.palette.show();
    ScriptedFileDialogs dialogs;
    const QString path = tmp.filePath("numbers.KVM");
    dialogs.setNextFileName(path);
    saveNumbers(f.palette, dialogs, &f.owner, QString());
    f.rightPickEntry(4, 2);
    dialogs.setNextFileName(path);
    // Two saves leave a number file holding "0,1,2,3,2,5,6,7,8,9" and a backup holding the default
    // text, so both have known bytes before the failing save.
    saveNumbers(f.palette, dialogs, &f.owner, QString());
    const QByteArray saved = test::contentOf(path);
    const QByteArray backup = test::contentOf(tmp.filePath("numbers.bak"));

    // The disk is full after a few bytes of the next save.
    f.rightPickEntry(5, 3);
    dialogs.setNextFileName(path);
    // Writes stop after eight bytes; the test is skipped where no such limit can be imposed.
    velkar::test::FileSizeLimit diskFull(8);
    if (!diskFull.active())
        QSKIP("needs a file size limit");
    // The failed write throws IOError. Afterwards both files hold their earlier bytes, and the
    // listing, hidden files included, shows no third file left behind.
    QVERIFY_THROWS_EXCEPTION(IOError, saveNumbers(f.palette, dialogs, &f.owner, QString()));
    diskFull.lift();

    QCOMPARE(test::contentOf(path), saved);
    QCOMPARE(test::contentOf(tmp.filePath("numbers.bak")), backup);
    QCOMPARE(backup, QByteArray("0,1,2,3,4,5,6,7,8,9"));
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"numbers.bak", "numbers.KVM"}));
}

void TestNumberPalette::droppedNumberFiles_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expectedText");
    // The extension match ignores case.
    QTest::newRow("upper case") << QStringList{"a.KVM"} << "2,2,2,2,2,2,2,2,2,2";
    QTest::newRow("lower case") << QStringList{"a.kvm"} << "2,2,2,2,2,2,2,2,2,2";
    // Two files dropped at once are not read, so the default numbering stays and nothing is kept
    // or reported.
    QTest::newRow("two number files") << QStringList{"a.KVM", "b.KVM"} << DefaultText;
    QTest::newRow("other extension") << QStringList{"a.txt"} << DefaultText;
    // A file named only "KVM" has no extension, so it is not taken as a number file.
    QTest::newRow("no extension") << QStringList{"KVM"} << DefaultText;
}

void TestNumberPalette::droppedNumberFiles() {
    QFETCH(QStringList, names);
    QFETCH(QString, expectedText);
    QTemporaryDir tmp;
    QStringList paths;
    for (const QString& name : names) {
        test::makeFile(tmp.filePath(name), "2,2,2,2,2,2,2,2,2,2");
        paths << tmp.filePath(name);
    }
    Fixture f;
    f.palette.show();
    f.palette.onNumberFileDropped(paths);
    // The read runs on a worker, so the check retries until the text has been applied.
    QTRY_COMPARE(currentNumberText(f.palette), expectedText);
    // Kept text is set only when a file was taken, and otherwise stays empty.
    QCOMPARE(f.palette.numberText(), expectedText == DefaultText ? QString() : expectedText);
    QVERIFY(f.messages->errors().isEmpty());
}

void TestNumberPalette::realDropOnThePalette() {
    QTemporaryDir tmp;
    test::makeFile(tmp.filePath("n.kvm"), "3,3,3,3,3,3,3,3,3,3");
    Fixture f;
    f.palette.show();
    QVERIFY(f.palette.acceptDrops());
    QVERIFY(dropFiles(&f.palette, {tmp.filePath("n.kvm")}));
    // Every button now maps to 3, Birds, read here from button 9's caption.
    QTRY_COMPARE(f.captions().at(9), QStringLiteral("9 : Birds"));
    QCOMPARE(f.palette.numberText(), QStringLiteral("3,3,3,3,3,3,3,3,3,3"));

    // A number file that is gone is reported; nothing changes.
    QVERIFY(QFile::remove(tmp.filePath("n.kvm")));
    // Button 0 is first remapped to 1, so the unchanged current numbering afterwards shows that
    // the failed drop applied nothing.
    f.rightPickEntry(0, 1);
    QVERIFY(dropFiles(&f.palette, {tmp.filePath("n.kvm")}));
    // The error arrives from the worker, so its count is awaited.
    QTRY_COMPARE(f.messages->errors().size(), 1);
    QCOMPARE(f.palette.numberText(), QStringLiteral("3,3,3,3,3,3,3,3,3,3"));
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("1,3,3,3,3,3,3,3,3,3"));
}

void TestNumberPalette::badDroppedFileIsReportedAndKept() {
    QTemporaryDir tmp;
    test::makeFile(tmp.filePath("bad.KVM"), "1,2,3");
    Fixture f;
    f.palette.show();
    QVERIFY(dropFiles(&f.palette, {tmp.filePath("bad.KVM")}));
    QTRY_COMPARE(f.messages->errors().size(), 1);
    // The error message quotes the bad text.
    QVERIFY(f.messages->errors().constFirst().contains("1,2,3"));
    // The three items there are were taken; the fourth is missing.
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("1,2,3,3,4,5,6,7,8,9"));
    // The kept text is the dropped one all the same, so showing the palette
    // again reports it again.
    QCOMPARE(f.palette.numberText(), QStringLiteral("1,2,3"));
    // Showing again reapplies the kept "1,2,3", which fails again and reports a second error.
    f.hideAndShow();
    QCOMPARE(f.messages->errors().size(), 2);
    // After a reset nothing is kept, so showing again reports nothing new.
    resetNumbers(f.palette);
    f.hideAndShow();
    QCOMPARE(f.messages->errors().size(), 2);
}

void TestNumberPalette::showingAgainReappliesKeptText() {
    QTemporaryDir tmp;
    Fixture f;
    f.palette.show();
    f.rightPickEntry(2, 5);
    QCOMPARE(f.button(2)->text(), QStringLiteral("2 : Other"));
    f.hideAndShow(); // number-send mode off and on again
    // Nothing was kept, so showing again restores the default numbering and undoes the remap to
    // Other.
    QCOMPARE(currentNumberText(f.palette), DefaultText);
    QCOMPARE(f.button(2)->text(), QStringLiteral("2 : Dogs"));

    test::makeFile(tmp.filePath("n.KVM"), "1,1,1,1,1,1,1,1,1,4");
    f.palette.onNumberFileDropped({tmp.filePath("n.KVM")});
    QTRY_COMPARE(f.palette.numberText(), QStringLiteral("1,1,1,1,1,1,1,1,1,4"));
    // Button 9 is pointed at the cancel entry; showing again brings back the kept text's 4, Fish.
    f.rightPickEntry(9, 0);
    QCOMPARE(f.button(9)->text(), QStringLiteral("9 : 取り消し"));
    f.hideAndShow();
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("1,1,1,1,1,1,1,1,1,4"));
    QCOMPARE(f.button(9)->text(), QStringLiteral("9 : Fish"));
}

void TestNumberPalette::resetAfterNewDestinationList() {
    QTemporaryDir tmp;
    Fixture f;
    f.palette.show();
    test::makeFile(tmp.filePath("n.KVM"), "5,5,5,5,5,5,5,5,5,5");
    f.palette.onNumberFileDropped({tmp.filePath("n.KVM")});
    QTRY_COMPARE(f.palette.numberText(), QStringLiteral("5,5,5,5,5,5,5,5,5,5"));
    // A destination file brought a new list: the main window resets.
    f.setDestinations({"Red", "Green"});
    // The reset clears the kept text and recaptions over the new two-entry list.
    resetNumbers(f.palette);
    QCOMPARE(f.palette.numberText(), QString());
    QCOMPARE(f.captions(),
             QStringList({"0 : 取り消し", "1 : Red", "2 : Green", "", "", "", "", "", "", ""}));
    f.hideAndShow();
    // Nothing is kept, so showing again stays on the default numbering.
    QCOMPARE(currentNumberText(f.palette), DefaultText);
}

void TestNumberPalette::openNumberFileDoesNotKeepText() {
    QTemporaryDir tmp;
    Fixture f;
    f.palette.show();
    test::makeFile(tmp.filePath("n.kvm"), "4,4,4,4,4,4,4,4,4,4");
    // Text applied straight from a read file, as opening a number file does, changes the numbering
    // but keeps no text, so showing again reverts to the default.
    applyNumberText(f.palette, readNumberFile(tmp.filePath("n.kvm")));
    QCOMPARE(currentNumberText(f.palette), QStringLiteral("4,4,4,4,4,4,4,4,4,4"));
    QCOMPARE(f.palette.numberText(), QString());
    f.hideAndShow();
    QCOMPARE(currentNumberText(f.palette), DefaultText);
    // Reading a missing number file throws IOError rather than returning empty text.
    QVERIFY_THROWS_EXCEPTION(IOError, readNumberFile(tmp.filePath("missing.KVM")));
}

void TestNumberPalette::placementOverThePictureArea() {
    // The palette's right edge lies three pixels right of the picture area's
    // right edge, its top eleven pixels below the area's top.
    QCOMPARE(numberPalettePosition(QRect(100, 200, 400, 300), QSize(126, 350)),
             QPoint(100 + 400 + 3 - 126, 211));
    Fixture f;
    auto* area = new QWidget;
    // Once it is set, the main window owns the central widget, so it is deleted with the window.
    f.owner.setCentralWidget(area);
    f.owner.setGeometry(50, 60, 600, 400);
    f.owner.show();
    f.palette.show();
    placeNumberPalette(f.palette, area);
    const QPoint areaTop = area->mapToGlobal(QPoint(0, 0));
    // The placement applies to the outer frame. right() is one less than left plus width, hence
    // the +1.
    QCOMPARE(f.palette.frameGeometry().top(), areaTop.y() + 11);
    QCOMPARE(f.palette.frameGeometry().right() + 1, areaTop.x() + area->width() + 3);
}

QTEST_MAIN(TestNumberPalette)
#include "tst_NumberPalette.moc"

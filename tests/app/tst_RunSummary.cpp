// What a move, a copy and an undo say when they end, what the status bar
// says once the last file is assigned, and Move and Copy greyed while nothing
// is assigned.

#include "support_window.h"

#include "app/RunSummary.h"
#include "app/SortingConsole.h"
#include "app/TransferReadiness.h"
#include "app/Translations.h"
#include "core/StatusSink.h"
#include "support/JpegFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

// Registered so RunResult can be a QTest data column in texts_data and englishTexts_data.
Q_DECLARE_METATYPE(velkar::RunResult)

class TestRunSummary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void texts_data();
    void texts();
    void englishTexts_data();
    void englishTexts();
    void moveCopyAndUndoEndWithTheirSummary();
    void moveAndCopyNeedAnAssignment();
    void lastAssignmentSaysTheMoveIsNext();
};

namespace {

// Every entry has the same source /in/x.jpg and a target named after its folder, so only the
// folder differs between entries; the expected texts count distinct folders from it.
JournalEntry done(const QString& folder) {
    return JournalEntry{0, QStringLiteral("/in/x.jpg"), folder + QStringLiteral("x.jpg"), folder};
}

// Folder entries come first, then one entry per trashed file with the trash as its folder. For
// example, {"/a/","/b/","/a/","/a/"} with 2 trashed gives six entries: processed 6, trashed 2. The
// texts read that as 4 files to 2 folders and 2 to the trash.
RunResult result(RunKind kind, const QStringList& folders, int trashed = 0) {
    RunResult r;
    r.kind = kind;
    for (const QString& folder : folders)
        r.done << done(folder);
    for (int i = 0; i < trashed; ++i)
        r.done << done(trashAssignment());
    r.processed = int(r.done.size());
    r.trashed = trashed;
    // Every entry counts as undoable here; rows that expect no hint set undoable to 0 afterwards.
    r.undoable = r.processed;
    return r;
}

} // namespace

// Japanese texts for a run and the undo key's text. In these rows the hint naming the key appears
// when something is undoable, a key is given and the run is a move or copy.
void TestRunSummary::texts_data() {
    QTest::addColumn<RunResult>("run");
    QTest::addColumn<QString>("undoKey");
    QTest::addColumn<QString>("text");

    const QString ctrlZ = QStringLiteral("Ctrl+Z");
    QTest::newRow("move to folders and the trash")
        << result(RunKind::Move, {"/a/", "/b/", "/a/", "/a/"}, 2) << ctrlZ
        << "4 ファイルを 2 フォルダに移動、2 ファイルをゴミ箱へ。Ctrl+Z で元に戻せます。";
    QTest::newRow("move to one folder") << result(RunKind::Move, {"/a/"}) << ctrlZ
                                        << "1 ファイルを 1 フォルダに移動。Ctrl+Z で元に戻せます。";
    QTest::newRow("move to the trash alone")
        << result(RunKind::Move, {}, 3) << ctrlZ << "3 ファイルをゴミ箱へ。Ctrl+Z で元に戻せます。";
    QTest::newRow("copy") << result(RunKind::Copy, {"/a/", "/b/", "/c/"}) << ctrlZ
                          << "3 ファイルを 3 フォルダにコピー。Ctrl+Z で元に戻せます。";
    // The same one-folder move, but with nothing left to undo: the move's sentence stays and the
    // hint goes.
    RunResult nothingUndoable = result(RunKind::Move, {"/a/"});
    nothingUndoable.undoable = 0;
    QTest::newRow("nothing to take back: no hint")
        << nothingUndoable << ctrlZ << "1 ファイルを 1 フォルダに移動。";
    QTest::newRow("no undo key: no hint")
        << result(RunKind::Move, {"/a/"}) << QString() << "1 ファイルを 1 フォルダに移動。";
    // Stopped adds its own sentence between the counts and the hint; two files both sent to /a/
    // still count as one folder.
    RunResult stopped = result(RunKind::Move, {"/a/", "/a/"});
    stopped.stopped = true;
    QTest::newRow("stopped on the way")
        << stopped << ctrlZ
        << "2 ファイルを 1 フォルダに移動。途中で止めました。Ctrl+Z で元に戻せます。";
    // With no entries, a move, a copy and an undo each get a sentence of their own instead of zero
    // counts.
    QTest::newRow("nothing moved")
        << result(RunKind::Move, {}) << ctrlZ << "移動したファイルはありません。";
    QTest::newRow("nothing copied")
        << result(RunKind::Copy, {}) << ctrlZ << "コピーしたファイルはありません。";
    // An undo run gets no Ctrl+Z hint, even though undoable is 2 and a key is given.
    QTest::newRow("undo of a move: no hint to undo the undo")
        << result(RunKind::UndoMove, {"/in/", "/in/"}) << ctrlZ
        << "2 ファイルを元の場所に戻しました。";
    QTest::newRow("undo of a copy")
        << result(RunKind::UndoCopy, {"/in/"}) << ctrlZ << "1 個のコピーを削除しました。";
    QTest::newRow("undo that took nothing back")
        << result(RunKind::UndoMove, {}) << ctrlZ << "元に戻したファイルはありません。";
}

// No Translations object is made here, and the rows expect the Japanese texts.
void TestRunSummary::texts() {
    QFETCH(RunResult, run);
    QFETCH(QString, undoKey);
    QFETCH(QString, text);
    QCOMPARE(RunSummary::text(run, undoKey), text);
}

void TestRunSummary::englishTexts_data() {
    QTest::addColumn<RunResult>("run");
    QTest::addColumn<QString>("text");

    // i % 5 spreads the 42 files over /f0/ to /f4/, so 5 folders are expected. processed is 48,
    // and the 6 trashed ones are reported apart from the 42 files.
    QStringList folders;
    for (int i = 0; i < 42; ++i)
        folders << QStringLiteral("/f%1/").arg(i % 5);
    QTest::newRow("many files, folders and the trash")
        << result(RunKind::Move, folders, 6)
        << "42 files moved to 5 folders, 6 to the trash. Ctrl+Z undoes.";
    QTest::newRow("one of each") << result(RunKind::Move, {"/a/"}, 1)
                                 << "1 file moved to 1 folder, 1 to the trash. Ctrl+Z undoes.";
    RunResult stopped = result(RunKind::Copy, {"/a/", "/b/"});
    stopped.stopped = true;
    QTest::newRow("a copy stopped")
        << stopped << "2 files copied to 2 folders. Stopped before the end. Ctrl+Z undoes.";
    QTest::newRow("undo of a move") << result(RunKind::UndoMove, {"/in/"}) << "1 file moved back.";
    QTest::newRow("undo of a copy")
        << result(RunKind::UndoCopy, {"/in/", "/in/"}) << "2 copies deleted.";
}

void TestRunSummary::englishTexts() {
    QFETCH(RunResult, run);
    QFETCH(QString, text);
    // Kept alive across the compare; the expected English texts depend on it being constructed
    // with English.
    const Translations english(Language::English);
    QCOMPARE(RunSummary::text(run, QStringLiteral("Ctrl+Z")), text);
}

// Drives a real window through a copy, its undo, a move that sends one file to the trash, and that
// move's undo, checking the message panel after each run.
void TestRunSummary::moveCopyAndUndoEndWithTheirSummary() {
    WindowFixture f;
    // The trash of this test's own.
    qputenv("XDG_DATA_HOME", f.path("data").toUtf8());
    // The trailing separator makes out + "c.jpg" below the moved file's path.
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    const QString other = QDir::toNativeSeparators(f.path("other")) + QDir::separator();
    QDir().mkpath(out);
    QDir().mkpath(other);
    f.settings({"Out", "Other"}, {out, other});
    MainWindow& w = f.start();
    const QString a = f.bmp("in/a.bmp");
    const QString b = f.bmp("in/b.bmp");
    // A JPEG: the picture panel names it once it is decoded.
    const QString c = f.write("in/c.jpg", test::encodeJpeg(16, 12));
    // The dialog fixture hands these three paths to the next Select Files, so indices 0, 1 and 2
    // are a, b and c.
    f.dialogs->setNextFileNames({a, b, c});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());

    // A copy: the files stay, the summary counts them.
    w.job().setAssignment(0, out);
    w.job().setAssignment(2, other);
    f.action("actionCopy")->trigger();
    QVERIFY(f.waitUntilIdle());
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("2 ファイルを 2 フォルダにコピー。Ctrl+Z で元に戻せます。"));
    f.action("actionUndo")->trigger();
    QVERIFY(f.waitUntilIdle());
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("2 個のコピーを削除しました。"));

    // A move with the current file among those moved: the picture panel
    // does not name it any more.
    w.job().setAssignment(0, out);
    // b goes to the trash and a and c go to out, so the summary counts 2 files to 1 folder and 1
    // to the trash.
    w.job().setAssignment(1, trashAssignment());
    w.job().setAssignment(2, out);
    // Making c current first lets the test check that moving the current file removes its name
    // from the picture panel.
    f.console().goToFile(2);
    // QTRY waits for the decode that puts the name into the panel.
    QTRY_VERIFY(w.panelText(StatusSink::Panel::Picture).contains(QStringLiteral("c.jpg")));
    f.action("actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(out + "c.jpg"));
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("2 ファイルを 1 フォルダに移動、1 ファイルをゴミ箱へ。"
                                "Ctrl+Z で元に戻せます。"));
    QVERIFY(!w.panelText(StatusSink::Panel::Picture).contains(QStringLiteral("c.jpg")));

    f.action("actionUndo")->trigger();
    QVERIFY(f.waitUntilIdle());
    // The file from the trash too.
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("3 ファイルを元の場所に戻しました。"));
    // c is back at its original path under in.
    QVERIFY(QFile::exists(c));
    // None of the four runs reported an error.
    QVERIFY(f.messages->errors().isEmpty());
}

// Move and Copy are enabled exactly while some file has an assignment, whether a folder or the
// trash and however it was set.
void TestRunSummary::moveAndCopyNeedAnAssignment() {
    WindowFixture f;
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    f.settings({"Out"}, {out});
    MainWindow& w = f.start();
    QAction* move = f.action("actionMove");
    QAction* copy = f.action("actionCopy");
    QVERIFY(!move->isEnabled());
    QVERIFY(!copy->isEnabled());
    f.dialogs->setNextFileNames({f.bmp("in/a.bmp"), f.bmp("in/b.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(!move->isEnabled());

    w.job().setAssignment(1, out);
    QVERIFY(move->isEnabled());
    QVERIFY(copy->isEnabled());
    // Setting the trash on file 0 before clearing file 1 keeps one assignment throughout, so Move
    // stays enabled; clearing file 0 afterwards leaves none.
    w.job().setAssignment(0, trashAssignment());
    w.job().setAssignment(1, QString());
    QVERIFY(move->isEnabled());
    w.job().setAssignment(0, QString());
    QVERIFY(!move->isEnabled());
    QVERIFY(!copy->isEnabled());

    // Greyed, the shortcut does nothing either.
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(f.waitUntilIdle());
    // Both files are still in the job, so Ctrl+M did not move anything.
    QCOMPARE(w.job().fileCount(), 2);

    // A data file that brings assignments makes them available.
    w.job().setFiles({f.path("in/a.bmp")}, {out}, 0);
    QVERIFY(move->isEnabled());
    // Removing the only assigned file leaves no assignment, which greys Move again.
    w.job().removeFile(0);
    QVERIFY(!move->isEnabled());
}

// With two files, assigning the first is not enough; only assigning the last one brings up the
// move-is-next message.
void TestRunSummary::lastAssignmentSaysTheMoveIsNext() {
    WindowFixture f;
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    f.settings({"Out"}, {out});
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("in/a.bmp"), f.bmp("in/b.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    const QString moveNext = TransferReadiness::moveIsNext(QStringLiteral("Ctrl+M"));
    QVERIFY(moveNext.contains(QStringLiteral("Ctrl+M")));

    f.console().chooseDestination(1);
    QCOMPARE(w.job().currentIndex(), 1);
    // Lets pending events run, so a message posted late would be caught by the check below.
    QTest::qWait(0);
    QVERIFY(w.panelText(StatusSink::Panel::Message) != moveNext);
    f.console().chooseDestination(1);
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message), moveNext);
    QVERIFY(w.job().isAssigned(1));
}

QTEST_MAIN(TestRunSummary)
#include "tst_RunSummary.moc"

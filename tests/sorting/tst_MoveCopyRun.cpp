// The move and copy run on the job: which files go where, what leaves the
// job, the logs, the data file, the position and the message panel.

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "support_movecopy.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velkar;
using namespace velkar::test;

// Registers TransferMode with Qt's meta-type system so that it can be a QTest data column and be
// read back with QFETCH in the rows below.
Q_DECLARE_METATYPE(velkar::TransferMode)

namespace {

// The text a run first puts on the message panel, by mode. The run and nothingToDo tests expect it
// as the first entry in f.status.messages.
QString startText(TransferMode mode) {
    return mode == TransferMode::Move ? QStringLiteral("移動中") : QStringLiteral("コピー中");
}

// The log that a run of this mode writes its done lines to. otherDoneLog names the log that the
// same run must not leave behind.
QString doneLog(TransferMode mode) {
    return mode == TransferMode::Move ? QStringLiteral("MOVED.TXT") : QStringLiteral("COPIED.TXT");
}

QString otherDoneLog(TransferMode mode) {
    return mode == TransferMode::Move ? QStringLiteral("COPIED.TXT") : QStringLiteral("MOVED.TXT");
}

} // namespace

// Each slot builds its own MoveCopyFixture, so no state passes from one test to the next.
class TestMoveCopyRun : public QObject {
    Q_OBJECT

private slots:
    void makeUniqueName_data();
    void makeUniqueName();
    void run_data();
    void run();
    void clashWithItself_data();
    void clashWithItself();
    void sameNameTwice_data();
    void sameNameTwice();
    void allCandidatesTaken();
    void nothingToDo_data();
    void nothingToDo();
    void logCannotBeWritten();
    void journalCannotBeMade();
    void dataFileCannotBeSaved();
    void copiesDurableBeforeTheJobForgetsThem_data();
    void copiesDurableBeforeTheJobForgetsThem();
};

// The rows pin the naming rule. A letter A to Z, and after those a digit 0 to 9, goes in before
// the first dot of the name, or at its end when the name has no dot. That gives 36 candidates.
// Even a free plain name gets a suffix, as the "no dot" row shows with nothing taken and "READMEA"
// expected.
void TestMoveCopyRun::makeUniqueName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken"); // files already in the folder
    QTest::addColumn<QString>("expected");  // file name of the result, "" for none

    QStringList letters;
    QStringList digits;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QStringLiteral("X%1.JPG").arg(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        digits << QStringLiteral("X%1.JPG").arg(QLatin1Char(c));

    QTest::newRow("no dot") << "README" << QStringList() << "READMEA";
    QTest::newRow("leading dot") << ".jpg" << QStringList() << "A.jpg";
    QTest::newRow("two dots") << "photo.2001.jpg" << QStringList() << "photoA.2001.jpg";
    QTest::newRow("first taken") << "IMG_0001.JPG" << QStringList{"IMG_0001.JPG", "IMG_0001A.JPG"}
                                 << "IMG_0001B.JPG";
    // With all 26 letters taken, the first digit comes next: "X0.JPG".
    QTest::newRow("letters before digits") << "X.JPG" << letters << "X0.JPG";
    // Letters plus 0 to 8 are taken, so only the 36th candidate, "X9.JPG", is left.
    QTest::newRow("last candidate") << "X.JPG" << (letters + digits.mid(0, 9)) << "X9.JPG";
    // With every candidate taken, the expected result is an empty QString, not a name.
    QTest::newRow("all 36 taken") << "X.JPG" << (letters + digits) << "";
    QTest::newRow("japanese name") << "猫.jpg" << QStringList{"猫A.jpg"} << "猫B.jpg";
}

void TestMoveCopyRun::makeUniqueName() {
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    // makeFolder returns the folder with its trailing separator, so names are joined by plain
    // concatenation here and in the comparison below.
    const QString folder = makeFolder(tmp.path(), QStringLiteral("dest"));
    for (const QString& t : taken)
        QVERIFY(writeBytes(folder + t, "x"));

    // The result is the full path in folder, so the expected file name is prefixed with folder.
    const QString result = velkar::makeUniqueName(name, folder);
    QCOMPARE(result, expected.isEmpty() ? QString() : folder + expected);
}

void TestMoveCopyRun::run_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("move") << TransferMode::Move;
    QTest::newRow("copy") << TransferMode::Copy;
}

void TestMoveCopyRun::run() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QString quoteName = QStringLiteral("猫 \"2\".jpg");
    // Each pair is a source and its assigned folder. d4.jpg has an empty folder, so it is
    // unassigned and must stay where it is.
    f.setJob({{f.in + "a1.jpg", f.out},
              {f.in + "d4.jpg", QString()},
              {f.in + quoteName, f.out},
              {f.in + "c3.jpg", f.out}});
    const QString dataFile = f.tmp.filePath(QStringLiteral("job.KVX"));
    f.job.setDataFileName(dataFile);
    // The current index points at the quoted name, which the run will process. This shows the
    // position moving to the file that remains.
    f.job.setCurrentIndex(2);
    // These stale logs from an earlier run must be gone afterwards. The checks at the end find
    // only this run's done log.
    f.writeStaleLogs();

    const MoveCopyResult result = f.run(mode);

    QCOMPARE(result.processed, 3);
    QCOMPARE(result.failed, 0);
    QCOMPARE(result.clashes, 0);
    QVERIFY(result.errors.isEmpty());

    // Processed files left the job, a copied one too; the unassigned one
    // stayed and became current.
    QCOMPARE(f.job.files(), QStringList{f.in + "d4.jpg"});
    QCOMPARE(f.job.assignments(), QStringList{QString()});
    // d4.jpg is the only file left, so it is at index 0. The position callback receives that index
    // exactly once.
    QCOMPARE(result.nextIndex, 0);
    QCOMPARE(f.positions, QList<int>{0});
    QCOMPARE(f.job.currentIndex(), 0);

    // The data file was saved once, after the processed files had left.
    QCOMPARE(f.saves, QStringList{dataFile});
    QCOMPARE(f.savedFiles.value(0), QStringList{f.in + "d4.jpg"});

    // The message panel: the start text, then cleared after the position
    // step wrote its own text.
    QCOMPARE(f.status.messages,
             (QStringList{startText(mode), QStringLiteral("picture text"), QString()}));

    // contentFor is seeded by each file's place in the setJob list: a1 is 0, d4 is 1, the quoted
    // name is 2 and c3 is 3.
    const QStringList names{"a1.jpg", quoteName, "c3.jpg"};
    const QList<int> seeds{0, 2, 3};
    for (int k = 0; k < names.size(); ++k) {
        QCOMPARE(readBytes(f.out + names[k]), contentFor(seeds[k]));
        if (mode == TransferMode::Move)
            QVERIFY(!entryExists(f.in + names[k]));
        else
            QCOMPARE(readBytes(f.in + names[k]), contentFor(seeds[k]));
    }
    QCOMPARE(readBytes(f.in + "d4.jpg"), contentFor(1));
    QVERIFY(!entryExists(f.out + "d4.jpg"));

    // Only this run's done log, lines from the last file to the first,
    // quotes doubled, CR LF, UTF-8.
    const QByteArray expected = QStringLiteral("\"%1c3.jpg\",\"%2c3.jpg\"\r\n"
                                               "\"%1猫 \"\"2\"\".jpg\",\"%2猫 \"\"2\"\".jpg\"\r\n"
                                               "\"%1a1.jpg\",\"%2a1.jpg\"\r\n")
                                    .arg(f.in, f.out)
                                    .toUtf8();
    // The whole log is compared byte for byte, so a leftover stale line or a different line order
    // would fail.
    QCOMPARE(readBytes(f.log(doneLog(mode))), expected);
    QVERIFY(!entryExists(f.log(otherDoneLog(mode))));
    QVERIFY(!entryExists(f.log(QStringLiteral("EXISTS.TXT"))));
}

// The file is assigned to the folder it already lies in, so its target name is its own source.
void TestMoveCopyRun::clashWithItself_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("asRename");
    QTest::newRow("move, new name") << TransferMode::Move << true;
    QTest::newRow("copy, new name") << TransferMode::Copy << true;
    QTest::newRow("move, log and skip") << TransferMode::Move << false;
    QTest::newRow("copy, log and skip") << TransferMode::Copy << false;
}

void TestMoveCopyRun::clashWithItself() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, asRename);
    MoveCopyFixture f;
    const QString source = f.in + "x.jpg";
    f.setJob({{source, f.in}});
    // asRename true asks for a new name on a clash. False logs the clash to EXISTS.TXT and leaves
    // the file in the job.
    f.job.settings.asRename = asRename;

    const MoveCopyResult result = f.run(mode);

    if (asRename) {
        QCOMPARE(result.processed, 1);
        QCOMPARE(f.job.fileCount(), 0);
        // The clash takes the first candidate, "xA.jpg", next to the original.
        QCOMPARE(readBytes(f.in + "xA.jpg"), contentFor(0));
        QCOMPARE(entryExists(source), mode == TransferMode::Copy);
        QCOMPARE(readBytes(f.log(doneLog(mode))),
                 QStringLiteral("\"%1\",\"%2xA.jpg\"\r\n").arg(source, f.in).toUtf8());
        QVERIFY(!entryExists(f.log(QStringLiteral("EXISTS.TXT"))));
    } else {
        QCOMPARE(result.clashes, 1);
        QCOMPARE(f.job.files(), QStringList{source});
        QCOMPARE(f.job.assignments(), QStringList{f.in});
        QCOMPARE(readBytes(source), contentFor(0));
        QCOMPARE(folderEntries(f.in), QStringList{"x.jpg"});
        // The second field is the folder as assigned, separator included.
        QCOMPARE(readBytes(f.log(QStringLiteral("EXISTS.TXT"))),
                 QStringLiteral("\"%1\",\"%2\"\r\n").arg(source, f.in).toUtf8());
        QVERIFY(!entryExists(f.log(doneLog(mode))));
    }
    // -1 means no unassigned file remains. In the skip case the file stays in the job but is still
    // assigned, so the result is -1 there too.
    QCOMPARE(result.nextIndex, -1); // nothing unassigned remains
}

void TestMoveCopyRun::sameNameTwice_data() {
    QTest::addColumn<bool>("asRename");
    QTest::newRow("new name") << true;
    QTest::newRow("log and skip") << false;
}

void TestMoveCopyRun::sameNameTwice() {
    QFETCH(bool, asRename);
    MoveCopyFixture f;
    // Two sources with the same file name, from folders a and b, both go to f.out.
    const QString a = makeFolder(f.in, QStringLiteral("a")) + "x.jpg";
    const QString b = makeFolder(f.in, QStringLiteral("b")) + "x.jpg";
    f.setJob({{a, f.out}, {b, f.out}});
    f.job.settings.asRename = asRename;

    f.run(TransferMode::Move);

    // The later file is visited first and takes the plain name.
    QCOMPARE(readBytes(f.out + "x.jpg"), contentFor(1));
    // b is visited first, so it takes "x.jpg" in both modes.
    QVERIFY(!entryExists(b));
    if (asRename) {
        QCOMPARE(readBytes(f.out + "xA.jpg"), contentFor(0));
        QVERIFY(!entryExists(a));
        QCOMPARE(f.job.fileCount(), 0);
        // The log lines follow visit order: b's line, then a's line with its new name.
        QCOMPARE(readBytes(f.log(QStringLiteral("MOVED.TXT"))),
                 QStringLiteral("\"%1\",\"%3x.jpg\"\r\n\"%2\",\"%3xA.jpg\"\r\n")
                     .arg(b, a, f.out)
                     .toUtf8());
    } else {
        QCOMPARE(readBytes(a), contentFor(0));
        QCOMPARE(f.job.files(), QStringList{a});
        QCOMPARE(f.job.assignments(), QStringList{f.out});
        QCOMPARE(readBytes(f.log(QStringLiteral("EXISTS.TXT"))),
                 QStringLiteral("\"%1\",\"%2\"\r\n").arg(a, f.out).toUtf8());
        QCOMPARE(readBytes(f.log(QStringLiteral("MOVED.TXT"))),
                 QStringLiteral("\"%1\",\"%2x.jpg\"\r\n").arg(b, f.out).toUtf8());
    }
}

void TestMoveCopyRun::allCandidatesTaken() {
    MoveCopyFixture f;
    QStringList taken{"X.JPG"};
    // The 36 characters of the literal give every candidate after the plain name. The loop adds
    // one taken name per letter and digit.
    for (char c : QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        taken << QStringLiteral("X%1.JPG").arg(QLatin1Char(c));
    for (const QString& t : taken)
        QVERIFY(writeBytes(f.out + t, "taken"));
    const QString source = f.in + "X.JPG";
    f.setJob({{source, f.out}});
    f.job.settings.asRename = true;

    // With every candidate taken, asRename cannot help, so the file is counted as a clash.
    const MoveCopyResult result = f.run(TransferMode::Move);

    QCOMPARE(result.clashes, 1);
    QCOMPARE(f.job.files(), QStringList{source});
    QCOMPARE(f.job.assignments(), QStringList{f.out});
    QCOMPARE(readBytes(source), contentFor(0));
    // The 37 entries are the plain name, 26 letters and 10 digits, the same as before the run, so
    // nothing was added.
    QCOMPARE(folderEntries(f.out).size(), 37);
    for (const QString& t : taken)
        QCOMPARE(readBytes(f.out + t), QByteArray("taken"));
    QCOMPARE(readBytes(f.log(QStringLiteral("EXISTS.TXT"))),
             QStringLiteral("\"%1\",\"%2\"\r\n").arg(source, f.out).toUtf8());
    QVERIFY(!entryExists(f.log(QStringLiteral("MOVED.TXT"))));
}

void TestMoveCopyRun::nothingToDo_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<int>("files"); // files in the list, none assigned
    QTest::addColumn<int>("nextIndex");
    // nextIndex is -1 when the list is empty and 0 when unassigned files remain, since the first
    // of them becomes current.
    QTest::newRow("move, empty list") << TransferMode::Move << 0 << -1;
    QTest::newRow("copy, empty list") << TransferMode::Copy << 0 << -1;
    QTest::newRow("move, nothing assigned") << TransferMode::Move << 2 << 0;
}

void TestMoveCopyRun::nothingToDo() {
    QFETCH(TransferMode, mode);
    QFETCH(int, files);
    QFETCH(int, nextIndex);
    MoveCopyFixture f;
    QList<std::pair<QString, QString>> entries;
    for (int i = 0; i < files; ++i)
        entries.append({f.in + QStringLiteral("f%1.jpg").arg(i), QString()});
    f.setJob(entries);
    const QString dataFile = f.tmp.filePath(QStringLiteral("job.KVX"));
    f.job.setDataFileName(dataFile);
    f.writeStaleLogs();

    const MoveCopyResult result = f.run(mode);

    // One sum covers all three counters, because each must be zero.
    QCOMPARE(result.processed + result.failed + result.clashes, 0);
    // The stale logs are deleted even though there was nothing to move or copy, and no empty log
    // is written in their place.
    QCOMPARE(logsIn(f.program), QStringList()); // logs deleted, none written
    QCOMPARE(f.job.fileCount(), files);
    for (int i = 0; i < files; ++i)
        QCOMPARE(readBytes(entries[i].first), contentFor(i));
    QCOMPARE(folderEntries(f.out), QStringList());
    // The data file is saved even though the job did not change.
    QCOMPARE(f.saves, QStringList{dataFile});
    QCOMPARE(result.nextIndex, nextIndex);
    QCOMPARE(f.status.messages.value(0), startText(mode));
    QCOMPARE(f.status.messages.last(), QString());
}

void TestMoveCopyRun::logCannotBeWritten() {
    MoveCopyFixture f;
    // A folder where the done log should go: it can neither be deleted as a
    // log nor replaced by one, whoever runs the test.
    QVERIFY(QDir(f.program).mkdir(QStringLiteral("MOVED.TXT")));
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", QString()}});
    const QString dataFile = f.tmp.filePath(QStringLiteral("job.KVX"));
    f.job.setDataFileName(dataFile);

    // The log failure does not stop the run. It is collected into result.errors and the rest of
    // the run goes on.
    const MoveCopyResult result = f.run(TransferMode::Move);

    // The run still finished: file moved and out of the job, job saved,
    // position set, panel cleared; the failure comes back at the end.
    QCOMPARE(readBytes(f.out + "a.jpg"), contentFor(0));
    QCOMPARE(f.job.files(), QStringList{f.in + "b.jpg"});
    QCOMPARE(f.saves, QStringList{dataFile});
    QCOMPARE(f.positions, QList<int>{0});
    QCOMPARE(f.status.messages.last(), QString());
    QCOMPARE(result.errors.size(), 1);
    QVERIFY2(result.errors[0].contains(f.log(QStringLiteral("MOVED.TXT"))),
             qPrintable(result.errors[0]));
    // raiseErrors throws the collected failure as an Error whose message equals errors[0]. The
    // QFAIL catches the case where it returns without throwing.
    try {
        result.raiseErrors();
        QFAIL("raiseErrors did not throw");
    } catch (const Error& e) {
        QCOMPARE(e.message(), result.errors[0]);
    }
}

// Without its journal a run that is cut short could not be accounted for:
// when the journal cannot be made, nothing is moved, and the last run's logs
// stay as they were.
void TestMoveCopyRun::journalCannotBeMade() {
    MoveCopyFixture f;
    // A directory at the journal's name means the journal file cannot be created.
    QVERIFY(QDir(f.program).mkdir(runJournalName()));
    f.setJob({{f.in + "a.jpg", f.out}});
    f.writeStaleLogs();

    // The run throws IOError instead of collecting the error, because without a journal no file
    // may be touched.
    QVERIFY_THROWS_EXCEPTION(IOError, f.run(TransferMode::Move));

    QCOMPARE(readBytes(f.in + "a.jpg"), contentFor(0));
    QCOMPARE(folderEntries(f.out), QStringList());
    QCOMPARE(f.job.files(), QStringList{f.in + "a.jpg"});
    // MOVED.TXT still holds the stale "old" line, which shows the old logs are removed only after
    // the journal exists.
    QCOMPARE(readBytes(f.log(QStringLiteral("MOVED.TXT"))), QByteArray("old\r\n"));
    // The panel is cleared even though the run ended with an exception.
    QCOMPARE(f.status.messages.last(), QString());
}

void TestMoveCopyRun::dataFileCannotBeSaved() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", QString()}});
    f.job.setDataFileName(f.tmp.filePath(QStringLiteral("job.KVX")));
    // Every save throws, as a full disk would.
    f.saveHook = [](const QString& path) { throw IOError(path, QStringLiteral("disk full")); };

    const MoveCopyResult result = f.run(TransferMode::Copy);

    QCOMPARE(result.errors.size(), 1);
    QVERIFY(result.errors[0].contains(QStringLiteral("disk full")));
    // The copy's done log is still written and the position still set. Only the save failure is
    // returned.
    QCOMPARE(readBytes(f.log(QStringLiteral("COPIED.TXT"))),
             QStringLiteral("\"%1a.jpg\",\"%2a.jpg\"\r\n").arg(f.in, f.out).toUtf8());
    QCOMPARE(f.positions, QList<int>{0});
    QCOMPARE(f.status.messages.last(), QString());
    QVERIFY_THROWS_EXCEPTION(Error, result.raiseErrors());
}

void TestMoveCopyRun::copiesDurableBeforeTheJobForgetsThem_data() {
    // The row values use the same words as the events built in the hook, so one string match picks
    // the step that fails.
    QTest::addColumn<QString>("failing"); // the flush that fails, "" for none
    QTest::newRow("every flush succeeds") << QString();
    QTest::newRow("a copy that cannot be flushed") << QStringLiteral("sync b.jpg");
    QTest::newRow("a folder that cannot be flushed") << QStringLiteral("folder out2");
}

// A copy run flushes each copy, then each folder that holds copies, and only
// then saves the job without the files and ends its journal: a crash must
// never leave a data file that forgot a file whose copy is not on the disk.
// A copy that cannot be made durable keeps its file in the job.
void TestMoveCopyRun::copiesDurableBeforeTheJobForgetsThem() {
    QFETCH(QString, failing);
    MoveCopyFixture f;
    const QString out2 = makeFolder(f.tmp.path(), QStringLiteral("out2"));
    const QStringList sources{f.in + QStringLiteral("a.jpg"), f.in + QStringLiteral("b.jpg"),
                              f.in + QStringLiteral("c.jpg")};
    // b.jpg is the only file assigned to out2. A failed flush of out2 can therefore keep only
    // b.jpg in the job.
    f.setJob({{sources[0], f.out}, {sources[1], out2}, {sources[2], f.out}});
    f.job.setDataFileName(f.tmp.filePath(QStringLiteral("job.KVX")));
    QStringList events;
    // Each event is marked when the journal has already ended, so the order of save and journal
    // end shows in the list.
    const auto journalState = [&] {
        return journalHasEnded(f.log(runJournalName())) ? QStringLiteral(" (journal ended)")
                                                        : QString();
    };
    SystemFileOps ops([&](FileStep step, const QString& path) {
        QString event;
        // Only commit, file sync and folder sync are recorded. Every other step passes with 0.
        if (step == FileStep::Commit)
            event = QStringLiteral("copy ") + fileNamePart(path);
        else if (step == FileStep::Sync)
            event = QStringLiteral("sync ") + fileNamePart(path);
        else if (step == FileStep::SyncFolder)
            event = QStringLiteral("folder ") + QDir(path).dirName();
        else
            return 0;
        events << event + journalState();
        // EIO is returned only for the event named by the row. Every other step succeeds.
        return event == failing ? EIO : 0;
    });
    // The save is recorded in the same list, so its place among the flushes is checked too.
    f.saveHook = [&](const QString&) { events << QStringLiteral("save") + journalState(); };

    const MoveCopyResult result = f.run(TransferMode::Copy, &ops);
    // Recorded after the run returns. Only this entry may carry "(journal ended)", so the journal
    // ends after the save.
    events << QStringLiteral("end") + journalState();

    // Files are visited from the last.
    const QStringList expected{QStringLiteral("copy c.jpg"), QStringLiteral("copy b.jpg"),
                               QStringLiteral("copy a.jpg"), QStringLiteral("sync c.jpg"),
                               QStringLiteral("sync b.jpg"), QStringLiteral("sync a.jpg"),
                               QStringLiteral("folder out"), QStringLiteral("folder out2"),
                               QStringLiteral("save"),       QStringLiteral("end (journal ended)")};
    // A folder failure must name out2 without its trailing separator. A file failure must name
    // b.jpg in out2.
    const bool folderFails = failing.startsWith(QLatin1String("folder"));
    // The same sequence is expected in every row, so one failed flush does not skip the flushes
    // that follow it or the save.
    QCOMPARE(events, expected);
    QCOMPARE(result.processed, 3);
    QCOMPARE(result.failed, failing.isEmpty() ? 0 : 1);
    // Only the file whose copy, or whose folder, could not be flushed stays in the job.
    QCOMPARE(f.job.files(), failing.isEmpty() ? QStringList() : QStringList{sources[1]});
    QCOMPARE(result.errors.size(), failing.isEmpty() ? 0 : 1);
    if (!failing.isEmpty())
        QVERIFY2(result.errors.first().contains(folderFails ? out2.chopped(1)
                                                            : out2 + QStringLiteral("b.jpg")),
                 qPrintable(result.errors.first()));
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMoveCopyRun)
#include "tst_MoveCopyRun.moc"

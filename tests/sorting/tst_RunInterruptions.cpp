// The program killed in the middle of a run or an undo, at any of its
// steps, and started again: the start completes the run from its journal,
// and then every file is exactly once at its source or at its target with
// its bytes intact, the logs list exactly the files done, and the data file
// keeps exactly the files not done. The kill is a real SIGKILL of a child
// process that does the run.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RunJournal.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"
#include "support_runchild.h"
#include "support_runitems.h"
#include "util/CommaText.h"
#include "util/TextCodec.h"

#include <QProcess>
#include <QtTest>

using namespace velkar;
using namespace velkar::test;

class TestRunInterruptions : public QObject {
    Q_OBJECT

private slots:
    void killedMidRun_data();
    void killedMidRun();
    void killedAtEachStep_data();
    void killedAtEachStep();
    void undoKilledMidway();
    void pairKilledAtEachRename_data();
    void pairKilledAtEachRename();
    void pairUndoKilledAtEachRename_data();
    void pairUndoKilledAtEachRename();
    void killedIntoFolderWithIdenticalFile();
    void oddNamesThroughKillAndUndo();

private:
    static void killRows();
    static QList<JobEntry> entriesFor(const QList<Item>& items, const QString& folder);
    static QList<Item> makeShots(MoveCopyFixture& f, const char* sidecar, const QString& companion,
                                 QList<JobEntry>& entries);
    static QList<JobEntry> savedEntries(const QString& dataFile);
    void startChild(QProcess& child, MoveCopyFixture& f, const QList<JobEntry>& entries,
                    const QString& how, const QString& killStep, int killAt,
                    bool withDataFile = true);
    static void waitForKill(QProcess& child);
    void checkRecovery(MoveCopyFixture& f, const QList<Item>& items, TransferMode mode);
};

// The program started again after a kill: the run is completed from its
// journal, and then every file is exactly once at its source or its target,
// whole; no temporary file is left; the logs list exactly the files done;
// the data file lacks exactly them; and a second run makes no duplicate.
void TestRunInterruptions::checkRecovery(MoveCopyFixture& f, const QList<Item>& items,
                                         TransferMode mode) {
    SystemFileOps ops;
    const RecoveryReport report =
        recoverInterruptedRun(ProgramPaths(f.program, QStringLiteral("velkar")), ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QVERIFY(report.recovered);
    const QString problem = placementProblem(items, mode);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(strangers(f.out, items), QStringList());
    QStringList done;
    QStringList left;
    for (const Item& it : items)
        (entryExists(it.target) ? done : left) << it.source;
    QCOMPARE(report.files, done.size());
    const QByteArray log =
        readBytes(f.log(mode == TransferMode::Move ? movedLogName() : copiedLogName()));
    QCOMPARE(log.count("\r\n"), done.size());
    for (const QString& source : std::as_const(done))
        QVERIFY2(log.contains(source.toUtf8()), qPrintable(source));
    const DataFileContent saved = parseDataFile(readTextFile(dataFilePath(f)));
    QCOMPARE(saved.files, left);
    QVERIFY(
        !recoverInterruptedRun(ProgramPaths(f.program, QStringLiteral("velkar")), ops).recovered);

    // The next run takes the rest, and only the rest.
    f.job.setFiles(saved.files, saved.assignments, saved.position);
    const MoveCopyResult second = f.run(mode);
    QCOMPARE(second.processed, left.size());
    QCOMPARE(second.clashes + second.failed, 0);
    QCOMPARE(countAtTarget(items), items.size());
    QCOMPARE(strangers(f.out, items), QStringList());
    const QString after = placementProblem(items, mode);
    QVERIFY2(after.isEmpty(), qPrintable(after));
}

// Runs the kill test's child on entries; killStep "" leaves the kill to
// the caller, who gets the child back running. Without a data file the job
// is the child's alone (a data file cannot hold a name with a line break).
void TestRunInterruptions::startChild(QProcess& child, MoveCopyFixture& f,
                                      const QList<JobEntry>& entries, const QString& how,
                                      const QString& killStep, int killAt, bool withDataFile) {
    const QString jobList = f.tmp.filePath(QStringLiteral("job.txt"));
    QByteArray list;
    for (const JobEntry& entry : entries) {
        list += entry.file.toUtf8().toPercentEncoding() + '\t' +
                entry.assignment.toUtf8().toPercentEncoding();
        for (const QString& companion : entry.companions)
            list += '\t' + companion.toUtf8().toPercentEncoding();
        list += '\n';
    }
    QVERIFY(writeBytes(jobList, list));
    if (withDataFile)
        QVERIFY(writeBytes(dataFilePath(f), dataFileBytes(entries, 0)));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), how, jobList, f.program,
                 withDataFile ? dataFilePath(f) : QString(), killStep, QString::number(killAt)});
    QVERIFY(child.waitForStarted());
}

// The child has killed itself at its step, as it was told.
void TestRunInterruptions::waitForKill(QProcess& child) {
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
}

// Each item's file, sent to folder.
QList<JobEntry> TestRunInterruptions::entriesFor(const QList<Item>& items, const QString& folder) {
    QList<JobEntry> entries;
    for (const Item& it : items)
        entries.append(JobEntry{it.source, folder, {}});
    return entries;
}

// Two shots, each a picture, its companion (a RAW, or a Live Photo's movie)
// with the extension given and a sidecar with the ending given, made in
// "in"; entries gets one for each shot, the picture with its companion,
// sent to "out". The sidecar rides along by its name.
QList<Item> TestRunInterruptions::makeShots(MoveCopyFixture& f, const char* sidecar,
                                            const QString& companion, QList<JobEntry>& entries) {
    QList<Item> items; // per shot: picture, companion, sidecar
    for (int n = 0; n < 2; ++n) {
        const QString stem = QStringLiteral("IMG_%1").arg(n);
        for (const QString& ext :
             {QStringLiteral(".JPG"), companion, QString::fromLatin1(sidecar)}) {
            const QString name = stem + ext;
            items.append({f.in + name, f.out + name, contentFor(int(items.size()))});
            if (!writeBytes(items.last().source, items.last().bytes))
                QTest::qFail("cannot write a shot's file", __FILE__, __LINE__);
        }
        entries.append(JobEntry{items.at(3 * n).source, f.out, {items.at(3 * n + 1).source}});
    }
    return items;
}

// The job's entries as the data file keeps them.
QList<JobEntry> TestRunInterruptions::savedEntries(const QString& dataFile) {
    const DataFileContent saved = parseDataFile(readTextFile(dataFile));
    QList<JobEntry> kept;
    for (qsizetype i = 0; i < saved.files.size(); ++i)
        kept.append(JobEntry{saved.files.at(i), saved.assignments.at(i), saved.companions.at(i)});
    return kept;
}

// Two shots of three files each (picture, companion, sidecar): every
// rename, for RAW+JPEG pairs and for Live Photos.
void TestRunInterruptions::killRows() {
    QTest::addColumn<int>("killAt");
    QTest::addColumn<QString>("companion");
    for (int k = 1; k <= 6; ++k)
        QTest::addRow("RAW, killed at rename %d", k) << k << QStringLiteral(".CR3");
    for (int k = 1; k <= 6; ++k)
        QTest::addRow("Live Photo, killed at rename %d", k) << k << QStringLiteral(".MOV");
}

void TestRunInterruptions::killedMidRun_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("move") << "move" << 300 << 4096;
    QTest::newRow("copy") << "copy" << 60 << (3 << 19);
    QTest::newRow("move to another file system") << "across" << 60 << (3 << 19);
}

void TestRunInterruptions::killedMidRun() {
    QFETCH(QString, how);
    QFETCH(int, count);
    QFETCH(int, size);
    const TransferMode mode =
        how == QLatin1String("copy") ? TransferMode::Copy : TransferMode::Move;
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, count, f.out, size);
    QProcess child;
    startChild(child, f, entriesFor(items, f.out), how, QString(), 0);
    QByteArray said;
    while (!said.contains("running") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    QVERIFY2(said.contains("running"), child.readAllStandardError().constData());
    child.kill(); // SIGKILL: no handler, no clean-up
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The kill came in the middle of the run, while the fifth file was under
    // way.
    const int done = countAtTarget(items);
    QCOMPARE(done, 4);
    // A move within one file system is one atomic rename where the system
    // has a rename that refuses to replace; without it (the portable build)
    // the file gets its new name by a hard link before the old name goes.
    // That move, like a move to another file system between its finished
    // copy and the removal of its source, may be caught with one file at
    // both places, whole.
    const bool oneStepRename = SystemFileOps::usesLinuxCalls();
    const int allowBoth = how == QLatin1String("across") || !oneStepRename ? 1 : 0;
    const QString problem = placementProblem(items, mode, allowBoth);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // No partial file under a target name; at most the temporary file of
    // the copy that was cut short, under its own hidden name.
    const QStringList stray = strangers(f.out, items);
    qInfo("killed with %d of %d files at their target; left over: [%s]", done, count,
          qPrintable(stray.join(QLatin1Char(' '))));
    QVERIFY2(stray.size() <= 1, qPrintable(stray.join(QLatin1Char(' '))));
    const std::optional<Journal> journal = readJournal(f.log(runJournalName()));
    QVERIFY(journal && !journal->token.isEmpty());
    for (const QString& name : stray)
        QVERIFY2(isTemporaryCopyName(name, journal->token), qPrintable(name));

    checkRecovery(f, items, mode);
}

void TestRunInterruptions::killedAtEachStep_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("step"); // "Done": after the operation, before the next file
    // "link": a file system without a rename that refuses to replace.
    const struct {
        const char* how;
        const char* steps;
    } rows[] = {
        {"move", "Rename Done"},
        {"link", "Link Unlink Done"},
        {"across", "CreateCopy Write Sync Commit SyncFolder RemoveSource Done"},
        {"copy", "CreateCopy Write Commit Done"},
    };
    for (const auto& row : rows) {
        for (const QString& step : QString::fromLatin1(row.steps).split(QLatin1Char(' ')))
            QTest::addRow("%s at %s", row.how, qPrintable(step)) << row.how << step;
    }
}

void TestRunInterruptions::killedAtEachStep() {
    QFETCH(QString, how);
    QFETCH(QString, step);
    const TransferMode mode =
        how == QLatin1String("copy") ? TransferMode::Copy : TransferMode::Move;
    MoveCopyFixture f;
    // Two chunks per copy, so that a kill at a write leaves half a copy.
    const QList<Item> items = makeItems(f, 5, f.out, (1 << 20) + 4096);
    QProcess child;
    // The third file's step: the second write of a copy is its second chunk.
    startChild(child, f, entriesFor(items, f.out), how, step,
               step == QLatin1String("Write") ? 6 : 3);
    waitForKill(child);
    checkRecovery(f, items, mode);
}

// The undo of a move, killed at its third file and completed at start: the
// files taken back are in the job again, the others stay where the run put
// them, and the next undo takes those.
void TestRunInterruptions::undoKilledMidway() {
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 5, f.out);
    QStringList sources;
    QStringList folders;
    for (const Item& it : items) {
        sources << it.source;
        folders << f.out;
    }
    QVERIFY(writeBytes(dataFilePath(f), QByteArray()));
    f.job.setDataFileName(dataFilePath(f));
    f.saveHook = [&](const QString& path) {
        QVERIFY(writeBytes(path, dataFileBytes(f.job.files(), f.job.assignments(), -1)));
    };
    QCOMPARE(f.run(TransferMode::Move).processed, 5);
    QCOMPARE(readBytes(dataFilePath(f)), QByteArray());

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), QStringLiteral("undo"), QString(), f.program,
                 dataFilePath(f), QStringLiteral("Rename"), QStringLiteral("3")});
    waitForKill(child);

    SystemFileOps ops;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const RecoveryReport report = recoverInterruptedRun(paths, ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QCOMPARE(report.kind, RunKind::UndoMove);
    QCOMPARE(report.files, 2);
    // The undo goes from the run's last file back: the first two it met
    // were the run's last two, that is the job's first two.
    for (int i = 0; i < 5; ++i) {
        const bool back = i < 2;
        QCOMPARE(entryExists(items[i].source), back);
        QCOMPARE(readBytes(back ? items[i].source : items[i].target), items[i].bytes);
    }
    const DataFileContent saved = parseDataFile(readTextFile(dataFilePath(f)));
    QCOMPARE(saved.files, sources.mid(0, 2));
    QCOMPARE(saved.assignments, folders.mid(0, 2));
    QCOMPARE(readBytes(f.log(undoLogName())).count("\r\n"), 2);

    QVERIFY(UndoRun::isAvailable(paths));
    f.job.setFiles(saved.files, saved.assignments, saved.position);
    UndoRun rest(f.job, paths, f.status, ops, f.saveHook);
    QCOMPARE(rest.run().processed, 3);
    for (const Item& it : items) {
        QCOMPARE(readBytes(it.source), it.bytes);
        QVERIFY(!entryExists(it.target));
    }
    QCOMPARE(f.job.files(), sources);
    QVERIFY(!UndoRun::isAvailable(paths));
}

void TestRunInterruptions::pairKilledAtEachRename_data() {
    killRows();
}

// A run of RAW+JPEG pairs (or Live Photos, a still with its movie) with
// sidecars killed before each of its renames:
// the next start keeps every file whole in one place; a RAW whose picture
// went stays in the job as an entry of its own with the folder, and the
// next run takes it, and the sidecar named like it, where its picture is.
void TestRunInterruptions::pairKilledAtEachRename() {
    QFETCH(int, killAt);
    QFETCH(QString, companion);
    MoveCopyFixture f;
    QList<JobEntry> entries;
    const QList<Item> items = makeShots(f, ".xmp", companion, entries);
    QProcess child;
    startChild(child, f, entries, QStringLiteral("move"), QStringLiteral("Rename"), killAt);
    waitForKill(child);

    SystemFileOps ops;
    const RecoveryReport report =
        recoverInterruptedRun(ProgramPaths(f.program, QStringLiteral("velkar")), ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QVERIFY(report.recovered);
    QCOMPARE(report.files, killAt - 1);
    const QString problem = placementProblem(items, TransferMode::Move);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(readBytes(f.log(movedLogName())).count("\r\n"), killAt - 1);

    // What the data file keeps of each shot.
    QList<JobEntry> expected;
    for (int n = 0; n < 2; ++n) {
        const Item& jpg = items.at(3 * n);
        const Item& raw = items.at(3 * n + 1);
        if (!entryExists(jpg.target))
            expected.append(JobEntry{jpg.source, f.out, {raw.source}});
        else if (!entryExists(raw.target))
            expected.append(JobEntry{raw.source, f.out, {}});
    }
    const QList<JobEntry> kept = savedEntries(dataFilePath(f));
    QCOMPARE(kept, expected);

    // The next run takes the rest. Only a sidecar whose picture and RAW
    // had both gone before the kill is left at its old place, whole.
    QList<bool> orphaned;
    for (int n = 0; n < 2; ++n)
        orphaned.append(entryExists(items.at(3 * n + 1).target) &&
                        !entryExists(items.at(3 * n + 2).target));
    f.job.setEntries(kept, 0);
    const MoveCopyResult second = f.run(TransferMode::Move);
    QCOMPARE(second.clashes + second.failed, 0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const bool left = i % 3 == 2 && orphaned.at(i / 3);
        QCOMPARE(readBytes(left ? items.at(i).source : items.at(i).target), items.at(i).bytes);
        QVERIFY(!entryExists(left ? items.at(i).target : items.at(i).source));
    }
    QCOMPARE(strangers(f.out, items), QStringList());
}

void TestRunInterruptions::pairUndoKilledAtEachRename_data() {
    killRows();
}

// The undo of a run of pairs killed before each of its renames: the next
// start gives back to the job each picture that came back, with its RAW
// when that came back too, and a RAW alone as an entry of its own; never
// a sidecar. The next undo takes the rest.
void TestRunInterruptions::pairUndoKilledAtEachRename() {
    QFETCH(int, killAt);
    QFETCH(QString, companion);
    MoveCopyFixture f;
    QList<JobEntry> entries;
    const QList<Item> items = makeShots(f, ".JPG.xmp", companion, entries);
    f.job.setEntries(entries, 0);
    QVERIFY(writeBytes(dataFilePath(f), QByteArray()));
    f.job.setDataFileName(dataFilePath(f));
    f.saveHook = [&](const QString& path) {
        QVERIFY(writeBytes(path, dataFileBytes(f.job.entries(), f.job.currentIndex())));
    };
    QCOMPARE(f.run(TransferMode::Move).processed, 6);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), QStringLiteral("undo"), QString(), f.program,
                 dataFilePath(f), QStringLiteral("Rename"), QString::number(killAt)});
    waitForKill(child);

    SystemFileOps ops;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const RecoveryReport report = recoverInterruptedRun(paths, ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QCOMPARE(report.files, killAt - 1);
    QList<JobEntry> expected;
    for (int n = 0; n < 2; ++n) {
        const Item& jpg = items.at(3 * n);
        const Item& raw = items.at(3 * n + 1);
        const bool rawBack = entryExists(raw.source);
        if (entryExists(jpg.source))
            expected.append(
                JobEntry{jpg.source, f.out, rawBack ? QStringList{raw.source} : QStringList()});
        else if (rawBack)
            expected.append(JobEntry{raw.source, f.out, {}});
    }
    const QList<JobEntry> kept = savedEntries(dataFilePath(f));
    QCOMPARE(kept, expected);

    f.job.setEntries(kept, -1);
    UndoRun rest(f.job, paths, f.status, ops, f.saveHook);
    QCOMPARE(rest.run().processed, 7 - killAt);
    for (const Item& it : std::as_const(items)) {
        QCOMPARE(readBytes(it.source), it.bytes);
        QVERIFY(!entryExists(it.target));
    }
}

// The user's folder already holds a file with exactly the bytes of one that
// is sent there, and the run is killed while it looks for a new name for
// it: the journal's last begin line names the user's file as the target.
// The next start keeps both that file and the source; the source stays in
// the job, and an undo takes back only what the run moved.
void TestRunInterruptions::killedIntoFolderWithIdenticalFile() {
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out);
    QVERIFY(writeBytes(items[1].target, items[1].bytes));
    QProcess child;
    startChild(child, f, entriesFor(items, f.out), QStringLiteral("move"), QStringLiteral("Exists"),
               1);
    waitForKill(child);

    SystemFileOps ops;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const RecoveryReport report = recoverInterruptedRun(paths, ops);

    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QCOMPARE(report.files, 1);
    QCOMPARE(readBytes(items[1].source), items[1].bytes);
    QCOMPARE(readBytes(items[1].target), items[1].bytes);
    QCOMPARE(readBytes(items[2].target), items[2].bytes);
    QVERIFY(!entryExists(items[2].source));
    const DataFileContent saved = parseDataFile(readTextFile(dataFilePath(f)));
    QCOMPARE(saved.files, (QStringList{items[0].source, items[1].source}));
    const QByteArray moved = readBytes(f.log(movedLogName()));
    QCOMPARE(moved.count("\r\n"), 1);
    QVERIFY(moved.contains(items[2].source.toUtf8()));

    f.job.setFiles(saved.files, saved.assignments, saved.position);
    UndoRun undo(f.job, paths, f.status, ops, {});
    QCOMPARE(undo.run().processed, 1);
    QCOMPARE(readBytes(items[1].target), items[1].bytes);
    QCOMPARE(strangers(f.out, items), QStringList());
    for (const Item& it : items)
        QCOMPARE(readBytes(it.source), it.bytes);
}
// Names with a line break, a comma, quotes, the journal's escape character
// and non-ASCII letters through a run killed at its third file, the
// completion at the next start, the logs, and an undo.
void TestRunInterruptions::oddNamesThroughKillAndUndo() {
    MoveCopyFixture f;
    const QStringList names{QStringLiteral("line\nbreak.jpg"), QStringLiteral("a, \"b\".jpg"),
                            QStringLiteral("100%41\r.jpg"), QStringLiteral("猫\t.jpg"),
                            QStringLiteral("plain.jpg")};
    QList<std::pair<QString, QString>> entries;
    QList<Item> items;
    for (int i = 0; i < names.size(); ++i) {
        entries.append({f.in + names[i], f.out});
        items.append({f.in + names[i], f.out + names[i], contentFor(i)});
    }
    f.setJob(entries);
    QProcess child;
    startChild(child, f, entriesFor(items, f.out), QStringLiteral("move"), QStringLiteral("Rename"),
               3, false);
    waitForKill(child);

    SystemFileOps ops;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const RecoveryReport report = recoverInterruptedRun(paths, ops);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QCOMPARE(report.files, 2);
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    // The log read back as comma text: source and target of each file done,
    // the last file of the list first.
    QCOMPARE(fromCommaText(QString::fromUtf8(readBytes(f.log(movedLogName())))),
             (QStringList{items[4].source, items[4].target, items[3].source, items[3].target}));

    f.job.replaceFiles({items[0].source, items[1].source, items[2].source});
    for (int i = 0; i < 3; ++i)
        f.job.setAssignment(i, f.out);
    UndoRun undo(f.job, paths, f.status, ops, {});
    QCOMPARE(undo.run().processed, 2);
    for (const Item& it : items)
        QCOMPARE(readBytes(it.source), it.bytes);
    QCOMPARE(f.job.files(), (QStringList{items[0].source, items[1].source, items[2].source,
                                         items[3].source, items[4].source}));
    QCOMPARE(fromCommaText(QString::fromUtf8(readBytes(f.log(undoLogName())))),
             (QStringList{items[3].target, items[3].source, items[4].target, items[4].source}));
}

int main(int argc, char** argv) {
    return mainWithRunChild<TestRunInterruptions>(argc, argv);
}

#include "tst_RunInterruptions.moc"

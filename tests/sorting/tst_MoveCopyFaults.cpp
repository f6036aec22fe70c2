// Move and copy when things go wrong: a file appearing at the target at the
// last moment, a destination that cannot be written or does not exist, a
// source that is gone, another file system, a full disk, and the program
// killed in the middle of a run. Whatever happens, every file is afterwards
// exactly once at its source or at its target with its bytes intact, and a
// file that was not processed is still in the job with its assignment.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support/FileSizeLimit.h"
#include "support_movecopy.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::TransferMode)

namespace {

const char ChildSwitch[] = "--movecopy-child";

struct Item {
    QString source;
    QString target;
    QByteArray bytes;
};

// count files in "in" assigned to folder, file i with contentFor(i, size).
QList<Item> makeItems(MoveCopyFixture& f, int count, const QString& folder, int size = 256) {
    QList<std::pair<QString, QString>> entries;
    QList<Item> items;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        entries.append({f.in + name, folder});
        items.append({f.in + name, folder + name, contentFor(i, size)});
    }
    f.setJob(entries, size);
    return items;
}

// Empty when every item is intact and in one place: a moved file at its
// target only, any other at its source only; a copy keeps its source.
// allowBoth: how many moved files may be found at both places (the one in
// flight when a move to another file system was killed).
QString placementProblem(const QList<Item>& items, TransferMode mode, int allowBoth = 0) {
    for (const Item& it : items) {
        const bool atSource = entryExists(it.source);
        const bool atTarget = entryExists(it.target);
        if (atSource && readBytes(it.source) != it.bytes)
            return QStringLiteral("source damaged: ") + it.source;
        if (atTarget && readBytes(it.target) != it.bytes)
            return QStringLiteral("target damaged: ") + it.target;
        if (!atSource && !atTarget)
            return QStringLiteral("lost: ") + it.source;
        if (mode == TransferMode::Copy && !atSource)
            return QStringLiteral("copy took the source: ") + it.source;
        if (mode == TransferMode::Move && atSource && atTarget && allowBoth-- <= 0)
            return QStringLiteral("at both places: ") + it.source;
    }
    return QString();
}

// Empty when exactly the files that did not reach their target are still
// in the job, each with its assignment.
QString jobProblem(const JobModel& job, const QList<Item>& items) {
    for (const Item& it : items) {
        const qsizetype i = job.files().indexOf(it.source);
        const bool done = entryExists(it.target);
        if (done && i >= 0)
            return QStringLiteral("processed but still in the job: ") + it.source;
        if (!done && i < 0)
            return QStringLiteral("not processed but out of the job: ") + it.source;
        if (!done && job.assignment(int(i)) + it.target.section(QLatin1Char('/'), -1) != it.target)
            return QStringLiteral("assignment lost: ") + it.source;
    }
    return QString();
}

int countAtTarget(const QList<Item>& items) {
    int n = 0;
    for (const Item& it : items)
        n += entryExists(it.target) ? 1 : 0;
    return n;
}

// Files in folder that are not one of the items' targets.
QStringList strangers(const QString& folder, const QList<Item>& items) {
    QStringList names = folderEntries(folder);
    for (const Item& it : items)
        names.removeAll(it.target.section(QLatin1Char('/'), -1));
    return names;
}

// A file layer that fails every step in the target folder that would
// create something there, as the kernel does for a folder we may not write.
SystemFileOps::Hook denyWritesUnder(const QString& folder) {
    return [folder](FileStep step, const QString& path) {
        const bool creates =
            step == FileStep::Rename || step == FileStep::Link || step == FileStep::CreateCopy;
        return creates && path.startsWith(folder) ? EACCES : 0;
    };
}

} // namespace

class TestMoveCopyFaults : public QObject {
    Q_OBJECT

private slots:
    void targetAppearsAtLastMoment_data();
    void targetAppearsAtLastMoment();
    void readOnlyDestination_data();
    void readOnlyDestination();
    void destinationMissing_data();
    void destinationMissing();
    void sourceRemovedBeforeRun_data();
    void sourceRemovedBeforeRun();
    void moveToAnotherFileSystem();
    void diskFull_data();
    void diskFull();
    void logOnFullDisk();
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
    void handMadeJournal_data();
    void handMadeJournal();
    void oddNamesThroughKillAndUndo();
    void journalTakenAwayDuringRun_data();
    void journalTakenAwayDuringRun();
    void journalLinkedToDevice();

private:
    void modes();
    static QString dataFilePath(const MoveCopyFixture& f);
    void startChild(QProcess& child, MoveCopyFixture& f, const QList<Item>& items,
                    const QString& how, const QString& killStep, int killAt,
                    bool withDataFile = true);
    void checkRecovery(MoveCopyFixture& f, const QList<Item>& items, TransferMode mode);
};

void TestMoveCopyFaults::modes() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("move") << TransferMode::Move;
    QTest::newRow("copy") << TransferMode::Copy;
}

void TestMoveCopyFaults::targetAppearsAtLastMoment_data() {
    modes();
}

void TestMoveCopyFaults::targetAppearsAtLastMoment() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out);
    const QString contested = items[1].target;
    f.job.settings.asRename = false;
    // A rival writes its file just before the step that creates the target.
    // The no-replace operation refuses it, so the rival's file survives and
    // the run treats the name as taken, as if the file had been there from
    // the start: the clash is logged and the file stays in the job.
    const FileStep last = mode == TransferMode::Move ? FileStep::Rename : FileStep::Commit;
    SystemFileOps ops([&](FileStep step, const QString& path) {
        if (step == last && path == contested)
            writeBytes(contested, "rival");
        return 0;
    });

    const MoveCopyResult result = f.run(mode, &ops);

    QCOMPARE(result.failed, 0);
    QCOMPARE(result.clashes, 1);
    QCOMPARE(result.processed, 2);
    QCOMPARE(readBytes(contested), QByteArray("rival"));
    QCOMPARE(readBytes(items[1].source), items[1].bytes);
    QCOMPARE(f.job.files(), QStringList{items[1].source});
    QCOMPARE(f.job.assignments(), QStringList{f.out});
    const QList<Item> others{items[0], items[2]};
    QVERIFY2(placementProblem(others, mode).isEmpty(), qPrintable(placementProblem(others, mode)));
    QCOMPARE(strangers(f.out, items), QStringList());
    const QString clashes = QString::fromUtf8(readBytes(f.log(existsLogName())));
    QVERIFY2(clashes.contains(items[1].source), qPrintable(clashes));
    const QString done = QString::fromUtf8(
        readBytes(f.log(mode == TransferMode::Move ? movedLogName() : copiedLogName())));
    QVERIFY(done.contains(items[0].source) && done.contains(items[2].source));
    QVERIFY(!done.contains(items[1].source));
}

void TestMoveCopyFaults::readOnlyDestination_data() {
    modes();
}

void TestMoveCopyFaults::readOnlyDestination() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out);
    // Root writes into a read-only folder anyway; then the file layer is
    // told to fail as the kernel would for anyone else.
    SystemFileOps ops;
    if (permissionsIgnored(f.tmp.path()))
        ops.setHook(denyWritesUnder(f.out));
    QVERIFY(QFile::setPermissions(f.out, QFile::ReadOwner | QFile::ExeOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(f.out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    const MoveCopyResult result = f.run(mode, &ops);

    QCOMPARE(result.failed, 3);
    QCOMPARE(result.processed, 0);
    QVERIFY2(placementProblem(items, mode).isEmpty(), qPrintable(placementProblem(items, mode)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    QCOMPARE(folderEntries(f.out), QStringList());
    QCOMPARE(logsIn(f.program), QStringList()); // nothing to log
}

void TestMoveCopyFaults::destinationMissing_data() {
    modes();
}

void TestMoveCopyFaults::destinationMissing() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QString missing = f.tmp.filePath(QStringLiteral("missing")) + QLatin1Char('/');
    const QList<Item> items = makeItems(f, 2, missing);

    const MoveCopyResult result = f.run(mode);

    QCOMPARE(result.failed, 2);
    QVERIFY2(placementProblem(items, mode).isEmpty(), qPrintable(placementProblem(items, mode)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    QCOMPARE(f.job.fileCount(), 2);
    QVERIFY(!entryExists(missing)); // no folder made on the way
}

void TestMoveCopyFaults::sourceRemovedBeforeRun_data() {
    modes();
}

void TestMoveCopyFaults::sourceRemovedBeforeRun() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out);
    QVERIFY(QFile::remove(items[1].source));

    const MoveCopyResult result = f.run(mode);

    QCOMPARE(result.failed, 1);
    QCOMPARE(result.processed, 2);
    QVERIFY(!entryExists(items[1].target));
    QCOMPARE(f.job.files(), QStringList{items[1].source}); // tried again next time
    QCOMPARE(f.job.assignments(), QStringList{f.out});
    const QList<Item> others{items[0], items[2]};
    QVERIFY2(placementProblem(others, mode).isEmpty(), qPrintable(placementProblem(others, mode)));
    QCOMPARE(strangers(f.out, items), QStringList());
}

void TestMoveCopyFaults::moveToAnotherFileSystem() {
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        QSKIP("/dev/shm is not available here");
    QTemporaryDir shm(QStringLiteral("/dev/shm/tst_movecopy-XXXXXX"));
    QVERIFY(shm.isValid());
    MoveCopyFixture f;
    struct stat a {};
    struct stat b {};
    ::stat(QFile::encodeName(shm.path()).constData(), &a);
    ::stat(QFile::encodeName(f.out).constData(), &b);
    if (a.st_dev == b.st_dev)
        QSKIP("/dev/shm and the temporary folder are one file system here");
    f.in = shm.path() + QLatin1Char('/');
    const QList<Item> items = makeItems(f, 3, f.out, 300000);

    const MoveCopyResult result = f.run(TransferMode::Move);

    QCOMPARE(result.processed, 3);
    QCOMPARE(countAtTarget(items), 3);
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QCOMPARE(strangers(f.out, items), QStringList());
    QCOMPARE(f.job.fileCount(), 0);
}

void TestMoveCopyFaults::diskFull_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::newRow("copy") << TransferMode::Copy << false;
    QTest::newRow("move to another file system") << TransferMode::Move << true;
}

void TestMoveCopyFaults::diskFull() {
    QFETCH(TransferMode, mode);
    QFETCH(bool, acrossFileSystems);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out, 3 << 20);
    // The disk fills up after the first megabyte of the middle file.
    int writes = 0;
    SystemFileOps ops([&](FileStep step, const QString& path) {
        if (acrossFileSystems && step == FileStep::Rename)
            return EXDEV;
        if (step == FileStep::Write && path == items[1].target && ++writes >= 2)
            return ENOSPC;
        return 0;
    });

    const MoveCopyResult result = f.run(mode, &ops);

    QVERIFY(writes >= 2); // the fault really came in the middle of a file
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.processed, 2);
    QVERIFY(!entryExists(items[1].target));
    QVERIFY2(placementProblem(items, mode).isEmpty(), qPrintable(placementProblem(items, mode)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    QCOMPARE(strangers(f.out, items), QStringList()); // no partial or temporary file
}

// The program folder's disk fills up during a move: the journal cannot take
// the next file's line, so the run stops before that file rather than go on
// without a record. What was moved is out of the job and in its log; the
// error names the journal and says why.
void TestMoveCopyFaults::logOnFullDisk() {
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 60, f.out);
    MoveCopyResult result;
    {
        FileSizeLimit diskFull(4096);
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        result = f.run(TransferMode::Move);
    }
    QVERIFY(result.stopped);
    QVERIFY2(result.processed > 0 && result.processed < 60,
             qPrintable(QString::number(result.processed)));
    QCOMPARE(result.errors.value(0),
             IOError(f.log(runJournalName()), FileSizeLimit::reason()).message());
    // Only reading the journal tells what an undo could take.
    QVERIFY(!result.undoable.has_value());
    QCOMPARE(result.done.size(), result.processed);
    QCOMPARE(countAtTarget(items), result.processed);
    QCOMPARE(f.job.fileCount(), 60 - result.processed);
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    // A log is whole or missing, never a part of the files done.
    const QByteArray log = readBytes(f.log(movedLogName()));
    QVERIFY(log.isNull() || log.count("\r\n") == result.processed);
}

// The program started again after a kill: the run is completed from its
// journal, and then every file is exactly once at its source or its target,
// whole; no temporary file is left; the logs list exactly the files done;
// the data file lacks exactly them; and a second run makes no duplicate.
void TestMoveCopyFaults::checkRecovery(MoveCopyFixture& f, const QList<Item>& items,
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

QString TestMoveCopyFaults::dataFilePath(const MoveCopyFixture& f) {
    return f.tmp.filePath(QStringLiteral("job.KVX"));
}

// Runs the kill test's child on the fixture's job; killStep "" leaves the
// kill to the caller, who gets the child back running. Without a data
// file the job is the child's alone (a data file cannot hold a name with a
// line break).
void TestMoveCopyFaults::startChild(QProcess& child, MoveCopyFixture& f, const QList<Item>& items,
                                    const QString& how, const QString& killStep, int killAt,
                                    bool withDataFile) {
    const QString jobList = f.tmp.filePath(QStringLiteral("job.txt"));
    QByteArray list;
    QStringList sources;
    QStringList folders;
    for (const Item& it : items) {
        list += it.source.toUtf8().toPercentEncoding() + '\t' + f.out.toUtf8().toPercentEncoding() +
                '\n';
        sources << it.source;
        folders << f.out;
    }
    QVERIFY(writeBytes(jobList, list));
    if (withDataFile)
        QVERIFY(writeBytes(dataFilePath(f), dataFileBytes(sources, folders, 0)));
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), how, jobList, f.program,
                 withDataFile ? dataFilePath(f) : QString(), killStep, QString::number(killAt)});
    QVERIFY(child.waitForStarted());
}

void TestMoveCopyFaults::killedMidRun_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::newRow("move") << "move" << 300 << 4096;
    QTest::newRow("copy") << "copy" << 60 << (3 << 19);
    QTest::newRow("move to another file system") << "across" << 60 << (3 << 19);
}

void TestMoveCopyFaults::killedMidRun() {
    QFETCH(QString, how);
    QFETCH(int, count);
    QFETCH(int, size);
    const TransferMode mode =
        how == QLatin1String("copy") ? TransferMode::Copy : TransferMode::Move;
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, count, f.out, size);
    QProcess child;
    startChild(child, f, items, how, QString(), 0);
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

void TestMoveCopyFaults::killedAtEachStep_data() {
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

void TestMoveCopyFaults::killedAtEachStep() {
    QFETCH(QString, how);
    QFETCH(QString, step);
    const TransferMode mode =
        how == QLatin1String("copy") ? TransferMode::Copy : TransferMode::Move;
    MoveCopyFixture f;
    // Two chunks per copy, so that a kill at a write leaves half a copy.
    const QList<Item> items = makeItems(f, 5, f.out, (1 << 20) + 4096);
    QProcess child;
    // The third file's step: the second write of a copy is its second chunk.
    startChild(child, f, items, how, step, step == QLatin1String("Write") ? 6 : 3);
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());
    checkRecovery(f, items, mode);
}

// The undo of a move, killed at its third file and completed at start: the
// files taken back are in the job again, the others stay where the run put
// them, and the next undo takes those.
void TestMoveCopyFaults::undoKilledMidway() {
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
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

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

void TestMoveCopyFaults::pairKilledAtEachRename_data() {
    QTest::addColumn<int>("killAt");
    // Two shots of three files each (picture, RAW, sidecar): every rename.
    for (int k = 1; k <= 6; ++k)
        QTest::addRow("killed at rename %d", k) << k;
}

// A run of RAW+JPEG pairs with sidecars killed before each of its renames:
// the next start keeps every file whole in one place; a RAW whose picture
// went stays in the job as an entry of its own with the folder, and the
// next run takes it, and the sidecar named like it, where its picture is.
void TestMoveCopyFaults::pairKilledAtEachRename() {
    QFETCH(int, killAt);
    MoveCopyFixture f;
    QList<Item> items; // per shot: picture, RAW, sidecar
    QByteArray list;
    QList<JobEntry> entries;
    for (int n = 0; n < 2; ++n) {
        const QString stem = QStringLiteral("IMG_%1").arg(n);
        for (const char* ext : {".JPG", ".CR3", ".xmp"}) {
            const QString name = stem + QLatin1String(ext);
            items.append({f.in + name, f.out + name, contentFor(int(items.size()))});
            QVERIFY(writeBytes(items.last().source, items.last().bytes));
        }
        const QString jpg = items.at(3 * n).source;
        const QString raw = items.at(3 * n + 1).source;
        list += jpg.toUtf8().toPercentEncoding() + '\t' + f.out.toUtf8().toPercentEncoding() +
                '\t' + raw.toUtf8().toPercentEncoding() + '\n';
        entries.append(JobEntry{jpg, f.out, {raw}});
    }
    const QString jobList = f.tmp.filePath(QStringLiteral("job.txt"));
    QVERIFY(writeBytes(jobList, list));
    QVERIFY(writeBytes(dataFilePath(f), dataFileBytes(entries, 0)));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), QStringLiteral("move"), jobList, f.program,
                 dataFilePath(f), QStringLiteral("Rename"), QString::number(killAt)});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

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
    const DataFileContent saved = parseDataFile(readTextFile(dataFilePath(f)));
    QList<JobEntry> expected;
    for (int n = 0; n < 2; ++n) {
        const Item& jpg = items.at(3 * n);
        const Item& raw = items.at(3 * n + 1);
        if (!entryExists(jpg.target))
            expected.append(JobEntry{jpg.source, f.out, {raw.source}});
        else if (!entryExists(raw.target))
            expected.append(JobEntry{raw.source, f.out, {}});
    }
    QList<JobEntry> kept;
    for (qsizetype i = 0; i < saved.files.size(); ++i)
        kept.append(JobEntry{saved.files.at(i), saved.assignments.at(i), saved.companions.at(i)});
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

void TestMoveCopyFaults::pairUndoKilledAtEachRename_data() {
    QTest::addColumn<int>("killAt");
    for (int k = 1; k <= 6; ++k)
        QTest::addRow("killed at rename %d", k) << k;
}

// The undo of a run of pairs killed before each of its renames: the next
// start gives back to the job each picture that came back, with its RAW
// when that came back too, and a RAW alone as an entry of its own; never
// a sidecar. The next undo takes the rest.
void TestMoveCopyFaults::pairUndoKilledAtEachRename() {
    QFETCH(int, killAt);
    MoveCopyFixture f;
    QList<Item> items; // per shot: picture, RAW, sidecar
    QList<JobEntry> entries;
    for (int n = 0; n < 2; ++n) {
        const QString stem = QStringLiteral("IMG_%1").arg(n);
        for (const char* ext : {".JPG", ".CR3", ".JPG.xmp"}) {
            const QString name = stem + QLatin1String(ext);
            items.append({f.in + name, f.out + name, contentFor(int(items.size()))});
            QVERIFY(writeBytes(items.last().source, items.last().bytes));
        }
        entries.append(JobEntry{items.at(3 * n).source, f.out, {items.at(3 * n + 1).source}});
    }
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
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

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
    const DataFileContent saved = parseDataFile(readTextFile(dataFilePath(f)));
    QList<JobEntry> kept;
    for (qsizetype i = 0; i < saved.files.size(); ++i)
        kept.append(JobEntry{saved.files.at(i), saved.assignments.at(i), saved.companions.at(i)});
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
void TestMoveCopyFaults::killedIntoFolderWithIdenticalFile() {
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 3, f.out);
    QVERIFY(writeBytes(items[1].target, items[1].bytes));
    QProcess child;
    startChild(child, f, items, QStringLiteral("move"), QStringLiteral("Exists"), 1);
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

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

// A journal as a killed run left it: the first file moved, the second
// begun towards a name that holds a file. Only a journal of this program's
// own version can show that file not the run's; with an older one and the
// same bytes both files stay and the start says so. A file with other
// bytes is never the run's. The data file is changed only when it is one.
void TestMoveCopyFaults::handMadeJournal_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<bool>("dataFileIsData");
    QTest::newRow("older journal, same bytes at the target") << 1 << true << true;
    QTest::newRow("same bytes, not made by the run") << 2 << true << true;
    QTest::newRow("other bytes at the target") << 1 << false << true;
    QTest::newRow("the head names a file that is no data file") << 2 << false << false;
}

void TestMoveCopyFaults::handMadeJournal() {
    QFETCH(int, version);
    QFETCH(bool, sameBytes);
    QFETCH(bool, dataFileIsData);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 2, f.out);
    const QByteArray theirs = sameBytes ? items[0].bytes : QByteArray("the user's own");
    QVERIFY(writeBytes(items[0].target, theirs));
    QVERIFY(QFile::rename(items[1].source, items[1].target));
    const QString dataFile =
        dataFileIsData ? dataFilePath(f) : f.tmp.filePath(QStringLiteral("notes.txt"));
    const QByteArray dataBytes =
        dataFileIsData ? dataFileBytes({items[0].source, items[1].source}, {f.out, f.out}, 0)
                       : QByteArray("notes\n");
    QVERIFY(writeBytes(dataFile, dataBytes));
    const auto b = [](int index, const Item& it) {
        QByteArray line = "B," + QByteArray::number(index);
        appendQuotedUtf8(line += ',', it.source);
        appendQuotedUtf8(line += ',', it.target);
        return line + ",\"\"\n";
    };
    QByteArray head = "velkar-journal," + QByteArray::number(version) + ",move,";
    appendQuotedUtf8(head, dataFile);
    QVERIFY(
        writeBytes(f.log(runJournalName()), head + "\n" + b(1, items[1]) + "D\n" + b(0, items[0])));

    SystemFileOps ops;
    const RecoveryReport report =
        recoverInterruptedRun(ProgramPaths(f.program, QStringLiteral("velkar")), ops);

    const bool keptBoth = version == 1 && sameBytes;
    QCOMPARE(report.files, 1);
    QCOMPARE(report.keptBoth.size(), keptBoth ? 1 : 0);
    QCOMPARE(report.message().contains(QStringLiteral("確認できなかった 1 ﾌｧｲﾙ")), keptBoth);
    QCOMPARE(readBytes(items[0].source), items[0].bytes);
    QCOMPARE(readBytes(items[0].target), theirs);
    QCOMPARE(readBytes(f.log(movedLogName())).contains(items[0].source.toUtf8()), false);
    QCOMPARE(readBytes(f.log(existsLogName())).contains(items[0].source.toUtf8()), keptBoth);
    if (dataFileIsData) {
        QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
        QCOMPARE(parseDataFile(readTextFile(dataFile)).files, QStringList{items[0].source});
    } else {
        QCOMPARE(readBytes(dataFile), dataBytes);
        QCOMPARE(report.errors.size(), 1);
        QVERIFY2(report.errors.first().contains(dataFile), qPrintable(report.errors.first()));
    }
}

// Names with a line break, a comma, quotes, the journal's escape character
// and non-ASCII letters through a run killed at its third file, the
// completion at the next start, the logs, and an undo.
void TestMoveCopyFaults::oddNamesThroughKillAndUndo() {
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
    startChild(child, f, items, QStringLiteral("move"), QStringLiteral("Rename"), 3, false);
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardError().constData());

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

// Another program takes the journal away while a move writes it: the run
// stops before its next file, with the reason, and everything it moved is
// out of the job and in its log.
void TestMoveCopyFaults::journalTakenAwayDuringRun_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cut short") << "truncate";
    QTest::newRow("removed") << "remove";
    QTest::newRow("replaced") << "replace";
}

void TestMoveCopyFaults::journalTakenAwayDuringRun() {
    QFETCH(QString, how);
    MoveCopyFixture f;
    const QList<Item> items = makeItems(f, 6, f.out);
    const QString journal = f.log(runJournalName());
    int renames = 0;
    SystemFileOps ops([&](FileStep step, const QString&) {
        if (step != FileStep::Rename || ++renames != 3)
            return 0;
        if (how == QLatin1String("truncate")) {
            QFile::resize(journal, 0);
        } else if (how == QLatin1String("remove")) {
            QFile::remove(journal);
        } else {
            writeBytes(f.tmp.filePath(QStringLiteral("other")), "other");
            ::rename(QFile::encodeName(f.tmp.filePath(QStringLiteral("other"))).constData(),
                     QFile::encodeName(journal).constData());
        }
        return 0;
    });

    const MoveCopyResult result = f.run(TransferMode::Move, &ops);

    QVERIFY(result.stopped);
    QCOMPARE(result.processed, 3);
    QVERIFY(!result.errors.isEmpty());
    QVERIFY2(result.errors.first().startsWith(journal), qPrintable(result.errors.first()));
    // The journal no longer tells what the run did; the result still does.
    QVERIFY(!result.undoable.has_value());
    QCOMPARE(result.done.size(), 3);
    for (const JournalEntry& entry : std::as_const(result.done))
        QVERIFY(entryExists(entry.target) && !entryExists(entry.source));
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QVERIFY2(jobProblem(f.job, items).isEmpty(), qPrintable(jobProblem(f.job, items)));
    QCOMPARE(readBytes(f.log(movedLogName())).count("\r\n"), 3);
}

namespace {
// The memory a process holds, from /proc; 0 when it cannot be read.
qint64 residentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
} // namespace

// A journal that is a link to a device that never ends: a start reads
// nothing from it, reports it, sets it aside and offers no undo; the process
// is watched and ended should it grow past a bound, as one reading it would.
// A run will not write such a journal either.
void TestMoveCopyFaults::journalLinkedToDevice() {
    MoveCopyFixture f;
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.log(runJournalName())));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildSwitch), QStringLiteral("start"), QString(), f.program,
                 QString(), QString(), QStringLiteral("0")});
    QVERIFY(child.waitForStarted());
    constexpr qint64 Bound = qint64(1) << 30;
    qint64 peak = 0;
    QElapsedTimer clock;
    clock.start();
    while (!child.waitForFinished(20) && clock.elapsed() < 60000) {
        peak = qMax(peak, residentBytes(child.processId()));
        if (peak > Bound)
            break;
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("the start kept reading: %1 MB").arg(peak >> 20)));
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(said.contains(f.log(runJournalName())), qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral("undo unavailable\n")), qPrintable(said));
    // Set aside, so that the next start is not stopped by it again.
    const QString aside = f.log(runJournalName()) + QStringLiteral(".unreadable");
    QVERIFY2(said.contains(aside), qPrintable(said));
    QCOMPARE(QFileInfo(aside).symLinkTarget(), QStringLiteral("/dev/zero"));
    QVERIFY(!entryExists(f.log(runJournalName())));

    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), f.log(runJournalName())));
    const QList<Item> items = makeItems(f, 2, f.out);
    QVERIFY_THROWS_EXCEPTION(IOError, f.run(TransferMode::Move));
    QVERIFY2(placementProblem(items, TransferMode::Move).isEmpty(),
             qPrintable(placementProblem(items, TransferMode::Move)));
    QCOMPARE(countAtTarget(items), 0);
}

// The file layer of the child, which can also be killed while it looks
// whether a name is taken ("Exists": a run looking for a new name).
class WatchedFileOps : public SystemFileOps {
public:
    using SystemFileOps::SystemFileOps;
    bool exists(const QString& path) const override {
        if (onExists)
            onExists();
        return SystemFileOps::exists(path);
    }
    std::function<void()> onExists;
};

// The run the kill tests kill: argv holds how ("move", "copy", "across",
// "link", "undo", or "start" for what a start does), the job list (lines of
// source TAB folder, percent-encoded), the program folder, the data file
// ("" for none), and the step and its count at which the child kills itself
// ("" for none: then it slows down so that the parent's kill lands inside
// the run, and says "running" once a few files are through).
static int runChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 8)
        return 2;
    const QByteArray how = argv[2];
    const ProgramPaths paths(QFile::decodeName(argv[4]), QStringLiteral("velkar"));
    const QString dataFile = QFile::decodeName(argv[5]);
    const QByteArray killStep = argv[6];
    const int killAt = std::atoi(argv[7]);
    const bool copy = how == "copy";
    const bool across = how == "across";
    const bool link = how == "link";

    const char* const stepNames[] = {"Rename", "Link",   "Unlink",     "CreateCopy",  "Write",
                                     "Sync",   "Commit", "SyncFolder", "RemoveSource"};
    const auto killHere = [&](const char* name) {
        static int seen = 0;
        if (killStep == name && ++seen == killAt)
            ::raise(SIGKILL);
    };
    int started = 0;
    int writesOfFifth = 0;
    WatchedFileOps ops([&](FileStep step, const QString&) {
        killHere(stepNames[int(step)]);
        if (killStep.isEmpty()) {
            // The fifth file: a move holds at its rename, a copy once its
            // temporary file has taken its first chunk. The child says so
            // and waits there for the parent's kill, which therefore always
            // lands inside the run, with four files done and one under way.
            const FileStep perFile = copy || across ? FileStep::CreateCopy : FileStep::Rename;
            if (step == perFile)
                ++started;
            const bool hold = copy || across
                                  ? step == FileStep::Write && started == 5 && ++writesOfFifth == 2
                                  : step == perFile && started == 5;
            if (hold) {
                const char text[] = "running\n";
                [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text, sizeof text - 1);
                for (;;)
                    ::pause();
            }
        }
        if (step == FileStep::Rename && (across || link))
            return across ? EXDEV : ENOTSUP;
        return 0;
    });
    ops.onExists = [&] { killHere("Exists"); };

    if (how == "start") {
        // What a start does with the journals before the window shows.
        const RecoveryReport report = recoverInterruptedRun(paths, ops);
        const QByteArray said = report.errors.join(QLatin1Char('\n')).toUtf8() + "\nundo " +
                                (UndoRun::isAvailable(paths) ? "available" : "unavailable") + "\n";
        [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, said.constData(), said.size());
        return 0;
    }

    JobModel job;
    job.setDataFileName(dataFile);
    MemoryStatusSink status;
    const auto save = [&](const QString& path) { saveDataFile(job, path, status); };
    if (how == "undo") {
        UndoRun undo(job, paths, status, ops, save);
        undo.run();
        return 0;
    }

    QFile list(QFile::decodeName(argv[3]));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    // Each line: the file, its folder, and any companions.
    QList<JobEntry> entries;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 2)
            continue;
        QStringList decoded;
        for (const QByteArray& field : fields)
            decoded << QString::fromUtf8(QByteArray::fromPercentEncoding(field));
        entries.append(JobEntry{decoded.at(0), decoded.at(1), decoded.mid(2)});
    }
    job.setEntries(entries, 0);
    MoveCopyRun run(job, paths, status, ops, save);
    int lastDone = 0;
    run.setProgressCallback([&](const RunProgress& progress) {
        if (progress.filesDone != lastDone) {
            lastDone = progress.filesDone;
            killHere("Done");
        }
    });
    run.prepare(copy ? TransferMode::Copy : TransferMode::Move);
    run.work();
    run.finish();
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], ChildSwitch) == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestMoveCopyFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MoveCopyFaults.moc"

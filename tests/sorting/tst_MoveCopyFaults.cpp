// Move and copy when the file system gets in the way: a file appearing at
// the target at the last moment, a destination that cannot be written or
// does not exist, a source that is gone, another file system, a full disk.
// Whatever happens, every file is afterwards exactly once at its source or
// at its target with its bytes intact, and a file that was not processed is
// still in the job with its assignment. Runs killed midway are in
// tst_RunInterruptions, a journal that is tampered with in tst_JournalFaults.

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "support/FileSizeLimit.h"
#include "support_movecopy.h"
#include "support_runitems.h"
#include "util/Errors.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::TransferMode)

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

private:
    void modes();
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

QTEST_GUILESS_MAIN(TestMoveCopyFaults)

#include "tst_MoveCopyFaults.moc"

// Undo of the last move or copy run: every file back where it was, with its
// bytes and times, and back in the job at its old place; a name taken
// meanwhile, a copy edited since, and what can be undone when.

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"
#include "util/Errors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::TransferMode)

namespace {

UndoResult undo(MoveCopyFixture& f, FileOps* ops = nullptr) {
    SystemFileOps system;
    UndoRun run(
        f.job, ProgramPaths(f.program, QStringLiteral("velkar")), f.status, ops ? *ops : system,
        [&f](const QString& path) {
            f.saves << path;
            f.savedFiles << f.job.files();
        },
        [&f](int index) { f.positions << index; });
    return run.run();
}

bool undoAvailable(const MoveCopyFixture& f) {
    return UndoRun::isAvailable(ProgramPaths(f.program, QStringLiteral("velkar")));
}

QDateTime modified(const QString& path) {
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

} // namespace

class TestUndoRun : public QObject {
    Q_OBJECT

private slots:
    void undoesTheRun_data();
    void undoesTheRun();
    void nameTakenAtOldPlace();
    void editedCopyIsKept();
    void onlyTheLastRunOnce();
    void undoThatTookNothingBack();
    void undoThatTookPartBack();
    void journalCutDuringTheRun();
    void temporariesCarryTheUndosToken();
};

void TestUndoRun::undoesTheRun_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::newRow("move") << TransferMode::Move;
    QTest::newRow("copy") << TransferMode::Copy;
}

// A run with a clash settled by a new name, and a file without destination
// between the others; after the undo the job and the disk are as before.
void TestUndoRun::undoesTheRun() {
    QFETCH(TransferMode, mode);
    MoveCopyFixture f;
    const QString other = makeFolder(f.tmp.path(), QStringLiteral("other"));
    QVERIFY(writeBytes(f.out + "b.jpg", "in the way"));
    f.setJob({{f.in + "a.jpg", f.out},
              {f.in + "b.jpg", f.out},
              {f.in + "c.jpg", QString()},
              {f.in + "d.jpg", other}});
    QList<QDateTime> times;
    for (int i = 0; i < 4; ++i) {
        QFile file(f.job.file(i));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-10 - i),
                                 QFileDevice::FileModificationTime));
        file.close();
        times << modified(f.job.file(i));
    }
    const QStringList files = f.job.files();
    const QStringList assignments = f.job.assignments();
    f.job.setDataFileName(f.tmp.filePath(QStringLiteral("job.KVX")));
    QVERIFY(!undoAvailable(f));

    const MoveCopyResult ran = f.run(mode);
    QCOMPARE(ran.processed, 3);
    QVERIFY(entryExists(f.out + "bA.jpg"));
    QVERIFY(undoAvailable(f));
    // The run tells what it did as its journal has it, and what an undo can
    // take back, without the journal being read.
    const std::optional<Journal> runJournal = readJournal(f.log(runJournalName()));
    QVERIFY(runJournal);
    QCOMPARE(ran.kind, mode == TransferMode::Move ? RunKind::Move : RunKind::Copy);
    QCOMPARE(ran.done, runJournal->done);
    QCOMPARE(ran.done.at(1).target, f.out + "bA.jpg");
    QCOMPARE(ran.undoable, std::optional<int>(3));
    f.saves.clear();
    f.status.messages.clear();

    const UndoResult result = undo(f);

    QCOMPARE(result.processed, 3);
    QCOMPARE(result.failed + result.changedCopies, 0);
    QVERIFY(result.errors.isEmpty());
    const std::optional<Journal> undoJournal = readJournal(f.log(undoJournalName()));
    QVERIFY(undoJournal);
    QCOMPARE(result.kind, mode == TransferMode::Move ? RunKind::UndoMove : RunKind::UndoCopy);
    QCOMPARE(result.done, undoJournal->done);
    QCOMPARE(result.undoable, std::optional<int>(0));
    QCOMPARE(f.job.files(), files);
    QCOMPARE(f.job.assignments(), assignments);
    QCOMPARE(f.saves, QStringList{f.job.dataFileName()});
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(readBytes(files[i]), contentFor(i));
        QCOMPARE(modified(files[i]), times[i]);
    }
    QCOMPARE(folderEntries(f.out), QStringList{"b.jpg"});
    QCOMPARE(readBytes(f.out + "b.jpg"), QByteArray("in the way"));
    QCOMPARE(folderEntries(other), QStringList());
    // Written as the run's log is, from where each file was to where it is.
    const QByteArray expected = QStringLiteral("\"%2a.jpg\",\"%1a.jpg\"\r\n"
                                               "\"%2bA.jpg\",\"%1b.jpg\"\r\n"
                                               "\"%3d.jpg\",\"%1d.jpg\"\r\n")
                                    .arg(f.in, f.out, other)
                                    .toUtf8();
    QCOMPARE(readBytes(f.log(undoLogName())), expected);
    QCOMPARE(f.status.messages.first(), QStringLiteral("元に戻しています"));
    QCOMPARE(f.status.messages.last(), QString());
    QVERIFY(!undoAvailable(f));
    QVERIFY_THROWS_EXCEPTION(Error, undo(f));
}

// Someone put a new file where a moved one came from: it stays, and the
// file coming back takes a one-letter new name beside it, in the job too.
void TestUndoRun::nameTakenAtOldPlace() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}});
    QCOMPARE(f.run(TransferMode::Move).processed, 2);
    QVERIFY(writeBytes(f.in + "a.jpg", "newcomer"));

    const UndoResult result = undo(f);

    QCOMPARE(result.processed, 2);
    QCOMPARE(readBytes(f.in + "a.jpg"), QByteArray("newcomer"));
    QCOMPARE(readBytes(f.in + "aA.jpg"), contentFor(0));
    QCOMPARE(readBytes(f.in + "b.jpg"), contentFor(1));
    QCOMPARE(f.job.files(), (QStringList{f.in + "aA.jpg", f.in + "b.jpg"}));
    QCOMPARE(f.job.assignments(), (QStringList{f.out, f.out}));
    QCOMPARE(folderEntries(f.out), QStringList());
}

// A copy changed after the run is the user's work now: it is kept, said so,
// and its original does not come back into the job.
void TestUndoRun::editedCopyIsKept() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}});
    QCOMPARE(f.run(TransferMode::Copy).processed, 2);
    QVERIFY(writeBytes(f.out + "a.jpg", "retouched"));

    const UndoResult result = undo(f);

    QCOMPARE(result.processed, 1);
    QCOMPARE(result.changedCopies, 1);
    // The copy kept is still the run's, for a later undo to take.
    QCOMPARE(result.undoable, std::optional<int>(1));
    QVERIFY(undoAvailable(f));
    QCOMPARE(readBytes(f.out + "a.jpg"), QByteArray("retouched"));
    QVERIFY(!entryExists(f.out + "b.jpg"));
    QCOMPARE(readBytes(f.in + "a.jpg"), contentFor(0));
    QCOMPARE(f.job.files(), QStringList{f.in + "b.jpg"});
    QCOMPARE(f.status.messages.last(), QStringLiteral("変更されたｺﾋﾟｰ 1 個は残しました"));
}

// A run that did nothing leaves nothing to undo; a later run replaces the
// one before as the one to undo.
void TestUndoRun::onlyTheLastRunOnce() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", QString()}});
    QCOMPARE(f.run(TransferMode::Move).processed, 1);
    const MoveCopyResult nothing = f.run(TransferMode::Move);
    QCOMPARE(nothing.processed, 0);
    QCOMPARE(nothing.undoable, std::optional<int>(0));
    QVERIFY(!undoAvailable(f));

    f.job.setAssignment(0, f.out);
    QCOMPARE(f.run(TransferMode::Copy).processed, 1);
    QVERIFY(undoAvailable(f));
    QCOMPARE(undo(f).processed, 1);
    // Only the copy of b went; a stays moved.
    QCOMPARE(folderEntries(f.out), QStringList{"a.jpg"});
    QCOMPARE(f.job.files(), QStringList{f.in + "b.jpg"});
}

// An undo that could take nothing back (the destination folder was renamed
// meanwhile) says so and leaves the run to be undone: with the folder back
// under its name, the next undo takes every file back.
void TestUndoRun::undoThatTookNothingBack() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}});
    QCOMPARE(f.run(TransferMode::Move).processed, 2);
    const QString renamed = f.tmp.filePath(QStringLiteral("renamed"));
    QVERIFY(QDir().rename(f.out, renamed));

    const UndoResult failed = undo(f);

    QCOMPARE(failed.processed, 0);
    QCOMPARE(failed.failed, 2);
    QVERIFY(failed.done.isEmpty());
    QCOMPARE(failed.undoable, std::optional<int>(2));
    QCOMPARE(f.status.messages.last(), QStringLiteral("2 ﾌｧｲﾙを元に戻せませんでした"));
    QCOMPARE(f.job.fileCount(), 0);
    QVERIFY(undoAvailable(f));

    QVERIFY(QDir().rename(renamed, f.out));
    const UndoResult result = undo(f);

    QCOMPARE(result.processed, 2);
    QCOMPARE(result.failed, 0);
    QCOMPARE(result.undoable, std::optional<int>(0));
    QCOMPARE(f.job.files(), (QStringList{f.in + "a.jpg", f.in + "b.jpg"}));
    QCOMPARE(readBytes(f.in + "b.jpg"), contentFor(1));
    QVERIFY(!undoAvailable(f));
}

// An undo that could take back only some files: those come back, the
// panel counts the others, and the next undo takes exactly those.
void TestUndoRun::undoThatTookPartBack() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}, {f.in + "c.jpg", f.out}});
    QCOMPARE(f.run(TransferMode::Move).processed, 3);
    SystemFileOps refusing([&](FileStep step, const QString& path) {
        return step == FileStep::Rename && path == f.in + "b.jpg" ? EACCES : 0;
    });

    const UndoResult part = undo(f, &refusing);

    QCOMPARE(part.processed, 2);
    QCOMPARE(part.failed, 1);
    QCOMPARE(part.undoable, std::optional<int>(1));
    QCOMPARE(f.status.messages.last(), QStringLiteral("1 ﾌｧｲﾙを元に戻せませんでした"));
    QCOMPARE(f.job.files(), (QStringList{f.in + "a.jpg", f.in + "c.jpg"}));
    QCOMPARE(folderEntries(f.out), QStringList{"b.jpg"});
    QVERIFY(undoAvailable(f));

    const UndoResult rest = undo(f);

    QCOMPARE(rest.processed, 1);
    QCOMPARE(rest.undoable, std::optional<int>(0));
    QCOMPARE(f.job.files(), (QStringList{f.in + "a.jpg", f.in + "b.jpg", f.in + "c.jpg"}));
    QCOMPARE(f.job.assignments(), (QStringList{f.out, f.out, f.out}));
    QCOMPARE(folderEntries(f.out), QStringList());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readBytes(f.job.file(i)), contentFor(i));
    QCOMPARE(readBytes(f.log(undoLogName())),
             QStringLiteral("\"%2b.jpg\",\"%1b.jpg\"\r\n").arg(f.in, f.out).toUtf8());
    QVERIFY(!undoAvailable(f));
}

// Another program cuts the journal's tail off while the run writes it,
// keeping its head: the run stops at its next line, and its end then lies
// behind a stretch of zeros where the lines of the files it did were. An
// undo is offered only where it would find something to take back.
void TestUndoRun::journalCutDuringTheRun() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}, {f.in + "c.jpg", f.out}});
    const QString journal = f.log(runJournalName());
    qint64 headSize = 0;
    SystemFileOps cutting([&](FileStep step, const QString& path) {
        if (step == FileStep::Rename && path == f.out + "c.jpg") {
            headSize = readBytes(journal).indexOf('\n') + 1;
            QFile::resize(journal, headSize);
        }
        return 0;
    });

    const MoveCopyResult run = f.run(TransferMode::Move, &cutting);

    QVERIFY(headSize > 0);
    QCOMPARE(readBytes(journal).left(headSize).count('\n'), 1); // the head is still there
    QVERIFY(run.stopped);
    // What the journal holds is no longer what the run did: only reading
    // it tells whether there is anything to undo.
    QVERIFY(!run.undoable.has_value());
    QVERIFY(!undoAvailable(f));
    QVERIFY_THROWS_EXCEPTION(Error, undo(f));
}

// The undo has a token of its own, in its journal, and the file layer
// names the undo's temporary copies with that same token: recovery after an
// undo cut short removes the temporaries whose names carry the journal's.
void TestUndoRun::temporariesCarryTheUndosToken() {
    MoveCopyFixture f;
    f.setJob({{f.in + "a.jpg", f.out}, {f.in + "b.jpg", f.out}});
    QCOMPARE(f.run(TransferMode::Move).processed, 2);
    const std::optional<Journal> run = readJournal(f.log(runJournalName()));
    QVERIFY(run);

    SystemFileOps ops;
    QStringList tokens; // the file layer's, at each step of the undo
    ops.setHook([&](FileStep, const QString&) {
        tokens << ops.temporaryToken();
        return 0;
    });
    QCOMPARE(undo(f, &ops).processed, 2);

    const std::optional<Journal> journal = readJournal(f.log(undoJournalName()));
    QVERIFY(journal);
    QCOMPARE(journal->token.size(), 16);
    QVERIFY(journal->token != run->token);
    QVERIFY(!tokens.isEmpty());
    QCOMPARE(tokens, QStringList(tokens.size(), journal->token));
    QCOMPARE(ops.temporaryToken(), QString()); // none once the undo is over
}

QTEST_GUILESS_MAIN(TestUndoRun)
#include "tst_UndoRun.moc"

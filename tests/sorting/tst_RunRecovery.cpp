// What a start does with a journal left behind: a pair cut apart by a kill
// comes back as one entry; a journal it cannot read goes out of the way
// instead of stopping every start; a journal it did not write (hand-made,
// or changed by someone) never makes it delete a user's file.

#include "core/DataFile.h"
#include "sorting/FileOps.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"
#include "util/Errors.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

namespace {

QString identityText(const QString& path) {
    const std::optional<FileIdentity> id = fileIdentity(path);
    return id ? QStringLiteral("%1,%2").arg(id->device).arg(id->inode) : QString();
}

QByteArray field(const QString& path) {
    return '"' + path.toUtf8() + '"';
}

// The job's entries as the data file at path lists them.
QList<JobEntry> entriesOf(const QString& dataFile) {
    const DataFileContent content = parseDataFile(QString::fromUtf8(readBytes(dataFile)));
    QList<JobEntry> entries;
    for (qsizetype i = 0; i < content.files.size(); ++i)
        entries.append(
            {content.files.at(i), content.assignments.value(i), content.companions.value(i)});
    return entries;
}

} // namespace

class TestRunRecovery : public QObject {
    Q_OBJECT

private slots:
    void pairStaysOneEntry_data();
    void pairStaysOneEntry();
    void unreadableJournalIsSetAside_data();
    void unreadableJournalIsSetAside();
    void lineBreaksAfterTheHead();
    void foreignJournalDeletesNothing_data();
    void foreignJournalDeletesNothing();
};

// A picture and its RAW (or a Live Photo's still and movie) travel as one
// entry, the picture first; the run (or
// its undo, which goes the other way) is killed between the two. After the
// start has completed what was cut short, and an undo has taken the rest
// back, the job holds the pair as the one entry it was. The kill is played
// exactly: at the second file's step the journal is kept as it stands, the
// step fails, and the run is never finished, so that nothing after that
// moment reaches the journal or the data file.
void TestRunRecovery::pairStaysOneEntry_data() {
    QTest::addColumn<bool>("undoCut");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("companion");
    QTest::newRow("run cut between picture and RAW") << false << "IMG_1.JPG"
                                                     << "IMG_1.CR2";
    QTest::newRow("undo cut between RAW and picture") << true << "IMG_1.JPG"
                                                      << "IMG_1.CR2";
    QTest::newRow("run cut between still and movie of a Live Photo") << false << "IMG_1.HEIC"
                                                                     << "IMG_1.MOV";
    QTest::newRow("undo cut between movie and still of a Live Photo") << true << "IMG_1.HEIC"
                                                                      << "IMG_1.MOV";
}

void TestRunRecovery::pairStaysOneEntry() {
    QFETCH(bool, undoCut);
    QFETCH(QString, picture);
    QFETCH(QString, companion);
    MoveCopyFixture f;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const QString dataFile = f.tmp.filePath(QStringLiteral("job.KVX"));
    const QString jpeg = f.in + picture;
    const QString raw = f.in + companion;
    const QString a = f.in + QStringLiteral("a.jpg");
    const QString b = f.in + QStringLiteral("b.jpg");
    for (const QString& file : {jpeg, raw, a, b})
        QVERIFY(writeBytes(file, file.toUtf8()));
    const QList<JobEntry> before{{a, QString(), {}}, {jpeg, f.out, {raw}}, {b, QString(), {}}};
    f.job.setEntries(before, 0);
    f.job.setDataFileName(dataFile);
    const auto save = [&](const QString& path) {
        writeDataFile(f.job.entries(), f.job.currentIndex(), path);
    };
    save(dataFile);

    // The journal as it stands when the second file's step begins; that
    // step fails, as though the process died right there.
    const QString journalName = undoCut ? undoJournalName() : runJournalName();
    const QString secondStepTarget = undoCut ? jpeg : f.out + companion;
    QByteArray atKill;
    SystemFileOps ops([&](FileStep step, const QString& path) {
        if (step != FileStep::Rename || path != secondStepTarget)
            return 0;
        atKill = readBytes(f.log(journalName));
        return EIO;
    });
    SystemFileOps plain;
    if (undoCut) {
        MoveCopyRun run(f.job, paths, f.status, plain, save);
        QCOMPARE(run.run(TransferMode::Move).processed, 2);
        UndoRun undo(f.job, paths, f.status, ops, save);
        undo.prepare();
        undo.work();
    } else {
        MoveCopyRun run(f.job, paths, f.status, ops, save);
        run.prepare(TransferMode::Move);
        run.work();
    }
    QVERIFY(!atKill.isEmpty());
    QVERIFY(writeBytes(f.log(journalName), atKill));

    const RecoveryReport report = recoverInterruptedRun(paths, plain);
    QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
    QVERIFY(report.recovered);
    QVERIFY(UndoRun::isAvailable(paths));

    JobModel job;
    job.setEntries(entriesOf(dataFile), 0);
    job.setDataFileName(dataFile);
    UndoRun undo(job, paths, f.status, plain, [&](const QString& path) {
        writeDataFile(job.entries(), job.currentIndex(), path);
    });
    const UndoResult result = undo.run();
    QCOMPARE(result.failed, 0);
    QCOMPARE(job.entries(), before);
    QCOMPARE(entriesOf(dataFile), before);
    for (const QString& file : {jpeg, raw, a, b})
        QCOMPARE(readBytes(file), file.toUtf8());
    QVERIFY(!UndoRun::isAvailable(paths));
}

// Whatever keeps the start from reading a journal, the start goes on: the
// journal is renamed aside, whole, with a message, and the next start finds
// nothing in the way.
void TestRunRecovery::unreadableJournalIsSetAside_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("larger than any journal") << "large";
    QTest::newRow("a pipe") << "fifo";
    QTest::newRow("a link to a device") << "device";
}

void TestRunRecovery::unreadableJournalIsSetAside() {
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    const ProgramPaths paths(tmp.path() + QLatin1Char('/'), QStringLiteral("velkar"));
    const QString journal = paths.logFile(runJournalName());
    const QByteArray head = "velkar-journal,2,move,\"\"\n";
    if (kind == QLatin1String("large")) {
        QVERIFY(writeBytes(journal, head));
        QVERIFY(QFile::resize(journal, MaxJournalSize + 1)); // sparse: no disk taken
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), journal));
    }
    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(journal).constData(), &before), 0);
    SystemFileOps ops;

    const RecoveryReport first = recoverInterruptedRun(paths, ops);

    QVERIFY(!first.recovered);
    QVERIFY(!entryExists(journal));
    const QString aside = journal + QStringLiteral(".unreadable");
    struct stat after;
    QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QVERIFY2(first.errors.join(QLatin1Char('\n')).contains(aside),
             qPrintable(first.errors.join(QLatin1Char('\n'))));

    const RecoveryReport second = recoverInterruptedRun(paths, ops);
    QCOMPARE(second.errors, QStringList());
    QVERIFY(entryExists(aside));

    // Another one later takes a name of its own beside the first.
    QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    const RecoveryReport third = recoverInterruptedRun(paths, ops);
    QVERIFY(!entryExists(journal));
    QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(entryExists(aside + QStringLiteral("-1")));
    QVERIFY(third.errors.join(QLatin1Char('\n')).contains(aside + QStringLiteral("-1")));
}

// A valid head followed by two hundred megabytes of line breaks, and then
// lines: read one line at a time, it costs no more memory than its lines.
void TestRunRecovery::lineBreaksAfterTheHead() {
    MoveCopyFixture f;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const QString source = f.in + QStringLiteral("a.jpg");
    const QString target = f.out + QStringLiteral("a.jpg");
    QVERIFY(writeBytes(target, "moved"));
    {
        QFile journal(f.log(runJournalName()));
        QVERIFY(journal.open(QIODevice::WriteOnly));
        QVERIFY(journal.write("velkar-journal,2,move,\"\"\n") > 0);
        const QByteArray breaks(16 << 20, '\n');
        for (int i = 0; i < 200 / 16; ++i)
            QCOMPARE(journal.write(breaks), breaks.size());
        QVERIFY(journal.write("B,0," + field(source) + ',' + field(target) + ",\"\"\nD\n") > 0);
    }
    SystemFileOps ops;

    const RecoveryReport report = recoverInterruptedRun(paths, ops);

    QCOMPARE(report.errors, QStringList());
    QVERIFY(report.recovered);
    QCOMPARE(report.files, 1);
    QVERIFY(journalHasEnded(f.log(runJournalName())));
}

// A journal names the file under way and, as ours do, the file its
// operation made; but the file at the target is someone else's. Recovery
// deletes neither name: it may remove a source only where an identical file
// is at the target, and it never goes through a link.
void TestRunRecovery::foreignJournalDeletesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("target"); // "other": other bytes; "link": a link to the source
    QTest::newRow("move, a target with other bytes") << "move"
                                                     << "other";
    QTest::newRow("move, a target linked to the source") << "move"
                                                         << "link";
    QTest::newRow("copy, a target with other bytes") << "copy"
                                                     << "other";
    QTest::newRow("undo of a move, a target linked to the source") << "undo-move"
                                                                   << "link";
}

void TestRunRecovery::foreignJournalDeletesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, target);
    MoveCopyFixture f;
    const ProgramPaths paths(f.program, QStringLiteral("velkar"));
    const QString source = f.in + QStringLiteral("mine.jpg");
    const QString theirs = f.out + QStringLiteral("theirs.jpg");
    QVERIFY(writeBytes(source, "my picture"));
    if (target == QLatin1String("link"))
        QVERIFY(QFile::link(source, theirs));
    else
        QVERIFY(writeBytes(theirs, "their picture"));
    QVERIFY(writeBytes(f.log(runJournalName()),
                       "velkar-journal,2," + kind.toLatin1() + ",\"\"\nB,0," + field(source) + ',' +
                           field(theirs) + ",\"\"\nI," + identityText(theirs).toLatin1() + '\n'));
    SystemFileOps ops;

    recoverInterruptedRun(paths, ops);

    QCOMPARE(readBytes(source), QByteArray("my picture"));
    if (target == QLatin1String("link")) {
        QCOMPARE(QFileInfo(theirs).symLinkTarget(), source);
    } else {
        QCOMPARE(readBytes(theirs), QByteArray("their picture"));
    }
}

QTEST_GUILESS_MAIN(TestRunRecovery)
#include "tst_RunRecovery.moc"

// The file layer under move and copy: never replacing a file, not even one
// that appears at the last moment; no partial file and no lost source on
// any failure; the fallbacks for file systems without a no-replace rename
// or without hard links; copies that keep permissions and times.

#include "sorting/FileOps.h"
#include "support_movecopy.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

namespace {

enum class Op { Move, Copy };

// Makes the nth time a step is asked fail with error.
struct Fault {
    // Compared with the step the hook receives; the hook checks it for every step asked, including
    // each chunk's Write.
    FileStep step;
    // Returned from the hook in place of 0, which makes that step fail with this error number.
    int error;
    // Compared with the running count for the step, which starts at 1, so the default fails the
    // first ask. Each Fault fires at most once because the count only grows.
    int nth = 1;
};
using Faults = QList<Fault>;

// A file layer whose hook injects faults and can create a rival file at
// the target the first time a given step is asked.
struct ScriptedOps {
    // Checked in list order, and the first match wins, so two faults with the same step and nth
    // return the first one's error.
    Faults faults;
    // The rival is written before the faults are checked, so it appears even when that same step
    // is then made to fail. It is written again on a later ask only if nothing is at rivalPath by
    // then.
    std::optional<FileStep> rivalStep;
    QString rivalPath;
    // Incremented before the rival and fault checks, so nth counts the current ask. For example,
    // {Write, ENOSPC, 2} lets the first write through and fails the second.
    QMap<int, int> asked; // step -> times asked
    SystemFileOps ops;

    // The hook captures this, so a ScriptedOps must stay where it was built. Copying or moving it
    // would leave the hook counting into the old object.
    ScriptedOps() {
        ops.setHook([this](FileStep step, const QString&) {
            const int n = ++asked[int(step)];
            if (rivalStep && *rivalStep == step && !entryExists(rivalPath))
                writeBytes(rivalPath, "rival");
            for (const Fault& f : std::as_const(faults)) {
                if (f.step == step && f.nth == n)
                    return f.error;
            }
            return 0;
        });
    }
    // value() yields 0 for a step never asked, so an absent key reads as not asked.
    bool wasAsked(FileStep step) const { return asked.value(int(step)) > 0; }

    // Calls only one of the two no-replace operations, so any fallback a row reaches comes from
    // the faults scripted on this object and not from the choice of operation.
    FileResult run(Op op, const QString& from, const QString& to) {
        return op == Op::Move ? ops.moveNoReplace(from, to) : ops.copyNoReplace(from, to);
    }
};

// 2.5 MB, so that a copy takes several chunks.
constexpr int BigSize = 5 << 19;
// 2001-01-01 00:00:00.123456789 UTC
constexpr struct timespec OldTime = {978307200, 123456789};

// Sets both access and modification time to OldTime with its nanoseconds, so a copy that keeps
// only whole seconds fails the tv_nsec compare. A failing QCOMPARE here returns only from this
// helper, though the test is still marked failed.
void setModeAndTime(const QString& path, mode_t mode) {
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    const struct timespec times[2] = {OldTime, OldTime};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// lstat does not follow links, so the mode and times seen are those of the entry itself. On error
// the zero-initialised struct comes back unchanged.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(Faults)
Q_DECLARE_METATYPE(velkar::FileStep)

class TestFileOps : public QObject {
    Q_OBJECT

private slots:
    void refusesExistingTarget_data();
    void refusesExistingTarget();
    void keepsContentModeAndTime_data();
    void keepsContentModeAndTime();
    void rivalAtLastMoment_data();
    void rivalAtLastMoment();
    void failureLeavesSourceAndNoTarget_data();
    void failureLeavesSourceAndNoTarget();
    void acrossRealFileSystems_data();
    void acrossRealFileSystems();
    void folderReplacedBetweenMoves_data();
    void folderReplacedBetweenMoves();
    void toldTheFileItMakes_data();
    void toldTheFileItMakes();
};

// Six rows, one for each operation over each kind of entry. A dangling link and an empty folder
// must both count as taken.
void TestFileOps::refusesExistingTarget_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("kind");
    for (const QString kind : {"file", "dangling link", "folder"}) {
        QTest::addRow("move onto %s", qPrintable(kind)) << Op::Move << kind;
        QTest::addRow("copy onto %s", qPrintable(kind)) << Op::Copy << kind;
    }
}

void TestFileOps::refusesExistingTarget() {
    QFETCH(Op, op);
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    const QString source = tmp.filePath(QStringLiteral("a.jpg"));
    const QString target = tmp.filePath(QStringLiteral("b.jpg"));
    QVERIFY(writeBytes(source, contentFor(1)));
    // The link points at "nowhere", which is never created, so only the link entry itself makes
    // the target exist.
    if (kind == QLatin1String("file"))
        QVERIFY(writeBytes(target, "there"));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("b.jpg")));
    else
        QVERIFY(QFile::link(tmp.filePath(QStringLiteral("nowhere")), target));

    SystemFileOps ops;
    // Precondition: the layer's own existence test must report the dangling link. Otherwise the
    // refusal below would not be tested for that kind.
    QVERIFY(ops.exists(target));
    const FileResult r =
        op == Op::Move ? ops.moveNoReplace(source, target) : ops.copyNoReplace(source, target);

    QCOMPARE(r.error(), EEXIST);
    QVERIFY(!r.message().isEmpty());
    QCOMPARE(readBytes(source), contentFor(1));
    // The entry at the target must be untouched: same bytes, the folder still empty, the link
    // still aimed at "nowhere".
    if (kind == QLatin1String("file"))
        QCOMPARE(readBytes(target), QByteArray("there"));
    else if (kind == QLatin1String("folder"))
        QCOMPARE(folderEntries(target), QStringList());
    else
        QCOMPARE(QFile::symLinkTarget(target), tmp.filePath(QStringLiteral("nowhere")));
    QCOMPARE(folderEntries(tmp.path()).size(), 2); // no temporary file left
}

// Each row's faults push the operation onto one fallback path. pathStep is asked only on that
// path, so a row that passes on another path fails the wasAsked check.
void TestFileOps::keepsContentModeAndTime_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<FileStep>("pathStep"); // a step only the expected path asks

    QTest::newRow("move") << Op::Move << Faults{} << FileStep::Rename;
    QTest::newRow("move, no flagged rename: hard link")
        << Op::Move << Faults{{FileStep::Rename, EINVAL}} << FileStep::Link;
    // With both the flagged rename and the hard link refused, a move falls back to copying, and
    // only then is the source removed as a separate step.
    QTest::newRow("move, neither rename nor link: copy")
        << Op::Move << Faults{{FileStep::Rename, EINVAL}, {FileStep::Link, EPERM}}
        << FileStep::RemoveSource;
    // EXDEV sends the move to a copy, which asks Sync to flush the data before anything else
    // happens.
    QTest::newRow("move to another file system")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}} << FileStep::Sync;
    // Commit failing with EINVAL, as in a no-replace rename the file system lacks, puts the copy
    // in place by hard link. The temporary name is then dropped with Unlink.
    QTest::newRow("move to another file system, copy put in place by hard link")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}, {FileStep::Commit, EINVAL}}
        << FileStep::Unlink;
    QTest::newRow("copy") << Op::Copy << Faults{} << FileStep::Commit;
    QTest::newRow("copy, no flagged rename: hard link")
        << Op::Copy << Faults{{FileStep::Commit, EINVAL}} << FileStep::Link;
    // The second CreateCopy is the exclusive creation of the target itself.
    QTest::newRow("copy, neither rename nor link: direct")
        << Op::Copy << Faults{{FileStep::Commit, ENOSYS}, {FileStep::Link, EPERM}}
        << FileStep::CreateCopy;
}

void TestFileOps::keepsContentModeAndTime() {
    QFETCH(Op, op);
    QFETCH(Faults, faults);
    QFETCH(FileStep, pathStep);
    QTemporaryDir tmp;
    const QString dest = makeFolder(tmp.path(), QStringLiteral("dest"));
    const QString source = tmp.filePath(QStringLiteral("a.jpg"));
    const QString target = dest + QStringLiteral("a.jpg");
    // BigSize is 5 << 19 = 2,621,440 bytes.
    const QByteArray bytes = contentFor(7, BigSize);
    QVERIFY(writeBytes(source, bytes));
    // An unusual mode such as 0640 makes a copy that falls back to default permissions show up in
    // the mode compare.
    setModeAndTime(source, 0640);

    ScriptedOps s;
    s.faults = faults;
    const FileResult r = s.run(op, source, target);

    QVERIFY2(r.ok(), qPrintable(r.message()));
    QVERIFY(s.wasAsked(pathStep));
    if (pathStep == FileStep::CreateCopy)
        QCOMPARE(s.asked.value(int(FileStep::CreateCopy)), 2);
    QCOMPARE(readBytes(target), bytes);
    const struct stat st = statOf(target);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(st.st_mtim.tv_sec, OldTime.tv_sec);
    QCOMPARE(st.st_mtim.tv_nsec, OldTime.tv_nsec);
    // One link proves that no second name, such as a temporary name or the source, still points at
    // the file.
    QCOMPARE(st.st_nlink, nlink_t(1));
    if (op == Op::Move)
        QVERIFY(!entryExists(source));
    else
        QCOMPARE(readBytes(source), bytes);
    QCOMPARE(folderEntries(dest), QStringList{"a.jpg"});
}

// rivalStep is the step at which another file appears at the target. It is one of the last steps
// before the file takes the target's name, so any earlier existence check has already passed.
void TestFileOps::rivalAtLastMoment_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<FileStep>("rivalStep");

    QTest::newRow("move") << Op::Move << Faults{} << FileStep::Rename;
    QTest::newRow("move by hard link")
        << Op::Move << Faults{{FileStep::Rename, EINVAL}} << FileStep::Link;
    QTest::newRow("move to another file system")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}} << FileStep::Commit;
    QTest::newRow("move to another file system, direct")
        << Op::Move
        << Faults{{FileStep::Rename, EXDEV}, {FileStep::Commit, EINVAL}, {FileStep::Link, EPERM}}
        << FileStep::Sync;
    QTest::newRow("copy") << Op::Copy << Faults{} << FileStep::Commit;
    QTest::newRow("copy by hard link")
        << Op::Copy << Faults{{FileStep::Commit, EINVAL}} << FileStep::Link;
    // Link is faulted with EPERM, but the hook writes the rival before returning that fault. The
    // direct, exclusive creation that follows must therefore meet the rival and refuse.
    QTest::newRow("copy direct") << Op::Copy
                                 << Faults{{FileStep::Commit, EINVAL}, {FileStep::Link, EPERM}}
                                 << FileStep::Link;
}

void TestFileOps::rivalAtLastMoment() {
    QFETCH(Op, op);
    QFETCH(Faults, faults);
    QFETCH(FileStep, rivalStep);
    QTemporaryDir tmp;
    const QString dest = makeFolder(tmp.path(), QStringLiteral("dest"));
    const QString source = tmp.filePath(QStringLiteral("a.jpg"));
    const QString target = dest + QStringLiteral("a.jpg");
    const QByteArray bytes = contentFor(3, BigSize);
    QVERIFY(writeBytes(source, bytes));

    ScriptedOps s;
    s.faults = faults;
    s.rivalStep = rivalStep;
    s.rivalPath = target;
    const FileResult r = s.run(op, source, target);

    QCOMPARE(r.error(), EEXIST);
    // Proves the rival came from the intended step; otherwise EEXIST could come from a rival that
    // appeared earlier or from another cause.
    QVERIFY(s.wasAsked(rivalStep));
    QCOMPARE(readBytes(target), QByteArray("rival"));
    QCOMPARE(readBytes(source), bytes);
    QCOMPARE(folderEntries(dest), QStringList{"a.jpg"});
}

void TestFileOps::failureLeavesSourceAndNoTarget_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("error");

    // nth = 2 lets the first chunk land, so a partly written temporary file must be removed.
    QTest::newRow("copy, disk full after the first chunk")
        << Op::Copy << Faults{{FileStep::Write, ENOSPC, 2}} << ENOSPC;
    QTest::newRow("copy, disk full at once")
        << Op::Copy << Faults{{FileStep::Write, ENOSPC}} << ENOSPC;
    QTest::newRow("copy, folder not writable")
        << Op::Copy << Faults{{FileStep::CreateCopy, EACCES}} << EACCES;
    // Writes 1-5 fill the temporary file, which cannot be renamed; the
    // direct copy then fails after its first chunk.
    QTest::newRow("copy direct, disk full")
        << Op::Copy
        << Faults{{FileStep::Commit, EINVAL}, {FileStep::Link, EPERM}, {FileStep::Write, ENOSPC, 7}}
        << ENOSPC;
    // EIO, unlike EINVAL or ENOSYS, is not read as a missing no-replace rename, so the copy takes
    // no fallback and fails with EIO.
    QTest::newRow("copy, cannot be put in place")
        << Op::Copy << Faults{{FileStep::Commit, EIO}} << EIO;
    // A hard link made, the temporary name stays: the new name goes again.
    QTest::newRow("copy, temporary name cannot be dropped")
        << Op::Copy << Faults{{FileStep::Commit, EINVAL}, {FileStep::Unlink, EBUSY}} << EBUSY;
    QTest::newRow("move, folder not writable")
        << Op::Move << Faults{{FileStep::Rename, EACCES}} << EACCES;
    QTest::newRow("move, hard link fails")
        << Op::Move << Faults{{FileStep::Rename, EINVAL}, {FileStep::Link, EIO}} << EIO;
    // The target name was already linked when Unlink of the source fails, so the layer must take
    // the new name back for dest to end empty.
    QTest::newRow("move, source name cannot be dropped after the hard link")
        << Op::Move << Faults{{FileStep::Rename, EINVAL}, {FileStep::Unlink, EBUSY}} << EBUSY;
    QTest::newRow("move across, disk full")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}, {FileStep::Write, ENOSPC, 2}} << ENOSPC;
    QTest::newRow("move across, flush fails")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}, {FileStep::Sync, EIO}} << EIO;
    QTest::newRow("move across, folder entry cannot be flushed")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}, {FileStep::SyncFolder, EIO}} << EIO;
    QTest::newRow("move across direct, folder entry cannot be flushed")
        << Op::Move
        << Faults{{FileStep::Rename, EXDEV},
                  {FileStep::Commit, EINVAL},
                  {FileStep::Link, EPERM},
                  {FileStep::SyncFolder, EIO}}
        << EIO;
    // The copy is complete at the target when removing the source fails; the expected empty dest
    // means that copy is withdrawn again.
    QTest::newRow("move across, source cannot be removed")
        << Op::Move << Faults{{FileStep::Rename, EXDEV}, {FileStep::RemoveSource, EACCES}}
        << EACCES;
}

void TestFileOps::failureLeavesSourceAndNoTarget() {
    QFETCH(Op, op);
    QFETCH(Faults, faults);
    QFETCH(int, error);
    QTemporaryDir tmp;
    const QString dest = makeFolder(tmp.path(), QStringLiteral("dest"));
    const QString source = tmp.filePath(QStringLiteral("a.jpg"));
    const QByteArray bytes = contentFor(5, BigSize);
    QVERIFY(writeBytes(source, bytes));

    ScriptedOps s;
    s.faults = faults;
    const FileResult r = s.run(op, source, dest + QStringLiteral("a.jpg"));

    QCOMPARE(r.error(), error);
    QCOMPARE(readBytes(source), bytes);
    // An empty dest covers the partly written case, the hard-linked case and the fully copied case
    // alike.
    QCOMPARE(folderEntries(dest), QStringList()); // neither target nor temporary file
}

void TestFileOps::acrossRealFileSystems_data() {
    QTest::addColumn<Op>("op");
    QTest::newRow("move") << Op::Move;
    QTest::newRow("copy") << Op::Copy;
}

// Needs two real file systems, so EXDEV comes from the kernel rather than from a scripted fault.
// The test skips when it cannot get them.
void TestFileOps::acrossRealFileSystems() {
    QFETCH(Op, op);
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        QSKIP("/dev/shm is not available here");
    QTemporaryDir shm(QStringLiteral("/dev/shm/tst_movecopy-XXXXXX"));
    QTemporaryDir disk;
    QVERIFY(shm.isValid() && disk.isValid());
    // Equal device numbers mean one file system, so a rename would succeed and the
    // cross-file-system path would never run.
    if (statOf(shm.path()).st_dev == statOf(disk.path()).st_dev)
        QSKIP("/dev/shm and the temporary folder are one file system here");

    const QString source = shm.filePath(QStringLiteral("a.jpg"));
    const QString target = disk.filePath(QStringLiteral("a.jpg"));
    const QByteArray bytes = contentFor(9, BigSize);
    QVERIFY(writeBytes(source, bytes));
    setModeAndTime(source, 0604);

    ScriptedOps s;
    const FileResult r = s.run(op, source, target);

    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(readBytes(target), bytes);
    QCOMPARE(statOf(target).st_mode & 07777, mode_t(0604));
    QCOMPARE(statOf(target).st_mtim.tv_sec, OldTime.tv_sec);
    // The source must still exist after a copy and must be gone after a move.
    QCOMPARE(entryExists(source), op == Op::Copy);
    if (op == Op::Move)
        QVERIFY(s.wasAsked(FileStep::Sync)); // flushed before the source went
    // Only the target is in the folder, with no temporary file left beside it.
    QCOMPARE(folderEntries(disk.path()), QStringList{"a.jpg"});
}

// One file layer moves file after file between the same two folders. When
// one of them is replaced by a new folder of the same path between two
// moves, the next file still goes to the path it is given.
void TestFileOps::folderReplacedBetweenMoves_data() {
    QTest::addColumn<bool>("target");
    QTest::newRow("target folder replaced") << true;
    QTest::newRow("source folder replaced") << false;
}

void TestFileOps::folderReplacedBetweenMoves() {
    QFETCH(bool, target);
    QTemporaryDir tmp;
    const QString in = tmp.filePath(QStringLiteral("in/"));
    const QString out = tmp.filePath(QStringLiteral("out/"));
    QVERIFY(QDir().mkpath(in) && QDir().mkpath(out));
    QVERIFY(writeBytes(in + "a.jpg", contentFor(1)));
    QVERIFY(writeBytes(in + "b.jpg", contentFor(2)));
    SystemFileOps ops;
    // The first move makes the layer handle both folders once before one of them is swapped out.
    QVERIFY(ops.moveNoReplace(in + "a.jpg", out + "a.jpg").ok());

    const QString replaced = target ? out : in;
    // Renaming rather than deleting keeps the old folder alive at "old", so the path gets a
    // different folder while the old one can still be reached.
    QVERIFY(QDir().rename(replaced, tmp.filePath(QStringLiteral("old"))));
    QVERIFY(QDir().mkpath(replaced));
    // When the source folder is replaced, b.jpg is moved into the new folder so that the second
    // move finds it at the same path.
    if (!target)
        QVERIFY(QFile::rename(tmp.filePath(QStringLiteral("old/b.jpg")), in + "b.jpg"));

    QVERIFY(ops.moveNoReplace(in + "b.jpg", out + "b.jpg").ok());
    // b.jpg must be in the folder now at out, not in the one renamed to "old".
    QCOMPARE(readBytes(out + "b.jpg"), contentFor(2));
    QVERIFY(!entryExists(in + "b.jpg"));
}

// A copy tells which file it made before that file takes the target's
// name, so that the file at the target can later be told from one that was
// there before; a move within one file system makes no file. A caller that
// refuses (its record cannot be stored) cancels the operation whole.
void TestFileOps::toldTheFileItMakes_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<bool>("makesFile");
    const struct {
        const char* name;
        Op op;
        Faults faults;
        bool makesFile;
    } rows[] = {
        {"copy", Op::Copy, {}, true},
        {"copy direct", Op::Copy, {{FileStep::Commit, EINVAL}, {FileStep::Link, EPERM}}, true},
        {"move across", Op::Move, {{FileStep::Rename, EXDEV}}, true},
        {"move", Op::Move, {}, false},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.op << row.faults << row.makesFile;
}

void TestFileOps::toldTheFileItMakes() {
    QFETCH(Op, op);
    QFETCH(Faults, faults);
    QFETCH(bool, makesFile);
    QTemporaryDir tmp;
    const QString dest = makeFolder(tmp.path(), QStringLiteral("dest"));
    const QString source = tmp.filePath(QStringLiteral("a.jpg"));
    const QString target = dest + QStringLiteral("a.jpg");
    const QByteArray bytes = contentFor(3, BigSize);

    // Two rounds, accepting and then refusing. Each round rewrites the source and removes the
    // target, because the accepting round moves or copies onto it, and a fresh ScriptedOps starts
    // the step counts at zero.
    for (const bool refuse : {false, true}) {
        QVERIFY(writeBytes(source, bytes));
        QFile::remove(target);
        ScriptedOps s;
        s.faults = faults;
        QList<FileIdentity> told;
        // Any nonzero return refuses. EIO here lets the round check that the operation fails with
        // exactly what the callback returned.
        s.ops.setTargetMaking([&](const FileIdentity& made) {
            told << made;
            return refuse ? EIO : 0;
        });

        const FileResult r = s.run(op, source, target);

        // A move within one file system never calls the callback, so the refusing round would test
        // nothing and is skipped.
        if (!makesFile) {
            QVERIFY(r.ok());
            QVERIFY(told.isEmpty());
            break;
        }
        QVERIFY(!told.isEmpty());
        if (refuse) {
            QCOMPARE(r.error(), EIO);
            QCOMPARE(readBytes(source), bytes);
            // Refused, the operation leaves neither target nor temporary file, and the source
            // stays whole even for a move.
            QCOMPARE(folderEntries(dest), QStringList());
        } else {
            QVERIFY2(r.ok(), qPrintable(r.message()));
            // The last identity reported must be that of the file that ended up at the target.
            QCOMPARE(std::optional(told.last()), fileIdentity(target));
            QCOMPARE(readBytes(target), bytes);
        }
    }
}

// Runs the tests without a GUI application object, as the file layer needs none.
QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_FileOps.moc"

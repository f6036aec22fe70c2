// RAW+JPEG pairs and sidecar files: which gathered files pair, and that a
// run takes a picture's companion and sidecars wherever it takes the
// picture (move, copy, trash, a clash's new name, undo), and loses none of
// them when one cannot follow.

#include "core/JobModel.h"
#include "sorting/FileGatherer.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RawPairing.h"
#include "sorting/UndoRun.h"
#include "support_movecopy.h"
#include "util/PictureKind.h"

#include <QtTest>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::TransferMode)

namespace {

// The entries as "file+companion+companion" texts, for comparing in one go.
QStringList entryTexts(const QList<JobEntry>& entries) {
    QStringList out;
    for (const JobEntry& e : entries)
        out << (QStringList{e.file} + e.companions).join(QLatin1Char('+'));
    return out;
}

QByteArray logOf(const QList<std::pair<QString, QString>>& lines) {
    QByteArray out;
    for (const auto& [from, to] : lines)
        appendLogLine(out, from, to);
    return out;
}

UndoResult undoLastRun(MoveCopyFixture& f) {
    SystemFileOps ops;
    UndoRun undo(f.job, ProgramPaths(f.program, QStringLiteral("velkar")), f.status, ops,
                 [](const QString&) {});
    return undo.run();
}

} // namespace

class TestPairsAndSidecars : public QObject {
    Q_OBJECT

private slots:
    void pairing_data();
    void pairing();
    void sidecarsAreNoPictures();
    void addedRawJoinsItsPicture_data();
    void addedRawJoinsItsPicture();
    void gatherPairs_data();
    void gatherPairs();
    void groupTravels_data();
    void groupTravels();
    void clashRenamesTheGroupAlike_data();
    void clashRenamesTheGroupAlike();
    void clashWithoutRenameLeavesTheGroup();
    void sidecarGoesOnce();
    void followerThatFailsIsKept_data();
    void followerThatFailsIsKept();
};

void TestPairsAndSidecars::pairing_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("pair");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("pair") << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.CR3"} << true
                          << QStringList{"/p/IMG_1.JPG+/p/IMG_1.CR3"};
    QTest::newRow("RAW gathered first") << QStringList{"/p/IMG_1.NEF", "/p/IMG_1.jpg"} << true
                                        << QStringList{"/p/IMG_1.jpg+/p/IMG_1.NEF"};
    QTest::newRow("HEIC with its RAW")
        << QStringList{"/p/a.heic", "/p/a.dng"} << true << QStringList{"/p/a.heic+/p/a.dng"};
    QTest::newRow("letter case ignored") << QStringList{"/p/img_1.jpeg", "/p/IMG_1.Cr2"} << true
                                         << QStringList{"/p/img_1.jpeg+/p/IMG_1.Cr2"};
    QTest::newRow("RAW alone") << QStringList{"/p/IMG_1.CR3", "/p/IMG_2.JPG"} << true
                               << QStringList{"/p/IMG_1.CR3", "/p/IMG_2.JPG"};
    QTest::newRow("two RAWs") << QStringList{"/p/a.JPG", "/p/a.CR3", "/p/a.DNG"} << true
                              << QStringList{"/p/a.JPG", "/p/a.CR3", "/p/a.DNG"};
    QTest::newRow("two pictures") << QStringList{"/p/a.JPG", "/p/a.HEIC", "/p/a.CR3"} << true
                                  << QStringList{"/p/a.JPG", "/p/a.HEIC", "/p/a.CR3"};
    QTest::newRow("another folder")
        << QStringList{"/p/a.JPG", "/q/a.CR3"} << true << QStringList{"/p/a.JPG", "/q/a.CR3"};
    QTest::newRow("a PNG does not pair")
        << QStringList{"/p/a.PNG", "/p/a.CR3"} << true << QStringList{"/p/a.PNG", "/p/a.CR3"};
    QTest::newRow("setting off") << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.CR3"} << false
                                 << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.CR3"};
    QTest::newRow("order kept around a pair")
        << QStringList{"/p/z.JPG", "/p/b.CR3", "/p/m.JPG", "/p/b.JPG"} << true
        << QStringList{"/p/z.JPG", "/p/m.JPG", "/p/b.JPG+/p/b.CR3"};
}

void TestPairsAndSidecars::pairing() {
    QFETCH(QStringList, files);
    QFETCH(bool, pair);
    QFETCH(QStringList, entries);
    QCOMPARE(entryTexts(pairedEntries(files, pair)), entries);
}

void TestPairsAndSidecars::addedRawJoinsItsPicture_data() {
    QTest::addColumn<QStringList>("job"); // "file+companion" texts
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("joins its picture")
        << QStringList{"/p/a.JPG", "/p/b.JPG"} << QStringList{"/p/a.CR3", "/p/c.JPG"}
        << QStringList{"/p/a.JPG+/p/a.CR3", "/p/b.JPG", "/p/c.JPG"};
    QTest::newRow("the picture has a RAW")
        << QStringList{"/p/a.JPG+/p/a.NEF"} << QStringList{"/p/a.CR3"}
        << QStringList{"/p/a.JPG+/p/a.NEF", "/p/a.CR3"};
    QTest::newRow("two pictures of the name")
        << QStringList{"/p/a.JPG", "/p/a.HEIC"} << QStringList{"/p/a.CR3"}
        << QStringList{"/p/a.JPG", "/p/a.HEIC", "/p/a.CR3"};
    QTest::newRow("the RAW is an entry already")
        << QStringList{"/p/a.JPG", "/p/a.CR3"} << QStringList{"/p/a.CR3"}
        << QStringList{"/p/a.JPG", "/p/a.CR3"};
    QTest::newRow("two RAWs added")
        << QStringList{"/p/a.JPG"} << QStringList{"/p/a.CR3", "/p/a.DNG"}
        << QStringList{"/p/a.JPG", "/p/a.CR3", "/p/a.DNG"};
    QTest::newRow("a companion added again")
        << QStringList{"/p/a.JPG+/p/a.CR3"} << QStringList{"/p/a.CR3"}
        << QStringList{"/p/a.JPG+/p/a.CR3"};
}

// The add mode: a RAW added later joins the picture already in the job.
void TestPairsAndSidecars::addedRawJoinsItsPicture() {
    QFETCH(QStringList, job);
    QFETCH(QStringList, added);
    QFETCH(QStringList, after);
    JobModel model;
    QList<JobEntry> entries;
    for (const QString& text : job) {
        const QStringList parts = text.split(QLatin1Char('+'));
        entries.append(JobEntry{parts.first(), QString(), parts.mid(1)});
    }
    model.setEntries(entries, -1);
    QList<JobEntry> adding = pairedEntries(added, true);
    joinRawsToJobEntries(model, adding);
    model.appendEntriesUnique(adding);
    QCOMPARE(entryTexts(model.entries()), after);
}

void TestPairsAndSidecars::sidecarsAreNoPictures() {
    for (const char* name : {"a.xmp", "a.JPG.XMP", "a.pp3", "a.CR3.dop", "a.AAE", "a.thm"}) {
        QVERIFY2(isSidecarName(QString::fromLatin1(name)), name);
        QCOMPARE(pictureKindOf(QString::fromLatin1(name)), PictureKind::None);
    }
    for (const char* name : {"a.jpg", "a.xmpx", "xmp", "a.cr3"})
        QVERIFY2(!isSidecarName(QString::fromLatin1(name)), name);
}

void TestPairsAndSidecars::gatherPairs_data() {
    QTest::addColumn<bool>("pair");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("paired") << true << QStringList{"IMG_1.JPG+IMG_1.CR3", "IMG_2.JPG"};
    QTest::newRow("setting off") << false << QStringList{"IMG_1.JPG", "IMG_2.JPG", "IMG_1.CR3"};
}

// A dropped folder gives the pair as one entry, and no sidecar at all.
void TestPairsAndSidecars::gatherPairs() {
    QFETCH(bool, pair);
    QFETCH(QStringList, entries);
    QTemporaryDir tmp;
    const QString in = makeFolder(tmp.path(), QStringLiteral("in"));
    for (const char* name : {"IMG_1.JPG", "IMG_1.CR3", "IMG_1.xmp", "IMG_1.JPG.xmp", "IMG_1.THM",
                             "IMG_2.JPG", "IMG_2.aae"})
        QVERIFY(writeBytes(in + QString::fromLatin1(name), "x"));
    FileGatherer gatherer;
    gatherer.setPairRawWithJpeg(pair);
    const GatheredFiles found = gatherer.gather({in});
    QStringList texts = entryTexts(found.entries);
    texts.replaceInStrings(in, QString());
    texts.sort();
    entries.sort();
    QCOMPARE(texts, entries);
    QCOMPARE(found.pictures.size(), 3);
}

void TestPairsAndSidecars::groupTravels_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("sidecar");
    for (const char* sidecar : {"IMG_1.xmp", "IMG_1.JPG.xmp", "IMG_1.CR3.pp3", "img_1.THM"}) {
        QTest::addRow("move with %s", sidecar) << TransferMode::Move << QString(sidecar);
        QTest::addRow("copy with %s", sidecar) << TransferMode::Copy << QString(sidecar);
    }
}

// The picture, its RAW and its sidecar go to the folder together, each with
// its log line, and an undo brings all of them back, paired again.
void TestPairsAndSidecars::groupTravels() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, sidecar);
    MoveCopyFixture f;
    const QString jpg = f.in + QStringLiteral("IMG_1.JPG");
    const QString raw = f.in + QStringLiteral("IMG_1.CR3");
    const QString side = f.in + sidecar;
    const QString other = f.in + QStringLiteral("IMG_2.JPG");
    const QString stranger = f.in + QStringLiteral("IMG_10.xmp"); // names no file of the job
    f.setJob({{jpg, f.out}, {other, f.out}});
    f.job.setCompanions(0, {raw});
    QVERIFY(writeBytes(raw, contentFor(10)));
    QVERIFY(writeBytes(side, contentFor(11)));
    QVERIFY(writeBytes(stranger, contentFor(12)));

    const MoveCopyResult result = f.run(mode);
    QCOMPARE(result.processed, 4);
    QCOMPARE(result.failed, 0);
    QCOMPARE(f.job.fileCount(), 0);
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1.JPG")), contentFor(0));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1.CR3")), contentFor(10));
    QCOMPARE(readBytes(f.out + sidecar), contentFor(11));
    QVERIFY(!entryExists(f.out + QStringLiteral("IMG_10.xmp")));
    const bool move = mode == TransferMode::Move;
    for (const QString& source : {jpg, raw, side})
        QCOMPARE(entryExists(source), !move);
    // The files are visited from the last entry to the first.
    QCOMPARE(readBytes(f.log(move ? movedLogName() : copiedLogName())),
             logOf({{other, f.out + QStringLiteral("IMG_2.JPG")},
                    {jpg, f.out + QStringLiteral("IMG_1.JPG")},
                    {raw, f.out + QStringLiteral("IMG_1.CR3")},
                    {side, f.out + sidecar}}));

    const UndoResult undone = undoLastRun(f);
    QCOMPARE(undone.processed, 4);
    QCOMPARE(undone.failed, 0);
    for (const QString& source : {jpg, raw, side})
        QVERIFY2(entryExists(source), qPrintable(source));
    QCOMPARE(folderEntries(f.out), QStringList());
    QCOMPARE(entryTexts(f.job.entries()), (QStringList{jpg + QLatin1Char('+') + raw, other}));
    QCOMPARE(f.job.assignment(0), f.out);
}

void TestPairsAndSidecars::clashRenamesTheGroupAlike_data() {
    QTest::addColumn<QStringList>("taken"); // names already in the destination
    QTest::addColumn<QString>("letter");
    QTest::newRow("the picture's name") << QStringList{"IMG_1.JPG"} << "A";
    QTest::newRow("only the RAW's name") << QStringList{"IMG_1.CR3"} << "A";
    QTest::newRow("only the sidecar's name") << QStringList{"IMG_1.JPG.xmp"} << "A";
    QTest::newRow("A free for the picture but not for the RAW")
        << QStringList{"IMG_1.JPG", "IMG_1A.CR3"} << "B";
    QTest::newRow("A taken by a sidecar") << QStringList{"IMG_1.CR3", "IMG_1A.xmp"} << "B";
}

void TestPairsAndSidecars::clashRenamesTheGroupAlike() {
    QFETCH(QStringList, taken);
    QFETCH(QString, letter);
    MoveCopyFixture f;
    const QString jpg = f.in + QStringLiteral("IMG_1.JPG");
    const QString raw = f.in + QStringLiteral("IMG_1.CR3");
    f.setJob({{jpg, f.out}});
    f.job.setCompanions(0, {raw});
    QVERIFY(writeBytes(raw, contentFor(10)));
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_1.JPG.xmp"), contentFor(11)));
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_1.xmp"), contentFor(12)));
    for (const QString& name : taken)
        QVERIFY(writeBytes(f.out + name, "theirs"));

    const MoveCopyResult result = f.run(TransferMode::Move);
    QCOMPARE(result.processed, 4);
    QCOMPARE(result.clashes + result.failed, 0);
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.JPG").arg(letter)), contentFor(0));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.CR3").arg(letter)), contentFor(10));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.JPG.xmp").arg(letter)), contentFor(11));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.xmp").arg(letter)), contentFor(12));
    for (const QString& name : taken)
        QCOMPARE(readBytes(f.out + name), QByteArray("theirs"));
    QCOMPARE(folderEntries(f.in), QStringList());

    // Undone, each file is at its old name again, the pair in the job.
    QCOMPARE(undoLastRun(f).processed, 4);
    QCOMPARE(entryTexts(f.job.entries()), QStringList{jpg + QLatin1Char('+') + raw});
    QCOMPARE(folderEntries(f.in).size(), 4);
}

// Where a clash is not renamed, the whole group stays where it is, each
// file with its line in EXISTS.TXT, and the entry keeps its companion.
void TestPairsAndSidecars::clashWithoutRenameLeavesTheGroup() {
    MoveCopyFixture f;
    f.job.settings.asRename = false;
    const QString jpg = f.in + QStringLiteral("IMG_1.JPG");
    const QString raw = f.in + QStringLiteral("IMG_1.CR3");
    const QString side = f.in + QStringLiteral("IMG_1.xmp");
    f.setJob({{jpg, f.out}});
    f.job.setCompanions(0, {raw});
    QVERIFY(writeBytes(raw, contentFor(10)));
    QVERIFY(writeBytes(side, contentFor(11)));
    QVERIFY(writeBytes(f.out + QStringLiteral("IMG_1.CR3"), "theirs"));

    const MoveCopyResult result = f.run(TransferMode::Move);
    QCOMPARE(result.processed, 0);
    QCOMPARE(result.clashes, 3);
    QCOMPARE(folderEntries(f.in).size(), 3);
    QCOMPARE(folderEntries(f.out), QStringList{"IMG_1.CR3"});
    QCOMPARE(readBytes(f.log(existsLogName())), logOf({{jpg, f.out}, {raw, f.out}, {side, f.out}}));
    QCOMPARE(entryTexts(f.job.entries()), QStringList{jpg + QLatin1Char('+') + raw});
}

// IMG_1.xmp names the JPEG and the RAW alike; with pairing off they are
// two entries, and the sidecar goes with the first of them the run takes.
void TestPairsAndSidecars::sidecarGoesOnce() {
    MoveCopyFixture f;
    const QString other = makeFolder(f.tmp.path(), QStringLiteral("other"));
    const QString jpg = f.in + QStringLiteral("IMG_1.JPG");
    const QString raw = f.in + QStringLiteral("IMG_1.CR3");
    f.setJob({{jpg, f.out}, {raw, other}});
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_1.xmp"), contentFor(11)));
    const MoveCopyResult result = f.run(TransferMode::Move);
    QCOMPARE(result.processed, 3);
    QCOMPARE(result.failed, 0);
    QCOMPARE(folderEntries(other), (QStringList{"IMG_1.CR3", "IMG_1.xmp"}));
    QCOMPARE(folderEntries(f.out), QStringList{"IMG_1.JPG"});
}

void TestPairsAndSidecars::followerThatFailsIsKept_data() {
    QTest::addColumn<QString>("folder"); // "out" or "trash"
    QTest::newRow("move") << "out";
    QTest::newRow("trash") << "trash";
}

// A companion that vanished before the run: the picture goes, the failure
// is counted, nothing is deleted, and the companion's entry stays in the
// job with the assignment, in the picture's place. A trash assignment
// sends the whole group to the trash.
void TestPairsAndSidecars::followerThatFailsIsKept() {
    QFETCH(QString, folder);
    MoveCopyFixture f;
    const QString dataHome = makeFolder(f.tmp.path(), QStringLiteral("data"));
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.chopped(1)));
    const auto restore = qScopeGuard([&] {
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    });
    const QString to = folder == QLatin1String("trash") ? trashAssignment() : f.out;
    const QString first = f.in + QStringLiteral("A.JPG");
    const QString jpg = f.in + QStringLiteral("IMG_1.JPG");
    const QString gone = f.in + QStringLiteral("IMG_1.CR3");
    const QString raw2 = f.in + QStringLiteral("IMG_2.CR3");
    const QString jpg2 = f.in + QStringLiteral("IMG_2.JPG");
    f.setJob({{first, QString()}, {jpg, to}, {jpg2, to}});
    f.job.setCompanions(1, {gone});
    f.job.setCompanions(2, {raw2});
    QVERIFY(writeBytes(raw2, contentFor(20)));
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_2.xmp"), contentFor(21)));

    const MoveCopyResult result = f.run(TransferMode::Move);
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.processed, 4);
    QCOMPARE(folderEntries(f.in), QStringList{"A.JPG"});
    if (to == f.out) {
        QCOMPARE(folderEntries(f.out),
                 (QStringList{"IMG_1.JPG", "IMG_2.CR3", "IMG_2.JPG", "IMG_2.xmp"}));
    } else {
        QCOMPARE(result.trashed, 4);
        QCOMPARE(folderEntries(dataHome + QStringLiteral("Trash/files")),
                 (QStringList{"IMG_1.JPG", "IMG_2.CR3", "IMG_2.JPG", "IMG_2.xmp"}));
    }
    QCOMPARE(entryTexts(f.job.entries()), (QStringList{first, gone}));
    QCOMPARE(f.job.assignment(1), to);
}

QTEST_GUILESS_MAIN(TestPairsAndSidecars)
#include "tst_PairsAndSidecars.moc"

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

// Registers TransferMode with the meta-type system so that groupTravels_data can use it as a
// column type.
Q_DECLARE_METATYPE(velkar::TransferMode)

namespace {

// The entries as "file+companion+companion" texts, for comparing in one go.
QStringList entryTexts(const QList<JobEntry>& entries) {
    // Each entry becomes its file followed by its companions, joined with +; an entry without
    // companions is just its file path.
    QStringList out;
    for (const JobEntry& e : entries)
        out << (QStringList{e.file} + e.companions).join(QLatin1Char('+'));
    return out;
}

// Builds the expected log bytes through the same appendLogLine the run uses, one line per pair in
// the given order, so the comparison does not depend on the log's format.
QByteArray logOf(const QList<std::pair<QString, QString>>& lines) {
    QByteArray out;
    for (const auto& [from, to] : lines)
        appendLogLine(out, from, to);
    return out;
}

// A probe that answers from a table of "path=ms" or "path=ms:identifier"
// texts (ms -1 for a file that does not tell its length), and
// MotionFacts{} for every other path, as for a file it could not read.
MotionProbe tableProbe(const QStringList& facts) {
    // Each text splits at = into the path and its facts, and the facts split at : into length and
    // identifier. /p/IMG_1.MOV=3000:X gives 3000 and X, while /p/IMG_1.MOV=2970 gives 2970 and an
    // empty identifier, because value(1) of a one-part list is empty.
    QHash<QString, MotionFacts> table;
    for (const QString& text : facts) {
        const QStringList pathAndFacts = text.split(QLatin1Char('='));
        const QStringList parts = pathAndFacts.value(1).split(QLatin1Char(':'));
        table.insert(pathAndFacts.first(), MotionFacts{parts.first().toLongLong(), parts.value(1)});
    }
    // The table is captured by value, so the probe stays usable after this function returns; an
    // unlisted path gets a default MotionFacts.
    return [table](const QString& path) { return table.value(path); };
}

// A probe that reads "ms" or "ms:identifier" from the file itself, as the
// gatherer's probe reads the file.
MotionFacts factsInFile(const QString& path) {
    // A file holding 3000:ID-1 gives 3000 and ID-1. A file holding just x is not a number, so its
    // length is -1, the value for a file that does not tell its length.
    const QList<QByteArray> parts = readBytes(path).split(':');
    bool ok = false;
    const qint64 ms = parts.first().toLongLong(&ok);
    return MotionFacts{ok ? ms : -1, QString::fromLatin1(parts.value(1))};
}

// The undo works on the fixture's job, status and program path, with SystemFileOps and a callback
// that ignores its text. The ops object lives on the stack for the whole run() call.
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
    void livePhotoPairing_data();
    void livePhotoPairing();
    void sidecarsAreNoPictures();
    void addedRawJoinsItsPicture_data();
    void addedRawJoinsItsPicture();
    void gatherPairs_data();
    void gatherPairs();
    void gatherReadsLoneMoviesForTheJob();
    void stopWhileReadingLivePhotoMovies_data();
    void stopWhileReadingLivePhotoMovies();
    void groupTravels_data();
    void groupTravels();
    void clashRenamesTheGroupAlike_data();
    void clashRenamesTheGroupAlike();
    void clashWithoutRenameLeavesTheGroup();
    void sidecarGoesOnce();
    void followerThatFailsIsKept_data();
    void followerThatFailsIsKept();
};

// The rows fix the pairing rules: same folder, same base name in any letter case, and exactly one
// picture and one RAW. The picture is the entry's file even when the RAW comes first. A PNG is not
// a picture that pairs, and two RAWs or two pictures of one name pair nothing.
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
    // A pair sits where its picture stood and the RAW leaves its own place: b.CR3 at position 1
    // disappears, and b.JPG+b.CR3 comes last, after z and m.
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

void TestPairsAndSidecars::livePhotoPairing_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("facts"); // what the probe reads
    QTest::addColumn<QStringList>("entries");
    const QString id = QStringLiteral("6F1C0B2E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");
    const QString other = QStringLiteral("0A1B2C3D-4E5F-4B5C-8D9E-6F1C0B2E3D4A");
    // A movie pairs only when the probe reports a length no greater than MaxLivePhotoMs. The bound
    // itself pairs and one more millisecond does not; a length of -1, or an unlisted and so unread
    // movie, never pairs.
    QTest::newRow("same name") << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
                               << QStringList{"/p/IMG_1.MOV=2970"}
                               << QStringList{"/p/IMG_1.HEIC+/p/IMG_1.MOV"};
    QTest::newRow("JPEG still, movie listed first")
        << QStringList{"/p/IMG_1.MOV", "/p/IMG_1.JPG"} << QStringList{"/p/IMG_1.MOV=3000"}
        << QStringList{"/p/IMG_1.JPG+/p/IMG_1.MOV"};
    QTest::newRow("letter case ignored")
        << QStringList{"/p/img_1.heic", "/p/IMG_1.mov"} << QStringList{"/p/IMG_1.mov=3000"}
        << QStringList{"/p/img_1.heic+/p/IMG_1.mov"};
    QTest::newRow("other folder") << QStringList{"/p/IMG_1.HEIC", "/q/IMG_1.MOV"}
                                  << QStringList{"/q/IMG_1.MOV=3000"}
                                  << QStringList{"/p/IMG_1.HEIC", "/q/IMG_1.MOV"};
    QTest::newRow("at the bound")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{QStringLiteral("/p/IMG_1.MOV=%1").arg(MaxLivePhotoMs)}
        << QStringList{"/p/IMG_1.HEIC+/p/IMG_1.MOV"};
    QTest::newRow("long movie")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{QStringLiteral("/p/IMG_1.MOV=%1").arg(MaxLivePhotoMs + 1)}
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"};
    QTest::newRow("length unknown")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"} << QStringList{"/p/IMG_1.MOV=-1"}
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"};
    QTest::newRow("movie unreadable")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"} << QStringList{}
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"};
    // When both the still and the movie carry an identifier, the two must be equal. When only one
    // of them has one, the length alone decides.
    QTest::newRow("content identifiers match")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{"/p/IMG_1.MOV=3000:" + id, "/p/IMG_1.HEIC=-1:" + id}
        << QStringList{"/p/IMG_1.HEIC+/p/IMG_1.MOV"};
    QTest::newRow("content identifiers differ")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{"/p/IMG_1.MOV=3000:" + id, "/p/IMG_1.HEIC=-1:" + other}
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MOV"};
    QTest::newRow("identifier in the movie only")
        << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.MOV"} << QStringList{"/p/IMG_1.MOV=3000:" + id}
        << QStringList{"/p/IMG_1.JPG+/p/IMG_1.MOV"};
    QTest::newRow("identifier in the still only")
        << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.MOV"}
        << QStringList{"/p/IMG_1.MOV=3000", "/p/IMG_1.JPG=-1:" + id}
        << QStringList{"/p/IMG_1.JPG+/p/IMG_1.MOV"};
    QTest::newRow("movie alone") << QStringList{"/p/IMG_1.MOV", "/p/IMG_2.HEIC"}
                                 << QStringList{"/p/IMG_1.MOV=3000"}
                                 << QStringList{"/p/IMG_1.MOV", "/p/IMG_2.HEIC"};
    // A still can take its RAW and its movie at once; here the RAW comes first among the
    // companions.
    QTest::newRow("still with RAW and movie")
        << QStringList{"/p/IMG_1.DNG", "/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{"/p/IMG_1.MOV=3000"}
        << QStringList{"/p/IMG_1.HEIC+/p/IMG_1.DNG+/p/IMG_1.MOV"};
    // Two stills of one name leave the movie no single still to join, so nothing pairs. An MP4
    // does not pair as a movie, and PXL_1.MP.jpg stays one entry even with a short length
    // reported.
    QTest::newRow("two stills of the name")
        << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.HEIC", "/p/IMG_1.MOV"}
        << QStringList{"/p/IMG_1.MOV=3000"}
        << QStringList{"/p/IMG_1.JPG", "/p/IMG_1.HEIC", "/p/IMG_1.MOV"};
    QTest::newRow("another video kind")
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MP4"} << QStringList{"/p/IMG_1.MP4=3000"}
        << QStringList{"/p/IMG_1.HEIC", "/p/IMG_1.MP4"};
    // A motion photo keeps its video inside the JPEG: one file, one entry.
    QTest::newRow("motion photo") << QStringList{"/p/PXL_1.MP.jpg", "/p/PXL_2.jpg"}
                                  << QStringList{"/p/PXL_1.MP.jpg=3000"}
                                  << QStringList{"/p/PXL_1.MP.jpg", "/p/PXL_2.jpg"};
}

void TestPairsAndSidecars::livePhotoPairing() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, facts);
    QFETCH(QStringList, entries);
    QCOMPARE(entryTexts(pairedEntries(files, true, tableProbe(facts))), entries);
    // Not read, not paired: the movie's length cannot be known.
    for (const JobEntry& e : pairedEntries(files, true)) {
        for (const QString& companion : e.companions)
            QVERIFY2(!isLivePhotoMovie(companion), qPrintable(companion));
    }
    // With pairing off, even a probe that would pair returns each file alone, in its given order.
    QCOMPARE(entryTexts(pairedEntries(files, false, tableProbe(facts))), files);
}

void TestPairsAndSidecars::addedRawJoinsItsPicture_data() {
    QTest::addColumn<QStringList>("job"); // "file+companion" texts
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("after");
    // The movies the gather read as short: "path" or "path=identifier";
    // and the identifiers it read of the job's stills, "path=identifier".
    QTest::addColumn<QStringList>("motionClips");
    QTest::addColumn<QStringList>("stillIds");
    // Each row names the job, the files added and the job expected afterwards. It also names the
    // short movies and the still identifiers the gather would have read, which default to none.
    const auto row = [](const char* name, const QStringList& job, const QStringList& added,
                        const QStringList& after, const QStringList& clips = {},
                        const QStringList& stills = {}) {
        QTest::newRow(name) << job << added << after << clips << stills;
    };
    // a.CR3 joins a.JPG, the only picture of its name, while c.JPG has no entry of its name and is
    // appended after b.JPG.
    row("joins its picture", {"/p/a.JPG", "/p/b.JPG"}, {"/p/a.CR3", "/p/c.JPG"},
        {"/p/a.JPG+/p/a.CR3", "/p/b.JPG", "/p/c.JPG"});
    // A picture that already has a RAW takes no second one, and two pictures of one name leave the
    // RAW nowhere to go; either way the RAW becomes an entry of its own.
    row("the picture has a RAW", {"/p/a.JPG+/p/a.NEF"}, {"/p/a.CR3"},
        {"/p/a.JPG+/p/a.NEF", "/p/a.CR3"});
    row("two pictures of the name", {"/p/a.JPG", "/p/a.HEIC"}, {"/p/a.CR3"},
        {"/p/a.JPG", "/p/a.HEIC", "/p/a.CR3"});
    // A file already in the job, whether as an entry or as a companion, adds nothing: neither a
    // new entry nor a second companion.
    row("the RAW is an entry already", {"/p/a.JPG", "/p/a.CR3"}, {"/p/a.CR3"},
        {"/p/a.JPG", "/p/a.CR3"});
    // With two RAWs of the name added, the picture takes neither of them.
    row("two RAWs added", {"/p/a.JPG"}, {"/p/a.CR3", "/p/a.DNG"},
        {"/p/a.JPG", "/p/a.CR3", "/p/a.DNG"});
    row("a companion added again", {"/p/a.JPG+/p/a.CR3"}, {"/p/a.CR3"}, {"/p/a.JPG+/p/a.CR3"});
    // A movie joins its still only when it is listed among the motion clips, the movies the gather
    // read as short. Without that listing, as in the too-long-or-unread row, it stays alone.
    row("movie joins its still", {"/p/a.HEIC", "/p/b.HEIC"}, {"/p/a.MOV"},
        {"/p/a.HEIC+/p/a.MOV", "/p/b.HEIC"}, {"/p/a.MOV"});
    // Companions build up in joining order: a movie goes after an existing RAW, and a RAW goes
    // after an existing movie.
    row("movie joins a still with its RAW", {"/p/a.JPG+/p/a.CR3"}, {"/p/a.MOV"},
        {"/p/a.JPG+/p/a.CR3+/p/a.MOV"}, {"/p/a.MOV"});
    row("RAW joins a still with its movie", {"/p/a.JPG+/p/a.MOV"}, {"/p/a.CR3"},
        {"/p/a.JPG+/p/a.MOV+/p/a.CR3"});
    row("RAW and movie added together", {"/p/a.HEIC"}, {"/p/a.DNG", "/p/a.MOV"},
        {"/p/a.HEIC+/p/a.DNG+/p/a.MOV"}, {"/p/a.MOV"});
    row("movie too long or unread", {"/p/a.HEIC"}, {"/p/a.MOV"}, {"/p/a.HEIC", "/p/a.MOV"});
    // A still that already has a movie takes no second one, even one whose name differs only in
    // letter case.
    row("the still has a movie", {"/p/a.HEIC+/p/a.MOV"}, {"/p/A.mov"},
        {"/p/a.HEIC+/p/a.MOV", "/p/A.mov"}, {"/p/A.mov"});
    // When identifiers were read for both the movie and the still, they must be equal for the
    // movie to join.
    row("identifiers match", {"/p/a.HEIC"}, {"/p/a.MOV"}, {"/p/a.HEIC+/p/a.MOV"}, {"/p/a.MOV=ID-1"},
        {"/p/a.HEIC=ID-1"});
    row("identifiers differ", {"/p/a.HEIC"}, {"/p/a.MOV"}, {"/p/a.HEIC", "/p/a.MOV"},
        {"/p/a.MOV=ID-1"}, {"/p/a.HEIC=ID-2"});
}

// The add mode: a RAW or a Live Photo's movie added later joins the picture
// already in the job.
void TestPairsAndSidecars::addedRawJoinsItsPicture() {
    QFETCH(QStringList, job);
    QFETCH(QStringList, added);
    QFETCH(QStringList, after);
    QFETCH(QStringList, motionClips);
    QFETCH(QStringList, stillIds);
    // Splits each text at its first =. A text with no = maps its path to an empty string, which is
    // how a short movie without an identifier is listed.
    const auto table = [](const QStringList& texts) {
        QHash<QString, QString> out;
        for (const QString& text : texts)
            out.insert(text.section(QLatin1Char('='), 0, 0), text.section(QLatin1Char('='), 1));
        return out;
    };
    JobModel model;
    QList<JobEntry> entries;
    for (const QString& text : job) {
        const QStringList parts = text.split(QLatin1Char('+'));
        // Each text becomes an entry whose file is the first part and whose companions are the
        // rest; the middle field is left empty.
        entries.append(JobEntry{parts.first(), QString(), parts.mid(1)});
    }
    model.setEntries(entries, -1);
    // The added files are first paired among themselves, then offered to the job's entries, and
    // only what is left is appended, without adding files the job already has.
    QList<JobEntry> adding = pairedEntries(added, true);
    joinRawsToJobEntries(model, adding, table(motionClips), table(stillIds));
    model.appendEntriesUnique(adding);
    QCOMPARE(entryTexts(model.entries()), after);
}

void TestPairsAndSidecars::sidecarsAreNoPictures() {
    // Sidecar names are recognised by their last extension in any letter case, including a
    // picture's full name with .XMP after it, and none of them is a picture kind. A longer
    // extension such as xmpx, or a bare xmp with no dot, is not a sidecar.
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
    // IMG_4.MOV holds 60000, read as 60000 ms, which is too long to pair, so it stays alone next
    // to IMG_4.HEIC. IMG_3.MOV holds 2900 and joins IMG_3.HEIC.
    QTest::newRow("paired") << true
                            << QStringList{"IMG_1.JPG+IMG_1.CR3", "IMG_2.JPG",
                                           "IMG_3.HEIC+IMG_3.MOV", "IMG_4.HEIC", "IMG_4.MOV"};
    QTest::newRow("setting off") << false << QStringList{"IMG_1.JPG",  "IMG_2.JPG",  "IMG_1.CR3",
                                                         "IMG_3.HEIC", "IMG_4.HEIC", "IMG_3.MOV",
                                                         "IMG_4.MOV"};
}

// A dropped folder gives the pair and the Live Photo as one entry each, and
// no sidecar at all; a long movie of a still's name stays a video of its own.
void TestPairsAndSidecars::gatherPairs() {
    QFETCH(bool, pair);
    QFETCH(QStringList, entries);
    QTemporaryDir tmp;
    const QString in = makeFolder(tmp.path(), QStringLiteral("in"));
    // These files hold x, which factsInFile reads as length -1; the sidecars among them never
    // become entries.
    for (const char* name : {"IMG_1.JPG", "IMG_1.CR3", "IMG_1.xmp", "IMG_1.JPG.xmp", "IMG_1.THM",
                             "IMG_2.JPG", "IMG_2.aae", "IMG_3.HEIC", "IMG_3.AAE", "IMG_4.HEIC"})
        QVERIFY(writeBytes(in + QString::fromLatin1(name), "x"));
    QVERIFY(writeBytes(in + QStringLiteral("IMG_3.MOV"), "2900"));
    QVERIFY(writeBytes(in + QStringLiteral("IMG_4.MOV"), "60000"));
    FileGatherer gatherer;
    gatherer.setPairRawWithJpeg(pair);
    // MOV counts as a picture extension here, so the movies are gathered alongside the stills.
    gatherer.setPictureExtensions({"JPG", "CR3", "HEIC", "MOV"});
    gatherer.setMotionProbe(factsInFile);
    const GatheredFiles found = gatherer.gather({in});
    QStringList texts = entryTexts(found.entries);
    // The gather's order is not asserted: the folder prefix is stripped and both lists are sorted
    // before comparing.
    texts.replaceInStrings(in, QString());
    texts.sort();
    entries.sort();
    QCOMPARE(texts, entries);
    // Seven files have a listed extension: IMG_1.JPG, IMG_1.CR3, IMG_2.JPG, the two HEIC and the
    // two MOV. All seven count as pictures, whether paired or not.
    QCOMPARE(found.pictures.size(), 7);
    // Not joining a job: no lone movie was read for it.
    QVERIFY(found.motionClips.isEmpty());
}

// Gathered to join a job, each movie left alone that has a still of its
// name in the job is read, and where it carries a content identifier, so is
// that still: the add mode decides on the window thread with what was read
// here.
void TestPairsAndSidecars::gatherReadsLoneMoviesForTheJob() {
    QTemporaryDir tmp;
    const QString in = makeFolder(tmp.path(), QStringLiteral("in"));
    const QString add = makeFolder(tmp.path(), QStringLiteral("add"));
    const QString a = in + QStringLiteral("a.HEIC");
    const QString b = in + QStringLiteral("b.JPG");
    const QString c = in + QStringLiteral("c.JPG");
    // Each still holds -1 and an identifier, so reading it yields that identifier and no length.
    QVERIFY(writeBytes(a, "-1:ID-1"));
    QVERIFY(writeBytes(b, "-1:ID-2"));
    QVERIFY(writeBytes(c, "-1:ID-3"));
    QVERIFY(writeBytes(in + QStringLiteral("a.MOV"), "3000:ID-1"));
    QVERIFY(writeBytes(in + QStringLiteral("b.MOV"), "3000"));
    QVERIFY(writeBytes(in + QStringLiteral("c.MOV"), "7000:ID-3")); // too long
    QVERIFY(writeBytes(in + QStringLiteral("d.MOV"), "3000")); // no still of its name in the job
    QVERIFY(writeBytes(add + QStringLiteral("x.JPG"), "x"));
    FileGatherer gatherer;
    gatherer.setPictureExtensions({"JPG", "HEIC", "MOV"});
    gatherer.setMotionProbe(factsInFile);
    // Naming the job's files makes the gather read each lone movie that has a still of its name
    // among them.
    gatherer.setJobFiles({a, b, c});
    const QStringList movies{in + QStringLiteral("a.MOV"), in + QStringLiteral("b.MOV"),
                             in + QStringLiteral("c.MOV"), in + QStringLiteral("d.MOV"),
                             add + QStringLiteral("x.JPG")};
    const GatheredFiles found = gatherer.gather(movies);
    // None of the five gathered files pairs with another: the stills are in the job, not in this
    // gather, so each file is an entry of its own.
    QCOMPARE(found.entries.size(), 5);
    // a.MOV is short with ID-1 and b.MOV is short with no identifier, so both are listed. c.MOV at
    // 7000 ms is too long, and d.MOV has no still in the job.
    const QHash<QString, QString> clips{{in + QStringLiteral("a.MOV"), QStringLiteral("ID-1")},
                                        {in + QStringLiteral("b.MOV"), QString()}};
    QCOMPARE(found.motionClips, clips);
    // Only a's still is read: b's movie has no identifier to compare.
    QCOMPARE(found.stillIds, (QHash<QString, QString>{{a, QStringLiteral("ID-1")}}));
}

void TestPairsAndSidecars::stopWhileReadingLivePhotoMovies_data() {
    QTest::addColumn<bool>("joiningJob");
    QTest::newRow("pairing a folder") << false;
    QTest::newRow("movies joining the job's stills") << true;
}

// A stop asked for while Live Photo movies are read ends the gather before
// the next movie, and nothing of it is kept.
void TestPairsAndSidecars::stopWhileReadingLivePhotoMovies() {
    QFETCH(bool, joiningJob);
    QTemporaryDir tmp;
    const QString in = makeFolder(tmp.path(), QStringLiteral("in"));
    QStringList stills;
    QStringList movies;
    for (int i = 1; i <= 5; ++i) {
        stills << in + QStringLiteral("IMG_%1.HEIC").arg(i);
        movies << in + QStringLiteral("IMG_%1.MOV").arg(i);
        QVERIFY(writeBytes(stills.constLast(), "-1"));
        QVERIFY(writeBytes(movies.constLast(), "3000"));
    }
    FileGatherer gatherer;
    gatherer.setPictureExtensions({"HEIC", "MOV"});
    int read = 0;
    // The probe counts its calls and asks for a stop on the very first one, so a second read would
    // show that the stop was not checked between movies.
    gatherer.setMotionProbe([&](const QString& path) {
        ++read;
        gatherer.requestStop();
        return factsInFile(path);
    });
    if (joiningJob)
        gatherer.setJobFiles(stills);
    // When joining the job, the movies themselves are gathered against the stills; otherwise the
    // folder is gathered and paired on its own.
    const GatheredFiles found = gatherer.gather(joiningJob ? movies : QStringList{in});
    QCOMPARE(read, 1);
    QVERIFY(found.stopped);
    // A stopped gather returns no entries and no read clips, not a partial list.
    QVERIFY(found.entries.isEmpty());
    QVERIFY(found.motionClips.isEmpty());
}

void TestPairsAndSidecars::groupTravels_data() {
    QTest::addColumn<TransferMode>("mode");
    QTest::addColumn<QString>("sidecar");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("companion");
    // There are four sidecar forms: the base name, the picture's full name and the RAW's full
    // name, each with a sidecar extension, and a lower-case base name, which still follows
    // IMG_1.JPG.
    for (const char* sidecar : {"IMG_1.xmp", "IMG_1.JPG.xmp", "IMG_1.CR3.pp3", "img_1.THM"}) {
        QTest::addRow("move with %s", sidecar)
            << TransferMode::Move << QString(sidecar) << "IMG_1.JPG"
            << "IMG_1.CR3";
        QTest::addRow("copy with %s", sidecar)
            << TransferMode::Copy << QString(sidecar) << "IMG_1.JPG"
            << "IMG_1.CR3";
    }
    // A Live Photo: the still, its movie, and the edit Photos keeps beside.
    QTest::newRow("move Live Photo") << TransferMode::Move << "IMG_1.AAE"
                                     << "IMG_1.HEIC"
                                     << "IMG_1.MOV";
    QTest::newRow("copy Live Photo") << TransferMode::Copy << "IMG_1.AAE"
                                     << "IMG_1.HEIC"
                                     << "IMG_1.MOV";
}

// The picture, its RAW (or a Live Photo's movie) and its sidecar go to the
// folder together, each with
// its log line, and an undo brings all of them back, paired again.
void TestPairsAndSidecars::groupTravels() {
    QFETCH(TransferMode, mode);
    QFETCH(QString, sidecar);
    QFETCH(QString, picture);
    QFETCH(QString, companion);
    MoveCopyFixture f;
    const QString jpg = f.in + picture;
    const QString raw = f.in + companion;
    const QString side = f.in + sidecar;
    const QString other = f.in + QStringLiteral("IMG_2.JPG");
    // IMG_10.xmp begins with IMG_1 but names no file of the job, so it must stay behind.
    const QString stranger = f.in + QStringLiteral("IMG_10.xmp"); // names no file of the job
    f.setJob({{jpg, f.out}, {other, f.out}});
    f.job.setCompanions(0, {raw});
    QVERIFY(writeBytes(raw, contentFor(10)));
    QVERIFY(writeBytes(side, contentFor(11)));
    QVERIFY(writeBytes(stranger, contentFor(12)));

    const MoveCopyResult result = f.run(mode);
    // Four files are processed: the picture, its companion, its sidecar and IMG_2.JPG. The
    // stranger is neither counted nor taken.
    QCOMPARE(result.processed, 4);
    QCOMPARE(result.failed, 0);
    // Every entry leaves the job once its files are taken.
    QCOMPARE(f.job.fileCount(), 0);
    QCOMPARE(readBytes(f.out + picture), contentFor(0));
    QCOMPARE(readBytes(f.out + companion), contentFor(10));
    QCOMPARE(readBytes(f.out + sidecar), contentFor(11));
    QVERIFY(!entryExists(f.out + QStringLiteral("IMG_10.xmp")));
    const bool move = mode == TransferMode::Move;
    // A move removes the sources and a copy keeps them.
    for (const QString& source : {jpg, raw, side})
        QCOMPARE(entryExists(source), !move);
    // The files are visited from the last entry to the first.
    QCOMPARE(readBytes(f.log(move ? movedLogName() : copiedLogName())),
             logOf({{other, f.out + QStringLiteral("IMG_2.JPG")},
                    {jpg, f.out + picture},
                    {raw, f.out + companion},
                    {side, f.out + sidecar}}));

    // The undo reads those four lines and empties the destination folder after a copy as well as
    // after a move.
    const UndoResult undone = undoLastRun(f);
    QCOMPARE(undone.processed, 4);
    QCOMPARE(undone.failed, 0);
    for (const QString& source : {jpg, raw, side})
        QVERIFY2(entryExists(source), qPrintable(source));
    QCOMPARE(folderEntries(f.out), QStringList());
    // The entries come back with the pair re-formed and the sidecar not made an entry, and file
    // 0's assignment is restored to the destination.
    QCOMPARE(entryTexts(f.job.entries()), (QStringList{jpg + QLatin1Char('+') + raw, other}));
    QCOMPARE(f.job.assignment(0), f.out);
}

void TestPairsAndSidecars::clashRenamesTheGroupAlike_data() {
    QTest::addColumn<QStringList>("taken"); // names already in the destination
    QTest::addColumn<QString>("letter");
    // The group takes one suffix letter after the base name, the first letter free for every
    // member. With IMG_1.JPG and IMG_1A.CR3 taken, A fails for the RAW, so all four files get B.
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
    // A clash resolved by renaming counts as neither a clash nor a failure.
    QCOMPARE(result.clashes + result.failed, 0);
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.JPG").arg(letter)), contentFor(0));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.CR3").arg(letter)), contentFor(10));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.JPG.xmp").arg(letter)), contentFor(11));
    QCOMPARE(readBytes(f.out + QStringLiteral("IMG_1%1.xmp").arg(letter)), contentFor(12));
    for (const QString& name : taken)
        QCOMPARE(readBytes(f.out + name), QByteArray("theirs"));
    // The move empties the source folder: all four files went, sidecars included.
    QCOMPARE(folderEntries(f.in), QStringList());

    // Undone, each file is at its old name again, the pair in the job.
    QCOMPARE(undoLastRun(f).processed, 4);
    // The entry regains its companion, while the sidecars come back as files only.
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
    // Only the RAW's name is taken in the destination, yet the picture and the sidecar stay too.
    QVERIFY(writeBytes(f.out + QStringLiteral("IMG_1.CR3"), "theirs"));

    const MoveCopyResult result = f.run(TransferMode::Move);
    QCOMPARE(result.processed, 0);
    // Each of the three files counts as a clash, and none is processed.
    QCOMPARE(result.clashes, 3);
    QCOMPARE(folderEntries(f.in).size(), 3);
    QCOMPARE(folderEntries(f.out), QStringList{"IMG_1.CR3"});
    // Each EXISTS line pairs a source with the destination folder, not with a file path inside it.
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
    // The run visits entries from last to first, so the RAW bound for other is taken first and
    // IMG_1.xmp goes with it, leaving the JPEG alone in out.
    f.setJob({{jpg, f.out}, {raw, other}});
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_1.xmp"), contentFor(11)));
    const MoveCopyResult result = f.run(TransferMode::Move);
    // Three files are processed: the two pictures and the single sidecar, moved once.
    QCOMPARE(result.processed, 3);
    QCOMPARE(result.failed, 0);
    QCOMPARE(folderEntries(other), (QStringList{"IMG_1.CR3", "IMG_1.xmp"}));
    QCOMPARE(folderEntries(f.out), QStringList{"IMG_1.JPG"});
}

void TestPairsAndSidecars::followerThatFailsIsKept_data() {
    QTest::addColumn<QString>("folder");    // "out" or "trash"
    QTest::addColumn<QString>("companion"); // the extension of the companions
    QTest::newRow("move") << "out"
                          << ".CR3";
    QTest::newRow("trash") << "trash"
                           << ".CR3";
    QTest::newRow("Live Photo to the trash") << "trash"
                                             << ".MOV";
}

// A companion that vanished before the run: the picture goes, the failure
// is counted, nothing is deleted, and the companion's entry stays in the
// job with the assignment, in the picture's place. A trash assignment
// sends the whole group to the trash.
void TestPairsAndSidecars::followerThatFailsIsKept() {
    QFETCH(QString, folder);
    QFETCH(QString, companion);
    MoveCopyFixture f;
    const QString dataHome = makeFolder(f.tmp.path(), QStringLiteral("data"));
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Trash goes under XDG_DATA_HOME. Here that is the data folder without its trailing separator,
    // so trashed files can be listed in dataHome/Trash/files. The guard restores or unsets the old
    // value when the function ends.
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
    const QString gone = f.in + QStringLiteral("IMG_1") + companion;
    const QString raw2 = f.in + QStringLiteral("IMG_2") + companion;
    const QString jpg2 = f.in + QStringLiteral("IMG_2.JPG");
    // A.JPG has no assignment and must stay. IMG_1 and IMG_2 go to the same place, but IMG_1's
    // companion is never written.
    f.setJob({{first, QString()}, {jpg, to}, {jpg2, to}});
    f.job.setCompanions(1, {gone});
    f.job.setCompanions(2, {raw2});
    QVERIFY(writeBytes(raw2, contentFor(20)));
    QVERIFY(writeBytes(f.in + QStringLiteral("IMG_2.xmp"), contentFor(21)));

    const MoveCopyResult result = f.run(TransferMode::Move);
    // The missing companion is the one failure. The four processed files are IMG_1.JPG and IMG_2's
    // picture, companion and sidecar.
    QCOMPARE(result.failed, 1);
    QCOMPARE(result.processed, 4);
    QCOMPARE(folderEntries(f.in), QStringList{"A.JPG"});
    QStringList arrived{"IMG_1.JPG", QStringLiteral("IMG_2") + companion, "IMG_2.JPG", "IMG_2.xmp"};
    arrived.sort();
    // Sent to the folder, the four files arrive under their own names. Sent to the trash, all four
    // count as trashed and land in the trash's files folder.
    if (to == f.out) {
        QCOMPARE(folderEntries(f.out), arrived);
    } else {
        QCOMPARE(result.trashed, 4);
        QCOMPARE(folderEntries(dataHome + QStringLiteral("Trash/files")), arrived);
    }
    // The failed companion stays as an entry in IMG_1.JPG's place, index 1, and keeps the group's
    // assignment.
    QCOMPARE(entryTexts(f.job.entries()), (QStringList{first, gone}));
    QCOMPARE(f.job.assignment(1), to);
}

QTEST_GUILESS_MAIN(TestPairsAndSidecars)
#include "tst_PairsAndSidecars.moc"

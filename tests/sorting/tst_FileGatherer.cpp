// Gathering pictures from dropped paths, without a window: a folder's name
// order, the picture kinds and their restriction, the recursion option,
// duplicates and names in another letter case, names that are not text,
// destination files, a lone data file, the texts for the message
// panel, and a stop midway.

#include "sorting/FileGatherer.h"
#include "support/FatVolume.h"
#include "support/FileFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace velkar;

namespace {

// A throwaway folder for one test, in which files and folders are made by relative names such as
// "P/S/c.jpeg". Every path it hands out passes through toNativeSeparators, so the paths match the
// gatherer's output separator for separator. QTemporaryDir removes the whole tree when the Tree
// goes out of scope.
class Tree {
public:
    // If the temporary folder cannot be made, the failure is recorded against the running test.
    // The macro only returns from this constructor, so the test body still runs afterwards.
    Tree() { QVERIFY(m_dir.isValid()); }

    // A native path in the tree for a relative name ("P/S/c.jpeg").
    QString path(const QString& name) const {
        // filePath joins the folder and the name with '/' before the conversion. For example,
        // "P/S/c.jpeg" becomes the temporary folder's path followed by /P/S/c.jpeg.
        return QDir::toNativeSeparators(m_dir.filePath(name));
    }
    QStringList paths(const QStringList& names) const {
        QStringList result;
        for (const QString& name : names)
            result << path(name);
        return result;
    }
    // Returns the made file's path, so that a test can make a file and drop it in one expression,
    // as kindsOfDroppedFiles does.
    QString file(const QString& name) const {
        const QString p = path(name);
        test::makeFile(p, "x");
        return p;
    }
    QString root() const { return QDir::toNativeSeparators(m_dir.path()); }
    // mkpath makes every missing parent as well. The returned path has no trailing separator.
    QString folder(const QString& name) const {
        const QString p = path(name);
        QDir().mkpath(p);
        return p;
    }

    // P: a.jpg, b.BMP, S/c.jpeg, S/d.jpg, S/T/e.Bmp; one picture per kind
    // and folder, so that the order does not hang on the directory order.
    // Beside them what no search may take: a text file, a hidden picture
    // and a folder named like a picture.
    QString pictures() const {
        // The last two names are decoys: notes.txt is not a picture kind, and .hidden.jpg has a
        // picture extension but is hidden.
        for (const char* name : {"P/a.jpg", "P/b.BMP", "P/S/c.jpeg", "P/S/d.jpg", "P/S/T/e.Bmp",
                                 "P/notes.txt", "P/.hidden.jpg"})
            file(QLatin1String(name));
        // A folder whose name ends in a picture extension. The gatherer must not take it, although
        // its name alone would match.
        folder(QStringLiteral("P/folder.jpg"));
        // The folder to drop. Its subfolders S and S/T are what the recursive option reaches.
        return path(QStringLiteral("P"));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// Each slot drives a FileGatherer directly and checks the GatheredFiles it returns. Some slots
// also check the texts it reports and the destination files it hands to the handler, in the order
// they are met.
class TestFileGatherer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderOrder_data();
    void folderOrder();
    void nameOrder_data();
    void nameOrder();
    void duplicates_data();
    void duplicates();
    void namesInAnotherCase_data();
    void namesInAnotherCase();
    void namesThatAreNotTextAreLeftOut_data();
    void namesThatAreNotTextAreLeftOut();
    void kindsOfDroppedFiles();
    void pictureKinds_data();
    void pictureKinds();
    void destinationFileInDroppedFolder_data();
    void destinationFileInDroppedFolder();
    void destinationFilesInTheirOrder();
    void destinationFileCountsForLaterPaths();
    void loneDataFile_data();
    void loneDataFile();
    void folderTexts_data();
    void folderTexts();
    void stopMidway_data();
    void stopMidway();
    void optionsAfterDestinationFile_data();
    void optionsAfterDestinationFile();
};

// The recursive row traces the walk: P's own a.jpg and b.BMP come first, then S's c.jpeg and
// d.jpg, then T's e.Bmp. The decoys that pictures() makes appear in neither row.
void TestFileGatherer::folderOrder_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("recursive: a folder's own pictures, then its subfolders'")
        << true << QStringList{"P/a.jpg", "P/b.BMP", "P/S/c.jpeg", "P/S/d.jpg", "P/S/T/e.Bmp"};
    QTest::newRow("flat: the folder itself") << false << QStringList{"P/a.jpg", "P/b.BMP"};
}

void TestFileGatherer::folderOrder() {
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    Tree tree;
    FileGatherer gatherer;
    gatherer.setRecursive(recursive);
    // The tree holds no .kvx or .kvp file, so the destinationFiles and dataFile results must stay
    // empty.
    const GatheredFiles found = gatherer.gather({tree.pictures()});
    QCOMPARE(found.pictures, tree.paths(expected));
    QVERIFY(found.destinationFiles.isEmpty());
    QVERIFY(found.dataFile.isEmpty());
}

// Row one traces number-aware, case-blind order: IMG_1 < IMG_0002 < img_3 < img_0004 < IMG_10 <
// IMG_20. Leading zeros do not count, and the extension is not part of the key. Row three puts Day
// 2 before Day 10, and puts P's own pictures before any subfolder.
void TestFileGatherer::nameOrder_data() {
    QTest::addColumn<QStringList>("made"); // in this order, scrambled
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numbers as numbers, letter case ignored, kinds mixed")
        << QStringList{"IMG_10.JPG", "img_3.png",  "IMG_0002.HEIC",
                       "IMG_1.jpg",  "IMG_20.CR2", "img_0004.jpeg"}
        << QStringList{"IMG_1.jpg",     "IMG_0002.HEIC", "img_3.png",
                       "img_0004.jpeg", "IMG_10.JPG",    "IMG_20.CR2"};
    QTest::newRow("a camera's numbering across kinds")
        << QStringList{"IMG_0003.PNG", "IMG_0001.HEIC", "IMG_0002.JPG"}
        << QStringList{"IMG_0001.HEIC", "IMG_0002.JPG", "IMG_0003.PNG"};
    QTest::newRow("subfolders in name order, each after its parent's pictures")
        << QStringList{"Day 10/b.jpg",      "z.jpg",       "Day 2/a.jpg",
                       "Day 2/Extra/c.jpg", "Day 2/d.jpg", "a.jpg"}
        << QStringList{"a.jpg",       "z.jpg", "Day 2/a.jpg", "Day 2/d.jpg", "Day 2/Extra/c.jpg",
                       "Day 10/b.jpg"};
}

void TestFileGatherer::nameOrder() {
    QFETCH(QStringList, made);
    QFETCH(QStringList, expected);
    Tree tree;
    // Files are made in the scrambled order, so the directory's own order cannot produce the
    // expected list by chance.
    for (const QString& name : made)
        tree.file("P/" + name);
    QStringList inFolder;
    for (const QString& name : expected)
        inFolder << "P/" + name;
    FileGatherer gatherer;
    gatherer.setRecursive(true);
    QCOMPARE(gatherer.gather({tree.path("P")}).pictures, tree.paths(inFolder));
}

// The rows show the duplicate rule. A dropped picture is always appended, even when it was already
// gathered. A dropped folder adds only pictures not yet gathered. So {P, P/a.jpg} gives a.jpg,
// b.BMP, a.jpg, while {P/a.jpg, P} gives only a.jpg and b.BMP.
void TestFileGatherer::duplicates_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("folder, then its own picture: twice")
        << QStringList{"P", "P/a.jpg"} << QStringList{"P/a.jpg", "P/b.BMP", "P/a.jpg"};
    QTest::newRow("picture, then its folder: once")
        << QStringList{"P/a.jpg", "P"} << QStringList{"P/a.jpg", "P/b.BMP"};
    QTest::newRow("the same folder twice: once")
        << QStringList{"P", "P"} << QStringList{"P/a.jpg", "P/b.BMP"};
    QTest::newRow("the same picture twice: twice")
        << QStringList{"P/b.BMP", "P/b.BMP"} << QStringList{"P/b.BMP", "P/b.BMP"};
}

// setRecursive is never called here, and the expected lists lack P/S's pictures. So a new gatherer
// searches only the dropped folder itself.
void TestFileGatherer::duplicates() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    Tree tree;
    tree.pictures();
    FileGatherer gatherer;
    QCOMPARE(gatherer.gather(tree.paths(dropped)).pictures, tree.paths(expected));
}

// Three settings: "disk" is the plain temporary folder, which keeps letter case. "folding double"
// is that same folder with a probe claiming that it folds case. "fat" is a real FAT volume, and
// its row is skipped when the volume cannot be mounted.
void TestFileGatherer::namesInAnotherCase_data() {
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QStringList>("dropped"); // below the folder; "" is the folder itself
    QTest::newRow("keeps case: both files") << "disk" << QStringList{""};
    QTest::newRow("keeps case: a dropped picture, then its folder")
        << "disk" << QStringList{"A.JPG", ""};
    QTest::newRow("folds case (double): one file") << "folding double" << QStringList{""};
    QTest::newRow("folds case (double): a dropped picture, then its folder")
        << "folding double" << QStringList{"A.JPG", ""};
    QTest::newRow("FAT volume: one file") << "fat" << QStringList{""};
}

void TestFileGatherer::namesInAnotherCase() {
    // a.jpg and A.JPG are two files in a Linux folder and are both gathered;
    // where the file system folds case they are one, gathered once.
    QFETCH(QString, fileSystem);
    QFETCH(QStringList, dropped);
    Tree tree;
    // The volume object exists in every row, but it is mounted only for the FAT row.
    test::FatVolume volume;
    // The trailing separator lets the names below be appended directly, and lets "" stand for
    // dropping the folder itself.
    QString folder = tree.folder("C") + QDir::separator();
    FileGatherer gatherer;
    if (fileSystem == QStringLiteral("fat")) {
        QString why;
        // The skip carries the reason that mount gave, for example when the process may not mount
        // a volume.
        if (!volume.mount(why))
            QSKIP(qPrintable(why));
        folder = volume.path();
    } else if (fileSystem == QStringLiteral("folding double")) {
        // The disk keeps case and holds two files; the double tells the
        // gather that the folder folds, as a FAT card's would.
        gatherer.setCaseFoldingProbe([&](const QString& f) { return f == folder; });
    }
    // On a folding file system these two names reach one file, so the folder lists a single entry.
    // On the disk they stay two files, in both the plain row and the double row.
    test::makeFile(folder + QStringLiteral("a.jpg"), "lower");
    test::makeFile(folder + QStringLiteral("A.JPG"), "upper");
    const bool folds = fileSystem != QStringLiteral("disk");
    QStringList paths;
    for (const QString& name : dropped)
        paths << folder + name;
    const GatheredFiles found = gatherer.gather(paths);
    // Only the spelling of the one gathered name is left open, so the check compares it without
    // case. foldingFolders must hold exactly the folder string used above.
    if (folds) {
        QCOMPARE(found.pictures.size(), 1);
        QCOMPARE(
            found.pictures.at(0).compare(folder + QStringLiteral("a.jpg"), Qt::CaseInsensitive), 0);
        QCOMPARE(found.foldingFolders, QSet<QString>{folder});
    } else {
        // A set, because a.jpg and A.JPG are equal when case is ignored, so their order is not
        // fixed. The size check then catches a duplicate that the set would hide.
        QCOMPARE(test::toSet(found.pictures), (QSet<QString>{folder + QStringLiteral("a.jpg"),
                                                             folder + QStringLiteral("A.JPG")}));
        QCOMPARE(found.pictures.size(), 2);
        QVERIFY(found.foldingFolders.isEmpty());
    }
    // The gather gives one entry per gathered picture.
    QCOMPARE(found.entries.size(), found.pictures.size());
}

// The third row drops the same folder twice. The second drop adds no pictures, and the left-out
// count must stay at 2 rather than doubling.
void TestFileGatherer::namesThatAreNotTextAreLeftOut_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<int>("drops"); // how often the folder is dropped
    QTest::newRow("one folder") << false << 1;
    QTest::newRow("a tree") << true << 1;
    QTest::newRow("a tree dropped twice: each name counted once") << true << 2;
}

void TestFileGatherer::namesThatAreNotTextAreLeftOut() {
    // A Latin-1 name from an old camera ("lat1\xe9.JPG") is not UTF-8: no
    // path spelled as text reaches it, so the gather leaves it out and says
    // how many it left out.
    QFETCH(bool, recursive);
    QFETCH(int, drops);
    Tree tree;
    tree.file("P/ok.jpg");
    tree.file("P/S/deep.jpg");
    // The byte names cannot be held in a QString, so these files are made and unlinked through raw
    // byte paths. Declared after tree, its destructor runs first, so the names are gone before the
    // temporary folder is removed.
    struct RawFiles {
        QList<QByteArray> paths;
        ~RawFiles() {
            for (const QByteArray& path : std::as_const(paths))
                ::unlink(path.constData());
        }
    } raw;
    // One name sits in P and one in P/S. A flat search meets only the first, which gives 1; a
    // recursive search meets both, which gives 2.
    for (const char* name : {"/P/lat1\xe9.JPG", "/P/S/\xe9t\xe9.bmp"}) {
        raw.paths << QFile::encodeName(tree.root()) + name;
        // O_EXCL makes the open fail if the name already exists, so the file is new to this test.
        const int fd = ::open(raw.paths.constLast().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    FileGatherer gatherer;
    gatherer.setRecursive(recursive);
    // This QStringList constructor repeats the folder path drops times.
    const GatheredFiles found = gatherer.gather(QStringList(drops, tree.path("P")));
    QCOMPARE(found.pictures,
             recursive ? tree.paths({"P/ok.jpg", "P/S/deep.jpg"}) : tree.paths({"P/ok.jpg"}));
    QCOMPARE(found.undecodableNames, recursive ? 2 : 1);
}

// Dropped files are taken one at a time, in drop order. mp4 and gif count as pictures; noext and
// mp3 are left out. job.kvx is passed over because other names were dropped with it.
void TestFileGatherer::kindsOfDroppedFiles() {
    Tree tree;
    const QStringList dropped{tree.file("x.mp4"),   tree.file("y.JPEG"), tree.file("z.bmp"),
                              tree.file("job.kvx"), tree.file("w.Jpg"),  tree.file("noext"),
                              tree.file("v.gif"),   tree.file("u.mp3")};
    FileGatherer gatherer;
    const GatheredFiles found = gatherer.gather(dropped);
    QCOMPARE(found.pictures, tree.paths({"x.mp4", "y.JPEG", "z.bmp", "w.Jpg", "v.gif"}));
    // A data file dropped with other names is passed over.
    QVERIFY(found.dataFile.isEmpty());
    QVERIFY(found.destinationFiles.isEmpty());
}

// One file of each picture extension.
static QStringList onePictureOfEachExtension() {
    return {"a.jpg",  "b.BMP",  "c.png",   "d.Gif",  "e.webp", "f.TIF",  "g.tiff", "h.heic",
            "i.HEIF", "j.avif", "k.CR2",   "l.cr3",  "m.nef",  "n.NRW",  "o.arw",  "p.DNG",
            "q.raf",  "r.orf",  "s.RW2",   "t.pef",  "u.srw",  "va.mp4", "vb.MOV", "vc.m4v",
            "vd.3gp", "ve.MTS", "vf.m2ts", "vg.avi", "vh.MKV", "vi.webm"};
}

// A null setting leaves the gatherer's default, which takes every kind. The other rows go through
// pictureExtensionsFromList. Case, spaces, dots and "*." are ignored; "video" stands for all nine
// video extensions; and a list naming no known kind falls back to every kind instead of none.
void TestFileGatherer::pictureKinds_data() {
    QTest::addColumn<QString>("setting"); // null: every kind
    QTest::addColumn<QStringList>("expected");
    const QStringList every = onePictureOfEachExtension();
    QTest::newRow("every kind") << QString() << every;
    QTest::newRow("the old set") << "JPG,JPEG,BMP" << QStringList{"a.jpg", "b.BMP"};
    QTest::newRow("letter case, dots and spaces ignored")
        << " dng ,*.Png" << QStringList{"c.png", "p.DNG"};
    QTest::newRow("videos by their name, beside an extension")
        << "JPG,video" << QStringList{"a.jpg",  "va.mp4",  "vb.MOV", "vc.m4v", "vd.3gp",
                                      "ve.MTS", "vf.m2ts", "vg.avi", "vh.MKV", "vi.webm"};
    QTest::newRow("one video kind") << "mkv" << QStringList{"vh.MKV"};
    QTest::newRow("a list of unknown kinds gathers every kind") << "txt,mp3" << every;
}

void TestFileGatherer::pictureKinds() {
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    Tree tree;
    // Made and dropped in reverse, so that neither the directory order nor
    // the drop order is the name order by chance; beside the pictures what
    // is never gathered.
    QStringList names{"x.txt", "y.mp3", "z.xmp", "h.heic.txt", "w.srt"};
    // Prepending in list order leaves names in reverse name order: vi.webm first and a.jpg last.
    // The decoys stay at the end.
    for (const QString& name : onePictureOfEachExtension())
        names.prepend(name);
    QStringList dropped;
    for (const QString& name : qAsConst(names))
        dropped << tree.file("P/" + name);
    FileGatherer gatherer;
    if (!setting.isNull())
        gatherer.setPictureExtensions(pictureExtensionsFromList(setting));
    QStringList inFolder;
    for (const QString& name : expected)
        inFolder << "P/" + name;
    // A folder gives them in name order; dropped one by one they keep the
    // order they were dropped in.
    QCOMPARE(gatherer.gather({tree.path("P")}).pictures, tree.paths(inFolder));
    // The drop order was reverse name order, so the expected list is reversed too. Decoys are
    // absent from both lists.
    std::reverse(inFolder.begin(), inFolder.end());
    QCOMPARE(gatherer.gather(dropped).pictures, tree.paths(inFolder));
}

void TestFileGatherer::destinationFileInDroppedFolder_data() {
    QTest::addColumn<bool>("recursive");
    QTest::newRow("recursive") << true;
    QTest::newRow("flat") << false;
}

// A .kvp file is a destination file whatever its letter case. It goes to the handler when it is
// met, and it also ends up in destinationFiles. Both flat and recursive searches leave Sub's file
// alone.
void TestFileGatherer::destinationFileInDroppedFolder() {
    QFETCH(bool, recursive);
    Tree tree;
    tree.file("Q/q.jpg");
    const QString own = tree.file("Q/three.KVP");
    // Only the folder itself is looked at, also in a recursive search.
    tree.file("Q/Sub/four.kvp");
    FileGatherer gatherer;
    gatherer.setRecursive(recursive);
    QStringList handled;
    gatherer.setDestinationFileHandler([&](const QString& path) { handled << path; });
    const GatheredFiles found = gatherer.gather({tree.path("Q")});
    QCOMPARE(found.destinationFiles, QStringList{own});
    QCOMPARE(handled, QStringList{own});
    QCOMPARE(found.pictures, QStringList{tree.path("Q/q.jpg")});
}

// Destination files keep the order they were met in, whether dropped directly or found in a
// dropped folder. No .kvp file counts as a picture.
void TestFileGatherer::destinationFilesInTheirOrder() {
    Tree tree;
    const QString two = tree.file("two.KVP");
    const QString one = tree.file("one.kvp");
    const QString inFolder = tree.file("R/r.kvp");
    // Of two in one folder, only the first the folder lists is taken.
    tree.file("D/x.kvp");
    tree.file("D/y.kvp");
    FileGatherer gatherer;
    const GatheredFiles found = gatherer.gather({two, tree.path("R"), one, tree.path("D")});
    QCOMPARE(found.destinationFiles.size(), 4);
    QCOMPARE(found.destinationFiles.mid(0, 3), (QStringList{two, inFolder, one}));
    // Which of D's two files is taken depends on the directory listing, so either one is accepted.
    QVERIFY(tree.paths({"D/x.kvp", "D/y.kvp"}).contains(found.destinationFiles.at(3)));
    QVERIFY(found.pictures.isEmpty());
}

void TestFileGatherer::destinationFileCountsForLaterPaths() {
    // The handler loads a destination file as soon as it is met; one that
    // switches the recursive search on counts for the folders dropped after
    // it and not for those before.
    Tree tree;
    tree.file("A/a.jpg");
    tree.file("A/Sub/a2.jpg");
    const QString kvp = tree.file("switch.kvp");
    tree.file("B/b.jpg");
    tree.file("B/Sub/b2.jpg");
    FileGatherer gatherer;
    QStringList events;
    // The report callback and the handler write into one list, so the order of searching and
    // loading can be checked against each other.
    gatherer.setTextReport([&](const QString& text) { events << text; });
    gatherer.setDestinationFileHandler([&](const QString& path) {
        events << QStringLiteral("load ") + path;
        // The option changes in the middle of the gather. Folder A was already searched flat, so
        // A/Sub/a2.jpg is missing from the result, while B/Sub/b2.jpg is found.
        gatherer.setRecursive(true);
    });
    const GatheredFiles found = gatherer.gather({tree.path("A"), kvp, tree.path("B")});
    QCOMPARE(found.pictures, tree.paths({"A/a.jpg", "B/b.jpg", "B/Sub/b2.jpg"}));
    // A folder's search text is its native path followed by the searching suffix.
    const qsizetype searchedA = events.indexOf(tree.path("A") + QStringLiteral(" ﾌｫﾙﾀﾞ検索中"));
    const qsizetype loaded = events.indexOf(QStringLiteral("load ") + kvp);
    const qsizetype searchedB = events.indexOf(tree.path("B") + QStringLiteral(" ﾌｫﾙﾀﾞ検索中"));
    QVERIFY(searchedA >= 0);
    QVERIFY(searchedA < loaded);
    QVERIFY(loaded < searchedB);
}

// A data file opens only when it is the single dropped path and its extension matches without
// case. A second name in either order, or a longer extension, stops it.
void TestFileGatherer::loneDataFile_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("opened");
    QTest::newRow("alone") << QStringList{"job.kvx"} << true;
    QTest::newRow("alone, upper-case extension") << QStringList{"JOB.KVX"} << true;
    QTest::newRow("with a picture") << QStringList{"job.kvx", "a.jpg"} << false;
    QTest::newRow("after a picture") << QStringList{"a.jpg", "job.kvx"} << false;
    QTest::newRow("another extension") << QStringList{"job.kvx.bak"} << false;
}

void TestFileGatherer::loneDataFile() {
    QFETCH(QStringList, dropped);
    QFETCH(bool, opened);
    Tree tree;
    for (const QString& name : std::as_const(dropped))
        tree.file(name);
    FileGatherer gatherer;
    QStringList texts;
    gatherer.setTextReport([&](const QString& text) { texts << text; });
    const QStringList paths = tree.paths(dropped);
    const GatheredFiles found = gatherer.gather(paths);
    // The static check gives the same answer as a full gather in every row, so a caller can decide
    // before gathering.
    QCOMPARE(FileGatherer::loneDataFile(paths), found.dataFile);
    if (opened) {
        QCOMPARE(found.dataFile, paths.constFirst());
        // Nothing is searched: no text, no picture.
        QVERIFY(texts.isEmpty());
        QVERIFY(found.pictures.isEmpty());
    } else {
        QVERIFY(found.dataFile.isEmpty());
        // When no data file opens, the building text is reported exactly once. With only files
        // dropped, no folder text follows it.
        QCOMPARE(texts, QStringList{QStringLiteral("ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中")});
        QCOMPARE(found.pictures.size(), dropped.count(QStringLiteral("a.jpg")));
    }
}

// In the recursive row, the walk makes one pass per extension from allPictureExtensions. Each pass
// reports P, P/S and P/S/T with a "*.ext" pattern, after the one plain text for P. A name that
// does not exist still gets the folder text; dropping files alone reports only the building text.
void TestFileGatherer::folderTexts_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected"); // '@' stands for the tree's folder
    const QString building = QStringLiteral("ﾌｧｲﾙﾘｽﾄｱｯﾌﾟ中");
    const QString searching = QStringLiteral(" ﾌｫﾙﾀﾞ検索中");
    QStringList deep{building, "@/P" + searching};
    for (const QString& ext : allPictureExtensions())
        for (const char* folder : {"P/", "P/S/", "P/S/T/"})
            deep << QStringLiteral("@/") + QLatin1String(folder) + "*." + ext + searching;
    QTest::newRow("recursive: each folder of each pass") << true << QStringList{"P"} << deep;
    QTest::newRow("flat: the dropped folder only")
        << false << QStringList{"P"} << QStringList{building, "@/P" + searching};
    QTest::newRow("a name that is gone counts as a folder")
        << false << QStringList{"gone"} << QStringList{building, "@/gone" + searching};
    QTest::newRow("files only") << true << QStringList{"P/a.jpg"} << QStringList{building};
}

void TestFileGatherer::folderTexts() {
    QFETCH(bool, recursive);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    Tree tree;
    // A chain of folders, so that the walk has one order.
    tree.file("P/a.jpg");
    tree.file("P/S/d.jpg");
    tree.file("P/S/T/e.Bmp");
    FileGatherer gatherer;
    gatherer.setRecursive(recursive);
    QStringList texts;
    gatherer.setTextReport([&](const QString& text) { texts << text; });
    gatherer.gather(tree.paths(dropped));
    // replace changes text in place before the separators are converted, so expected holds full
    // native paths.
    for (QString& text : expected)
        text = QDir::toNativeSeparators(text.replace(QLatin1Char('@'), tree.root()));
    QCOMPARE(texts, expected);
}

void TestFileGatherer::stopMidway_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("stopAt"); // the text on which the stop is asked for
    QTest::newRow("flat, within the folder") << false << "P ﾌｫﾙﾀﾞ検索中";
    QTest::newRow("recursive, within the walk") << true << "P/S/*.JPG ﾌｫﾙﾀﾞ検索中";
    QTest::newRow("before the next dropped path") << true << "P/S/T/*.BMP ﾌｫﾙﾀﾞ検索中";
}

void TestFileGatherer::stopMidway() {
    QFETCH(bool, recursive);
    QFETCH(QString, stopAt);
    Tree tree;
    tree.file("P/a.jpg");
    tree.file("P/S/d.jpg");
    tree.file("P/S/T/e.Bmp");
    const QString later = tree.file("later.jpg");
    const QString kvp = tree.file("later.kvp");
    FileGatherer gatherer;
    gatherer.setRecursive(recursive);
    stopAt = QDir::toNativeSeparators(tree.root() + QLatin1Char('/') + stopAt);
    QStringList texts;
    // The stop is asked for from inside the report callback. Since the stop text must be the last
    // one reported, the gather checks the stop before its next report.
    gatherer.setTextReport([&](const QString& text) {
        texts << text;
        if (text == stopAt)
            gatherer.requestStop();
    });
    int handled = 0;
    gatherer.setDestinationFileHandler([&](const QString&) { ++handled; });
    // later.jpg and later.kvp come after the folder. Neither may be gathered, and the handler must
    // never be called.
    const GatheredFiles found = gatherer.gather({tree.path("P"), later, kvp});
    QVERIFY(texts.contains(stopAt));
    // Nothing of a stopped gather is kept, and nothing after the stop is met.
    QVERIFY(found.stopped);
    QVERIFY(found.pictures.isEmpty());
    QVERIFY(found.destinationFiles.isEmpty());
    QCOMPARE(handled, 0);
    QCOMPARE(texts.constLast(), stopAt);
}

// The rows cover three cases. With RecursiveSearch=1 the option turns on. An [Advanced] section
// that lacks the key reads as off. With no [Advanced] section at all, the value already in force
// is kept.
void TestFileGatherer::optionsAfterDestinationFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("recursiveBefore");
    QTest::addColumn<bool>("recursiveAfter");
    QTest::newRow("switched on") << QByteArray("[Advanced]\r\nRecursiveSearch=1\r\n") << false
                                 << true;
    QTest::newRow("an [Advanced] section without the key switches it off")
        << QByteArray("[Advanced]\r\nAddFile=1\r\n") << true << false;
    QTest::newRow("no [Advanced] section keeps it")
        << QByteArray("[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n") << true << true;
}

void TestFileGatherer::optionsAfterDestinationFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, recursiveBefore);
    QFETCH(bool, recursiveAfter);
    Tree tree;
    const QString kvp = tree.path("d.kvp");
    test::makeFile(kvp, content);
    Options inForce;
    inForce.recursiveSearch = recursiveBefore;
    // The function reads the file at kvp and returns the options in force, changed by what the
    // file says.
    QCOMPARE(velkar::optionsAfterDestinationFile(kvp, inForce).recursiveSearch, recursiveAfter);
}

// Runs the tests under a QCoreApplication, without a window.
QTEST_GUILESS_MAIN(TestFileGatherer)
#include "tst_FileGatherer.moc"

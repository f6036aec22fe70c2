/*
 * Exercises the file and folder helpers: attribute matching and querying, path splitting, the
 * case-insensitive PathList, folder searches (one level, with an entry callback, recursive, with
 * shared listings, subfolders), file length, backup naming and renaming, and whole-file writing
 * and reading with IOError on failure. Each test slot gets a fresh temporary folder: init creates
 * it, at() builds paths inside it, and cleanup restores permissions and deletes it. Fixtures are
 * built with plain files, chmod, FIFOs and symbolic links. Where the system's enumeration order
 * decides the result order, results are compared as sets, with sizes checked separately.
 */
#include "util/Errors.h"
#include "util/FileDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;

namespace {

// Aborts the whole run with qFatal if the open fails or the write is short, so no test runs on a
// half-built fixture. The default empty content makes a zero-length file.
void makeFile(const QString& path, const QByteArray& content = QByteArray()) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

// mkpath also creates missing parents, so "P/S1/T" makes P and S1 too.
void makeDir(const QString& path) {
    if (!QDir().mkpath(path))
        qFatal("cannot make fixture folder %s", qPrintable(path));
}

// An unreadable or absent file yields the marker text instead of an error, so a QCOMPARE against
// expected content reports it as a mismatch.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Makes results comparable without depending on enumeration order. Duplicates collapse, so tests
// that need a count also check size().
QSet<QString> toSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

} // namespace

class TestFileDir : public QObject {
    Q_OBJECT

private:
    // Held by pointer so cleanup can destroy it, which deletes the folder, at a chosen point after
    // permissions are restored.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_root; // with a trailing separator

    // Plain concatenation onto m_root, so forms like "dir/." or "dir/" reach the code under test
    // unchanged.
    QString at(const QString& rel) const { return m_root + rel; }

private slots:
    // Qt Test runs this before every test function and every data row, so each starts with an
    // empty folder.
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_root = m_tmp->path() + QLatin1Char('/');
    }
    void cleanup() {
        // Restore write permission so the temporary folder can be removed.
        QDirIterator it(m_tmp->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        // The iterator includes hidden entries and descends into subfolders. chmod's result is not
        // checked, so an entry it cannot change, such as a dangling link, does not stop the
        // cleanup.
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
        // Destroying the QTemporaryDir removes the folder and everything in it.
        m_tmp.reset();
    }

    // The rows show that a zero wanted mask matches nothing, even with every attribute bit set,
    // and that a file whose only attribute is hidden fails under 0x19 while hidden together with
    // archive passes.
    void attrMatch_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<uint>("attr");
        QTest::addColumn<bool>("match");
        QTest::newRow("0x19 plain") << 0x19 << 0x00u << true;
        QTest::newRow("0x19 archive") << 0x19 << 0x20u << true;
        QTest::newRow("0x19 read-only") << 0x19 << 0x01u << true;
        QTest::newRow("0x19 hidden+archive") << 0x19 << 0x22u << true;
        QTest::newRow("0x19 hidden") << 0x19 << 0x02u << false;
        QTest::newRow("0x19 directory") << 0x19 << 0x30u << false;
        QTest::newRow("0x19 volume") << 0x19 << 0x08u << false;
        QTest::newRow("0x19 other bit") << 0x19 << 0x80u << false;
        QTest::newRow("0x10 other bit") << 0x10 << 0x80u << false;
        QTest::newRow("0 plain") << 0x00 << 0x00u << false;
        QTest::newRow("0 everything") << 0x00 << 0xFFFFFFFFu << false;
        QTest::newRow("hidden") << 0x02 << 0x02u << true;
        QTest::newRow("system") << 0x04 << 0x04u << true;
        QTest::newRow("all bits, hidden dir") << 0xFF << 0x12u << false;
        QTest::newRow("high wanted bits ignored") << 0xE0 << 0x00u << false;
    }
    // wanted is narrowed to quint8; every row's value fits in eight bits.
    void attrMatch() {
        QFETCH(int, wanted);
        QFETCH(uint, attr);
        QFETCH(bool, match);
        QCOMPARE(attributesMatch(quint8(wanted), attr), match);
    }

    // Read-only comes from mode 0444 and hidden from a leading dot. A trailing slash, "." or ".."
    // still resolves to the folder itself.
    void fileAttributes() {
        makeFile(at("plain.jpg"));
        makeFile(at("ro.jpg"));
        QVERIFY(::chmod(QFile::encodeName(at("ro.jpg")).constData(), 0444) == 0);
        makeFile(at(".hidden.jpg"));
        makeDir(at("dir"));
        makeDir(at(".hdir"));
        QVERIFY(::mkfifo(QFile::encodeName(at("pipe.jpg")).constData(), 0644) == 0);

        bool ok = false;
        // The optional ok flag is set true when the entry could be examined.
        QCOMPARE(fileAttributes(at("plain.jpg"), &ok), 0u);
        QVERIFY(ok);
        QCOMPARE(fileAttributes(at("ro.jpg")), quint32(ReadOnlyAttribute));
        QCOMPARE(fileAttributes(at(".hidden.jpg")), quint32(HiddenAttribute));
        QCOMPARE(fileAttributes(at("dir")), quint32(DirectoryAttribute));
        QCOMPARE(fileAttributes(at("dir/")), quint32(DirectoryAttribute));
        QCOMPARE(fileAttributes(at(".hdir")), quint32(DirectoryAttribute | HiddenAttribute));
        QCOMPARE(fileAttributes(at("dir/.")), quint32(DirectoryAttribute));
        QCOMPARE(fileAttributes(at("dir/..")), quint32(DirectoryAttribute));
        // A special file is no plain file: a search never opens a pipe.
        QCOMPARE(fileAttributes(at("pipe.jpg")), quint32(SystemAttribute));
        // For a missing path only the flag is checked; the returned value is not.
        fileAttributes(at("missing"), &ok);
        QVERIFY(!ok);
    }

    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::newRow("mask") << "/p/q/*.JPG"
                              << "/p/q/"
                              << "*.JPG";
        QTest::newRow("folder") << "/p/q/"
                                << "/p/q/"
                                << "";
        QTest::newRow("bare") << "x.JPG"
                              << ""
                              << "x.JPG";
        QTest::newRow("root") << "/x"
                              << "/"
                              << "x";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QCOMPARE(directoryPart(path), dir);
        QCOMPARE(fileNamePart(path), name);
    }

    // containsNoCase and appendUnique compare ignoring letter case, and appendUnique returns true
    // only when it added. append adds without checking, so "/p/x" ends up twice. items() keeps
    // insertion order and each path's own spelling.
    void pathList() {
        PathList list(QStringList{"/p/A.JPG", "/p/x"});
        QVERIFY(list.containsNoCase("/P/a.jpg"));
        QVERIFY(!list.appendUnique("/P/a.jpg"));
        QVERIFY(list.appendUnique("/p/b.jpg"));
        QVERIFY(!list.appendUnique("/p/B.JPG"));
        // Letter case beyond ASCII folds too.
        QVERIFY(list.appendUnique("/p/Ärger.jpg"));
        QVERIFY(!list.appendUnique("/p/ärger.JPG"));
        list.append("/p/x");
        QCOMPARE(list.items(),
                 (QStringList{"/p/A.JPG", "/p/x", "/p/b.jpg", "/p/Ärger.jpg", "/p/x"}));
    }

    void pathListAgreesWithPairwiseCheck() {
        // Enough entries to make the index grow several times; every path
        // in another letter case is then refused, every new one taken.
        PathList list;
        for (int i = 0; i < 2000; ++i)
            QVERIFY(list.appendUnique(QStringLiteral("/Photos/Trip/IMG_%1.JPG").arg(i)));
        for (int i = 0; i < 2000; ++i) {
            QVERIFY(!list.appendUnique(QStringLiteral("/photos/trip/img_%1.jpg").arg(i)));
            QVERIFY(list.containsNoCase(QStringLiteral("/PHOTOS/TRIP/IMG_%1.JPG").arg(i)));
        }
        // IMG_2000 was never added, because the loop stops at 1999.
        QVERIFY(!list.containsNoCase("/Photos/Trip/IMG_2000.JPG"));
        QCOMPARE(list.size(), 2000);

        // Letters outside the basic plane fold as QString::compare folds them.
        const QString upper = QString::fromUcs4(U"/p/\U00010400.jpg");
        const QString lower = QString::fromUcs4(U"/p/\U00010428.JPG");
        // Confirms the premise: Qt itself treats these two supplementary-plane letters as the same
        // letter in different case.
        QCOMPARE(upper.compare(lower, Qt::CaseInsensitive), 0);
        PathList wide(QStringList{upper});
        QVERIFY(!wide.appendUnique(lower));
        // U+10401 is a different letter, so it is accepted.
        QVERIFY(wide.appendUnique(QString::fromUcs4(U"/p/\U00010401.jpg")));
    }

    // With mask *.JPG and 0x19, the collected names are a.jpg, B.JPG, r.JpG and link.JPG. Matching
    // ignores case, read-only files and a link to a file are taken, while the hidden file, the
    // folder, the pipe, the dangling link and the link to a folder are not.
    void findFiles() {
        makeDir(at("P"));
        makeFile(at("P/a.jpg"));
        makeFile(at("P/B.JPG"));
        makeFile(at("P/c.txt"));
        makeFile(at("P/x.jpeg"));
        makeFile(at("P/.h.JPG"));
        makeFile(at("P/r.JpG"));
        QVERIFY(::chmod(QFile::encodeName(at("P/r.JpG")).constData(), 0444) == 0);
        makeDir(at("P/dir.JPG")); // a directory that matches the mask
        QVERIFY(::mkfifo(QFile::encodeName(at("P/pipe.JPG")).constData(), 0644) == 0);
        QVERIFY(QFile::link(at("P/a.jpg"), at("P/link.JPG")));
        QVERIFY(QFile::link(at("P/missing"), at("P/dangling.JPG")));
        QVERIFY(QFile::link(at("P"), at("P/dirlink.JPG")));

        PathList list(QStringList{"first"});
        // findFiles appends; the entry already in the list stays first.
        findFiles(at("P/*.JPG"), 0x19, list);
        QCOMPARE(list.at(0), QStringLiteral("first"));
        // Spelled as the directory spells the names, behind the mask's folder.
        QCOMPARE(toSet(list.items().mid(1)),
                 (QSet<QString>{at("P/a.jpg"), at("P/B.JPG"), at("P/r.JpG"), at("P/link.JPG")}));
        // One earlier entry plus four found gives 5.
        QCOMPARE(list.size(), 5);

        // The same search again appends nothing.
        findFiles(at("P/*.JPG"), 0x19, list);
        QCOMPARE(list.size(), 5);

        // A list that already holds a path in another letter case gets no copy.
        PathList upper(QStringList{at("P/A.JPG")});
        // a.jpg is refused as a case duplicate of A.JPG, and B.JPG, r.JpG and link.JPG are added:
        // 1 + 3 = 4.
        findFiles(at("P/*.jpg"), 0x19, upper);
        QCOMPARE(upper.size(), 4);
        QVERIFY(!upper.items().contains(at("P/a.jpg")));

        // Only the hidden file with the hidden bit wanted.
        PathList hidden;
        findFiles(at("P/*.jpg"), WantHidden, hidden);
        QCOMPARE(hidden.items(), QStringList{at("P/.h.JPG")});

        // Only the read-only one with the read-only bit wanted.
        PathList readOnly;
        findFiles(at("P/*.jpg"), WantReadOnly, readOnly);
        QCOMPARE(readOnly.items(), QStringList{at("P/r.JpG")});

        // "?" takes exactly one character.
        PathList one;
        // x.jpeg fails the suffix, while .h.JPG and link.JPG have more than one character before
        // it.
        findFiles(at("P/?.jpg"), 0x19, one);
        QCOMPARE(toSet(one.items()), (QSet<QString>{at("P/a.jpg"), at("P/B.JPG"), at("P/r.JpG")}));
    }

    // The callback receives the bare name of every enumerated entry, "." and ".." included,
    // whether or not the attributes let it into the list.
    void findFilesExCallback() {
        makeDir(at("P/sub"));
        makeFile(at("P/a.JPG"));
        makeFile(at("P/b.txt"));
        makeFile(at("P/.hidden"));

        QStringList seen;
        PathList list;
        // With 0x19 only a.JPG and b.txt are collected; sub, the dot entries and .hidden are
        // reported but skipped.
        findFilesReportingEntries(at("P/*"), 0x19, list, [&](const QString& name) { seen.append(name); });
        // Every entry, collected or not, by its bare name.
        QCOMPARE(toSet(seen), (QSet<QString>{".", "..", "sub", "a.JPG", "b.txt", ".hidden"}));
        QCOMPARE(seen.size(), 6);
        QCOMPARE(toSet(list.items()), (QSet<QString>{at("P/a.JPG"), at("P/b.txt")}));

        // With a pattern, the entries of the enumeration are those that match.
        seen.clear();
        PathList jpg;
        findFilesReportingEntries(at("P/*.jpg"), 0x19, jpg, [&](const QString& name) { seen.append(name); });
        QCOMPARE(seen, QStringList{"a.JPG"});

        // "*.*" takes every name, as the masks have always meant.
        seen.clear();
        PathList all;
        // A zero wanted mask collects nothing, as in attrMatch, yet all six entries are still
        // reported.
        findFilesReportingEntries(at("P/*.*"), 0, all, [&](const QString& name) { seen.append(name); });
        QCOMPARE(seen.size(), 6);
        QVERIFY(all.isEmpty());
    }

    // A missing folder is not an error: no callback calls, no exception, and the lists keep their
    // contents.
    void searchesOfMissingFolders() {
        int calls = 0;
        PathList list(QStringList{"keep"});
        findFilesReportingEntries(at("nowhere/*.JPG"), 0x19, list, [&](const QString&) { ++calls; });
        findFilesRecursive(at("nowhere/*.JPG"), 0x19, list, EntryCallback());
        QStringList subs{"keep"};
        findSubFolders(at("nowhere/*.*"), subs);
        QCOMPARE(calls, 0);
        QCOMPARE(list.items(), QStringList{"keep"});
        QCOMPARE(subs, QStringList{"keep"});
        // A file named as the folder: nothing either.
        makeFile(at("file"));
        // A path through a regular file behaves like a missing folder.
        findFiles(at("file/*"), 0x19, list);
        QCOMPARE(list.size(), 1);
    }

    void findFilesDeepPreOrder() {
        // P: p1, S1 (s1, T (t)), S2 (s2). Enumeration order is the system's,
        // so S1 and S2 may come either way; within each, the walk must be
        // depth first, in pre-order, files of a folder before its subfolders.
        makeDir(at("P/S1/T"));
        makeDir(at("P/S2"));
        makeFile(at("P/p1.JPG"));
        makeFile(at("P/S1/s1.jpg"));
        makeFile(at("P/S1/T/t.JPG"));
        makeFile(at("P/S2/s2.JPG"));
        makeFile(at("P/S2/other.txt"));

        QStringList masks;
        PathList list;
        // The callback receives each folder's mask just before that folder is searched.
        findFilesRecursive(at("P/*.JPG"), 0x19, list, [&](const QString& m) { masks.append(m); });

        const QStringList orderA{at("P/*.JPG"), at("P/S1/*.JPG"), at("P/S1/T/*.JPG"),
                                 at("P/S2/*.JPG")};
        const QStringList orderB{at("P/*.JPG"), at("P/S2/*.JPG"), at("P/S1/*.JPG"),
                                 at("P/S1/T/*.JPG")};
        // QVERIFY2 prints the actual order when neither allowed order matches.
        QVERIFY2(masks == orderA || masks == orderB, qPrintable(masks.join(", ")));
        const QStringList filesA{at("P/p1.JPG"), at("P/S1/s1.jpg"), at("P/S1/T/t.JPG"),
                                 at("P/S2/s2.JPG")};
        const QStringList filesB{at("P/p1.JPG"), at("P/S2/s2.JPG"), at("P/S1/s1.jpg"),
                                 at("P/S1/T/t.JPG")};
        // Files follow the same folder order as the mask reports.
        QCOMPARE(list.items(), masks == orderA ? filesA : filesB);

        // Again on the same list: nothing new. A null callback is allowed.
        findFilesRecursive(at("P/*.JPG"), 0x19, list, EntryCallback());
        // Every path found a second time is refused by the list.
        QCOMPARE(list.size(), 4);
    }

    void findFilesDeepSkipsHiddenAndLinks() {
        makeDir(at("P/.hid"));
        makeDir(at("P/S"));
        makeFile(at("P/.hid/x.JPG"));
        makeFile(at("P/S/.h.JPG"));
        makeFile(at("P/S/v.JPG"));
        // A link back up the tree would be an endless walk if followed.
        QVERIFY(QFile::link(at("P"), at("P/S/loop")));
        QVERIFY(QFile::link(at("P/S"), at("P/S/loop.JPG")));

        QStringList masks;
        PathList list;
        // The hidden folder and both links are not entered. loop.JPG is a link to a folder, so it
        // is not collected either.
        findFilesRecursive(at("P/*.JPG"), 0x19, list, [&](const QString& m) { masks.append(m); });
        QCOMPARE(list.items(), QStringList{at("P/S/v.JPG")});
        QCOMPARE(masks, (QStringList{at("P/*.JPG"), at("P/S/*.JPG")}));

        // A hidden file in a visible folder is found when hidden files are wanted;
        // the hidden folder still is not entered.
        PathList hidden;
        // WantHidden admits .h.JPG inside S, but the hidden folder .hid is still not descended.
        findFilesRecursive(at("P/*.JPG"), WantHidden, hidden, EntryCallback());
        QCOMPARE(hidden.items(), QStringList{at("P/S/.h.JPG")});
    }

    void findFilesDeepThroughListings() {
        // Several patterns over one tree through kept listings find exactly
        // what separate walks find, in the same order, with the same folder
        // reports: links, hidden entries and a link to a file included.
        makeDir(at("P/S1/T"));
        makeDir(at("P/S2"));
        makeDir(at("P/.hid"));
        makeFile(at("P/a.JPG"));
        makeFile(at("P/b.jpeg"));
        makeFile(at("P/S1/c.BMP"));
        makeFile(at("P/S1/T/d.JPG"));
        makeFile(at("P/S1/T/e.JPEG"));
        makeFile(at("P/S2/f.bmp"));
        makeFile(at("P/.hid/g.JPG"));
        QVERIFY(QFile::link(at("P/a.JPG"), at("P/S2/link.JPG")));
        QVERIFY(QFile::link(at("P"), at("P/S2/loop")));
        const QStringList patterns{QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"),
                                   QStringLiteral("*.BMP")};

        QStringList plainMasks;
        PathList plain;
        for (const QString& p : patterns)
            findFilesRecursive(at("P/") + p, 0x19, plain,
                          [&](const QString& m) { plainMasks.append(m); });

        QStringList keptMasks;
        PathList kept;
        // One DirectoryListings object is shared by all three calls, so the later patterns search
        // the same tree through it.
        DirectoryListings listings;
        for (const QString& p : patterns)
            findFilesRecursive(
                at("P/") + p, 0x19, kept, [&](const QString& m) { keptMasks.append(m); }, listings);

        // *.JPG finds a.JPG, S1/T/d.JPG and the link S2/link.JPG; *.JPEG finds b.jpeg and e.JPEG;
        // *.BMP finds c.BMP and f.bmp: 3 + 2 + 2 = 7. .hid/g.JPG and the loop link are not
        // reached.
        QCOMPARE(plain.size(), 7);
        QCOMPARE(kept.items(), plain.items());
        QCOMPARE(keptMasks, plainMasks);
    }

    // Only real, visible folders are listed, each with a trailing separator; a read-only folder
    // counts. The name part of the mask plays no role: "*.JPG" still yields S1, S2 and ro.
    void findSubFolders() {
        makeDir(at("P/S1"));
        makeDir(at("P/S2"));
        makeDir(at("P/.hid"));
        makeDir(at("P/ro"));
        makeFile(at("P/file"));
        QVERIFY(QFile::link(at("P/S1"), at("P/link")));
        QVERIFY(::chmod(QFile::encodeName(at("P/ro")).constData(), 0555) == 0);

        QStringList list{"first"};
        // The file, the hidden folder and the link to S1 are left out.
        findSubFolders(at("P/*.JPG"), list);
        QCOMPARE(list.at(0), QStringLiteral("first"));
        QCOMPARE(toSet(list.mid(1)), (QSet<QString>{at("P/S1/"), at("P/S2/"), at("P/ro/")}));
        QCOMPARE(list.size(), 4);
        // No duplicate check here.
        findSubFolders(at("P/"), list);
        // The second call adds the same three folders again: 4 + 3 = 7.
        QCOMPARE(list.size(), 7);
    }

    // Empty, folder and missing entries all give 0 without an error.
    void fileLength() {
        makeFile(at("five"), "12345");
        makeFile(at("empty"));
        makeDir(at("dir"));
        QCOMPARE(fileLength(at("five")), 5);
        QCOMPARE(fileLength(at("empty")), 0);
        QCOMPARE(fileLength(at("dir")), 0);
        QCOMPARE(fileLength(at("missing")), 0);
    }

    void fileLengthUnreadable() {
        // Root ignores mode bits, so the unreadable case cannot be built under it.
        if (::geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        makeFile(at("secret"), "abc");
        QVERIFY(::chmod(QFile::encodeName(at("secret")).constData(), 0) == 0);
        QVERIFY_THROWS_EXCEPTION(IOError, fileLength(at("secret")));
        QByteArray out("unchanged");
        // A failed read must leave the output buffer exactly as it was.
        QVERIFY_THROWS_EXCEPTION(IOError, readWholeFile(at("secret"), out));
        QCOMPARE(out, QByteArray("unchanged"));
    }

    // The last dot of the name part is replaced, or ".bak" is appended when the name has no dot. A
    // dot in a folder name does not count, so "/d.1/list" gives "/d.1/list.bak".
    void bakName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bak");
        QTest::newRow("extension") << "/d/numbers.KVM"
                                   << "/d/numbers.bak";
        QTest::newRow("dot in folder") << "/d.1/list"
                                       << "/d.1/list.bak";
        QTest::newRow("last dot") << "/d/a.b.KVM"
                                  << "/d/a.b.bak";
        QTest::newRow("bare") << "list"
                              << "list.bak";
    }
    void bakName() {
        QFETCH(QString, path);
        QFETCH(QString, bak);
        QCOMPARE(backupName(path), bak);
    }

    // An existing backup is overwritten by the renamed file.
    void renameToBak() {
        makeFile(at("x.KVM"), "new");
        makeFile(at("x.bak"), "old backup");
        renameToBackup(at("x.KVM"));
        QVERIFY(!QFile::exists(at("x.KVM")));
        QCOMPARE(contentOf(at("x.bak")), QByteArray("new"));

        // Nothing to move: the existing backup is kept, not deleted.
        renameToBackup(at("x.KVM"));
        QCOMPARE(contentOf(at("x.bak")), QByteArray("new"));

        // A file that is its own backup name stays.
        renameToBackup(at("x.bak"));
        QCOMPARE(contentOf(at("x.bak")), QByteArray("new"));
    }

    // Before writing, the previous content is moved to the .bak name, so each write shifts one
    // generation back.
    void writeWholeFile() {
        makeFile(at("x.KVM"), "previous");
        makeFile(at("x.bak"), "older");
        writeWholeFile(at("x.KVM"), QByteArray("0,1,2"));
        QCOMPARE(contentOf(at("x.KVM")), QByteArray("0,1,2"));
        QCOMPARE(contentOf(at("x.bak")), QByteArray("previous"));

        // Every byte as given, zero bytes included, no line end added.
        const QByteArray binary("a\0b\r\n\xff", 6);
        writeWholeFile(at("x.KVM"), binary);
        QCOMPARE(contentOf(at("x.KVM")), binary);
        QCOMPARE(contentOf(at("x.bak")), QByteArray("0,1,2"));

        writeWholeFile(at("x.KVM"), QByteArray());
        QCOMPARE(contentOf(at("x.KVM")), QByteArray());
        QCOMPARE(contentOf(at("x.bak")), binary);

        // A new file makes no backup; no temporary file is left behind.
        writeWholeFile(at("new.KVM"), "n");
        QCOMPARE(contentOf(at("new.KVM")), QByteArray("n"));
        QVERIFY(!QFile::exists(at("new.bak")));
        // Only x.KVM, x.bak and new.KVM exist. Hidden is included so that a dot-named temporary
        // file would also be counted.
        QCOMPARE(QDir(m_root).entryList(QDir::Files | QDir::Hidden).size(), 3);

        // Writing a ".bak" file itself replaces it whole.
        writeWholeFile(at("x.bak"), "replaced");
        // The old content of x.bak is not kept under another name.
        QCOMPARE(contentOf(at("x.bak")), QByteArray("replaced"));
    }

    void writeWholeFileErrors() {
        try {
            writeWholeFile(at("nowhere/x.KVM"), "t");
            QFAIL("no error for a missing folder");
        } catch (const IOError& e) {
            // The error carries the path it was asked for and a non-empty system message.
            QCOMPARE(e.path(), at("nowhere/x.KVM"));
            QVERIFY(!e.systemMessage().isEmpty());
        }
        // A folder in the way is neither moved nor replaced.
        makeDir(at("d.KVM"));
        // The target is a folder, so the write fails and the folder is neither moved to d.bak nor
        // replaced.
        QVERIFY_THROWS_EXCEPTION(IOError, writeWholeFile(at("d.KVM"), "t"));
        QVERIFY(QFileInfo(at("d.KVM")).isDir());
        QVERIFY(!QFile::exists(at("d.bak")));
    }

    void readWholeFile() {
        makeFile(at("empty"));
        QByteArray out("x");
        // Reading replaces the buffer's previous content rather than appending, so "x" becomes
        // empty.
        readWholeFile(at("empty"), out);
        QCOMPARE(out, QByteArray());

        const QByteArray binary("1\0\0002\r\n", 6);
        makeFile(at("bin"), binary);
        readWholeFile(at("bin"), out);
        QCOMPARE(out.size(), 6);
        QCOMPARE(out, binary);

        // A read-only file can be read.
        QVERIFY(::chmod(QFile::encodeName(at("bin")).constData(), 0444) == 0);
        out.clear();
        readWholeFile(at("bin"), out);
        QCOMPARE(out, binary);
    }

    void readWholeFileErrors() {
        makeDir(at("dir"));
        QByteArray out("unchanged");
        try {
            readWholeFile(at("missing"), out);
            QFAIL("no error for a missing file");
        } catch (const IOError& e) {
            QCOMPARE(e.path(), at("missing"));
            QVERIFY(!e.systemMessage().isEmpty());
        }
        // A failed read leaves out untouched.
        QCOMPARE(out, QByteArray("unchanged"));
        // A folder cannot be read as a file and raises IOError.
        QVERIFY_THROWS_EXCEPTION(IOError, readWholeFile(at("dir"), out));
        QCOMPARE(out, QByteArray("unchanged"));
    }
};

// Creates a QCoreApplication-based main. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestFileDir)
#include "tst_FileDir.moc"

#include "support/FileFixtures.h"
#include "util/CaseFolding.h"
#include "util/FolderSearch.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

class TestFolderSearch : public QObject {
    Q_OBJECT

private:
    TempTree m_tree;

private slots:
    void init() { QVERIFY(m_tree.make()); }
    void cleanup() { m_tree.drop(); }

    void findsMatchingFiles() {
        makeDir(m_tree.at("P"));
        makeFile(m_tree.at("P/a.jpg"));
        makeFile(m_tree.at("P/B.JPG"));
        makeFile(m_tree.at("P/c.txt"));
        makeFile(m_tree.at("P/x.jpeg"));
        makeFile(m_tree.at("P/.h.JPG"));
        makeFile(m_tree.at("P/r.JpG"));
        QVERIFY(::chmod(QFile::encodeName(m_tree.at("P/r.JpG")).constData(), 0444) == 0);
        makeDir(m_tree.at("P/dir.JPG")); // a directory that matches the mask
        QVERIFY(::mkfifo(QFile::encodeName(m_tree.at("P/pipe.JPG")).constData(), 0644) == 0);
        QVERIFY(QFile::link(m_tree.at("P/a.jpg"), m_tree.at("P/link.JPG")));
        QVERIFY(QFile::link(m_tree.at("P/missing"), m_tree.at("P/dangling.JPG")));
        QVERIFY(QFile::link(m_tree.at("P"), m_tree.at("P/dirlink.JPG")));

        PathList list(QStringList{"first"});
        findFiles(m_tree.at("P/*.JPG"), 0x19, list);
        QCOMPARE(list.at(0), QStringLiteral("first"));
        // Spelled as the directory spells the names, behind the mask's folder.
        QCOMPARE(toSet(list.items().mid(1)),
                 (QSet<QString>{m_tree.at("P/a.jpg"), m_tree.at("P/B.JPG"), m_tree.at("P/r.JpG"),
                                m_tree.at("P/link.JPG")}));
        QCOMPARE(list.size(), 5);

        // The same search again appends nothing.
        findFiles(m_tree.at("P/*.JPG"), 0x19, list);
        QCOMPARE(list.size(), 5);

        // A list that already holds a path in another letter case gets no
        // copy where the file system folds case, and gets it where it keeps
        // case (the folder here does, asked of the disk).
        CaseFolding folding([](const QString&) { return true; });
        PathList upper;
        upper.setCaseFolding(&folding);
        upper.append(m_tree.at("P/A.JPG"));
        findFiles(m_tree.at("P/*.jpg"), 0x19, upper);
        QCOMPARE(upper.size(), 4);
        QVERIFY(!upper.items().contains(m_tree.at("P/a.jpg")));
        CaseFolding disk;
        PathList kept;
        kept.setCaseFolding(&disk);
        kept.append(m_tree.at("P/A.JPG"));
        findFiles(m_tree.at("P/*.jpg"), 0x19, kept);
        QCOMPARE(kept.size(), 5);
        QVERIFY(kept.items().contains(m_tree.at("P/a.jpg")));

        // Only the hidden file with the hidden bit wanted.
        PathList hidden;
        findFiles(m_tree.at("P/*.jpg"), WantHidden, hidden);
        QCOMPARE(hidden.items(), QStringList{m_tree.at("P/.h.JPG")});

        // Only the read-only one with the read-only bit wanted.
        PathList readOnly;
        findFiles(m_tree.at("P/*.jpg"), WantReadOnly, readOnly);
        QCOMPARE(readOnly.items(), QStringList{m_tree.at("P/r.JpG")});

        // "?" takes exactly one character.
        PathList one;
        findFiles(m_tree.at("P/?.jpg"), 0x19, one);
        QCOMPARE(toSet(one.items()),
                 (QSet<QString>{m_tree.at("P/a.jpg"), m_tree.at("P/B.JPG"), m_tree.at("P/r.JpG")}));
    }

    void findFilesExCallback() {
        makeDir(m_tree.at("P/sub"));
        makeFile(m_tree.at("P/a.JPG"));
        makeFile(m_tree.at("P/b.txt"));
        makeFile(m_tree.at("P/.hidden"));

        QStringList seen;
        PathList list;
        findFilesReportingEntries(m_tree.at("P/*"), 0x19, list,
                                  [&](const QString& name) { seen.append(name); });
        // Every entry, collected or not, by its bare name.
        QCOMPARE(toSet(seen), (QSet<QString>{".", "..", "sub", "a.JPG", "b.txt", ".hidden"}));
        QCOMPARE(seen.size(), 6);
        QCOMPARE(toSet(list.items()), (QSet<QString>{m_tree.at("P/a.JPG"), m_tree.at("P/b.txt")}));

        // With a pattern, the entries of the enumeration are those that match.
        seen.clear();
        PathList jpg;
        findFilesReportingEntries(m_tree.at("P/*.jpg"), 0x19, jpg,
                                  [&](const QString& name) { seen.append(name); });
        QCOMPARE(seen, QStringList{"a.JPG"});

        // "*.*" takes every name, as the masks have always meant.
        seen.clear();
        PathList all;
        findFilesReportingEntries(m_tree.at("P/*.*"), 0, all,
                                  [&](const QString& name) { seen.append(name); });
        QCOMPARE(seen.size(), 6);
        QVERIFY(all.isEmpty());
    }

    void searchesOfMissingFolders() {
        int calls = 0;
        PathList list(QStringList{"keep"});
        findFilesReportingEntries(m_tree.at("nowhere/*.JPG"), 0x19, list,
                                  [&](const QString&) { ++calls; });
        findFilesRecursive(m_tree.at("nowhere/*.JPG"), 0x19, list, EntryCallback());
        QStringList subs{"keep"};
        findSubFolders(m_tree.at("nowhere/*.*"), subs);
        QCOMPARE(calls, 0);
        QCOMPARE(list.items(), QStringList{"keep"});
        QCOMPARE(subs, QStringList{"keep"});
        // A file named as the folder: nothing either.
        makeFile(m_tree.at("file"));
        findFiles(m_tree.at("file/*"), 0x19, list);
        QCOMPARE(list.size(), 1);
    }

    void findFilesDeepPreOrder() {
        // P: p1, S1 (s1, T (t)), S2 (s2). Enumeration order is the system's,
        // so S1 and S2 may come either way; within each, the walk must be
        // depth first, in pre-order, files of a folder before its subfolders.
        makeDir(m_tree.at("P/S1/T"));
        makeDir(m_tree.at("P/S2"));
        makeFile(m_tree.at("P/p1.JPG"));
        makeFile(m_tree.at("P/S1/s1.jpg"));
        makeFile(m_tree.at("P/S1/T/t.JPG"));
        makeFile(m_tree.at("P/S2/s2.JPG"));
        makeFile(m_tree.at("P/S2/other.txt"));

        QStringList masks;
        PathList list;
        findFilesRecursive(m_tree.at("P/*.JPG"), 0x19, list,
                           [&](const QString& m) { masks.append(m); });

        const QStringList orderA{m_tree.at("P/*.JPG"), m_tree.at("P/S1/*.JPG"),
                                 m_tree.at("P/S1/T/*.JPG"), m_tree.at("P/S2/*.JPG")};
        const QStringList orderB{m_tree.at("P/*.JPG"), m_tree.at("P/S2/*.JPG"),
                                 m_tree.at("P/S1/*.JPG"), m_tree.at("P/S1/T/*.JPG")};
        QVERIFY2(masks == orderA || masks == orderB, qPrintable(masks.join(", ")));
        const QStringList filesA{m_tree.at("P/p1.JPG"), m_tree.at("P/S1/s1.jpg"),
                                 m_tree.at("P/S1/T/t.JPG"), m_tree.at("P/S2/s2.JPG")};
        const QStringList filesB{m_tree.at("P/p1.JPG"), m_tree.at("P/S2/s2.JPG"),
                                 m_tree.at("P/S1/s1.jpg"), m_tree.at("P/S1/T/t.JPG")};
        QCOMPARE(list.items(), masks == orderA ? filesA : filesB);

        // Again on the same list: nothing new. A null callback is allowed.
        findFilesRecursive(m_tree.at("P/*.JPG"), 0x19, list, EntryCallback());
        QCOMPARE(list.size(), 4);
    }

    void findFilesDeepSkipsHiddenAndLinks() {
        makeDir(m_tree.at("P/.hid"));
        makeDir(m_tree.at("P/S"));
        makeFile(m_tree.at("P/.hid/x.JPG"));
        makeFile(m_tree.at("P/S/.h.JPG"));
        makeFile(m_tree.at("P/S/v.JPG"));
        // A link back up the tree would be an endless walk if followed.
        QVERIFY(QFile::link(m_tree.at("P"), m_tree.at("P/S/loop")));
        QVERIFY(QFile::link(m_tree.at("P/S"), m_tree.at("P/S/loop.JPG")));

        QStringList masks;
        PathList list;
        findFilesRecursive(m_tree.at("P/*.JPG"), 0x19, list,
                           [&](const QString& m) { masks.append(m); });
        QCOMPARE(list.items(), QStringList{m_tree.at("P/S/v.JPG")});
        QCOMPARE(masks, (QStringList{m_tree.at("P/*.JPG"), m_tree.at("P/S/*.JPG")}));

        // A hidden file in a visible folder is found when hidden files are wanted;
        // the hidden folder still is not entered.
        PathList hidden;
        findFilesRecursive(m_tree.at("P/*.JPG"), WantHidden, hidden, EntryCallback());
        QCOMPARE(hidden.items(), QStringList{m_tree.at("P/S/.h.JPG")});
    }

    void patternsInOneWalk_data() {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QStringList>("listed"); // already in the list, relative to the tree
        QTest::addColumn<bool>("folds");         // the file system folds letter case
        QTest::newRow("the three picture patterns")
            << QStringList{"*.JPG", "*.JPEG", "*.BMP"} << 0x19 << QStringList() << false;
        QTest::newRow("a name that two patterns match")
            << QStringList{"*.JPG", "*.*", "*.BMP"} << 0x19 << QStringList() << false;
        QTest::newRow("hidden files wanted")
            << QStringList{"*.JPG", "*.JPEG"} << int(WantHidden) << QStringList() << false;
        QTest::newRow("a path listed before in another letter case, folded")
            << QStringList{"*.JPEG", "*.JPG"} << 0x19 << QStringList{"P/A.JPG", "P/s1/t/E.jpeg"}
            << true;
        QTest::newRow("a path listed before in another letter case, kept")
            << QStringList{"*.JPEG", "*.JPG"} << 0x19 << QStringList{"P/A.JPG", "P/s1/t/E.jpeg"}
            << false;
        QTest::newRow("one pattern") << QStringList{"*.bmp"} << 0x19 << QStringList() << true;
        QTest::newRow("no pattern") << QStringList() << 0x19 << QStringList{"P/A.JPG"} << false;
    }

    void patternsInOneWalk() {
        // One walk for several patterns finds exactly what one walk per
        // pattern finds, in the same order, with the same folder reports.
        QFETCH(QStringList, patterns);
        QFETCH(int, wanted);
        QFETCH(QStringList, listed);
        QFETCH(bool, folds);
        makeDir(m_tree.at("P/S1/T"));
        makeDir(m_tree.at("P/S2"));
        makeDir(m_tree.at("P/.hid"));
        makeFile(m_tree.at("P/a.JPG"));
        makeFile(m_tree.at("P/A.jpg")); // the same file as a.JPG where case folds
        makeFile(m_tree.at("P/b.jpeg"));
        makeFile(m_tree.at("P/.h.jpg"));
        makeFile(m_tree.at("P/notes.txt"));
        makeFile(m_tree.at("P/S1/c.BMP"));
        makeFile(m_tree.at("P/S1/T/d.JPG"));
        makeFile(m_tree.at("P/S1/T/e.JPEG"));
        makeFile(m_tree.at("P/S2/f.bmp"));
        makeFile(m_tree.at("P/.hid/g.JPG"));
        makeDir(m_tree.at("P/S2/dir.JPG"));
        QVERIFY(QFile::link(m_tree.at("P/a.JPG"), m_tree.at("P/S2/link.JPG")));
        QVERIFY(QFile::link(m_tree.at("P"), m_tree.at("P/S2/loop")));
        QStringList before;
        for (const QString& path : std::as_const(listed))
            before << m_tree.at(path);

        CaseFolding folding([&](const QString&) { return folds; });
        QStringList separateMasks;
        PathList separate;
        separate.setCaseFolding(&folding);
        for (const QString& path : std::as_const(before))
            separate.append(path);
        for (const QString& p : std::as_const(patterns))
            findFilesRecursive(m_tree.at("P/") + p, quint8(wanted), separate,
                               [&](const QString& m) { separateMasks.append(m); });

        QStringList oneWalkMasks;
        PathList oneWalk;
        oneWalk.setCaseFolding(&folding);
        for (const QString& path : std::as_const(before))
            oneWalk.append(path);
        findPatternsRecursive(m_tree.at("P/"), patterns, quint8(wanted), oneWalk,
                              [&](const QString& m) { oneWalkMasks.append(m); });

        QCOMPARE(oneWalk.items(), separate.items());
        QCOMPARE(oneWalkMasks, separateMasks);
        // Five folders are walked, dir.JPG among them; the hidden one and
        // the link to a folder are not.
        QCOMPARE(oneWalkMasks.size(), 5 * patterns.size());
        if (!patterns.isEmpty())
            QVERIFY(oneWalk.size() > before.size());
        // a.JPG, A.jpg and a listed A.JPG are one file exactly where case
        // folds.
        if (patterns.contains(QStringLiteral("*.JPG")) && wanted == 0x19) {
            const auto spellings = std::count_if(
                oneWalk.items().cbegin(), oneWalk.items().cend(), [&](const QString& path) {
                    return path.compare(m_tree.at("P/a.jpg"), Qt::CaseInsensitive) == 0;
                });
            QCOMPARE(int(spellings), folds ? 1 : 2 + int(listed.contains("P/A.JPG")));
        }
    }

    void namesThatAreNotTextAreCounted_data() {
        QTest::addColumn<bool>("recursive");
        QTest::newRow("one folder") << false;
        QTest::newRow("a tree") << true;
    }
    void namesThatAreNotTextAreCounted() {
        // A Latin-1 name from an old camera is not UTF-8: listed with a
        // replacement character, it names no file, so it is counted instead.
        QFETCH(bool, recursive);
        makeDir(m_tree.at("P/S"));
        makeFile(m_tree.at("P/ok.JPG"));
        makeFile(m_tree.at("P/S/sub.jpg"));
        // Qt cannot name these files to remove them: they go by their bytes.
        struct RawFiles {
            QList<QByteArray> paths;
            ~RawFiles() {
                for (const QByteArray& path : std::as_const(paths))
                    ::unlink(path.constData());
            }
        } raw;
        for (const char* name : {"/P/lat1\xe9.JPG", "/P/S/\xff.jpg", "/P/skip\xe9.txt"}) {
            raw.paths << QFile::encodeName(m_tree.root()).chopped(1) + name;
            const int fd =
                ::open(raw.paths.constLast().constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        PathList list;
        if (recursive)
            findPatternsRecursive(m_tree.at("P/"), {"*.JPG", "*.TXT"}, 0x19, list, EntryCallback());
        else
            findFiles(m_tree.at("P/*.JPG"), 0x19, list);
        const QStringList expected =
            recursive ? QStringList{m_tree.at("P/ok.JPG"), m_tree.at("P/S/sub.jpg")}
                      : QStringList{m_tree.at("P/ok.JPG")};
        QCOMPARE(toSet(list.items()), toSet(expected));
        QCOMPARE(list.undecodableNames(), recursive ? 3 : 1);
    }

    void suffixMatchesIgnoringCase_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("upper name, lower pattern") << "x.JPG"
                                                   << "*.jpg";
        QTest::newRow("lower name, upper pattern") << "x.jpg"
                                                   << "*.JPG";
        QTest::newRow("mixed case") << "x.JpEg"
                                    << "*.jPeG";
        QTest::newRow("suffix in the middle only") << "x.jpg.txt"
                                                   << "*.JPG";
        QTest::newRow("name ends in the letters without the dot") << "xjpg"
                                                                  << "*.JPG";
        QTest::newRow("kelvin sign folds to k") << QString::fromUtf8("x.\u212APG") << "*.KPG";
        QTest::newRow("long s folds to s") << QString::fromUtf8("x.\u017Fvg") << "*.SVG";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Ärger.jpg") << "*ärger.JPG";
        QTest::newRow("a letter outside the basic plane")
            << QString::fromUcs4(U"x.\U00010400") << QString::fromUcs4(U"*.\U00010428");
        QTest::newRow("a pair against ASCII") << QString::fromUcs4(U"x.\U00010400g") << "*.jg";
    }

    void suffixMatchesIgnoringCase() {
        // A star and a suffix match as QString::endsWith ignoring case does.
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        makeFile(m_tree.at("P/") + name);
        PathList list;
        findFiles(m_tree.at("P/") + pattern, 0x19, list);
        const bool expected = name.endsWith(pattern.mid(1), Qt::CaseInsensitive);
        QCOMPARE(list.items(), expected ? QStringList{m_tree.at("P/") + name} : QStringList());
        // The same through a walk of the tree.
        PathList deep;
        findPatternsRecursive(m_tree.at("P/"), {pattern}, 0x19, deep, EntryCallback());
        QCOMPARE(deep.items(), list.items());
    }

    void listsSubFolders() {
        makeDir(m_tree.at("P/S1"));
        makeDir(m_tree.at("P/S2"));
        makeDir(m_tree.at("P/.hid"));
        makeDir(m_tree.at("P/ro"));
        makeFile(m_tree.at("P/file"));
        QVERIFY(QFile::link(m_tree.at("P/S1"), m_tree.at("P/link")));
        QVERIFY(::chmod(QFile::encodeName(m_tree.at("P/ro")).constData(), 0555) == 0);

        QStringList list{"first"};
        findSubFolders(m_tree.at("P/*.JPG"), list);
        QCOMPARE(list.at(0), QStringLiteral("first"));
        QCOMPARE(toSet(list.mid(1)),
                 (QSet<QString>{m_tree.at("P/S1/"), m_tree.at("P/S2/"), m_tree.at("P/ro/")}));
        QCOMPARE(list.size(), 4);
        // No duplicate check here.
        findSubFolders(m_tree.at("P/"), list);
        QCOMPARE(list.size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestFolderSearch)
#include "tst_FolderSearch.moc"
